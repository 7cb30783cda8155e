#include "base/c_runtime.h"
#include "conformance/avisynth2/plugin_loader.h"

extern "C" {
__declspec(dllimport) void* __stdcall LoadLibraryA(const char* fileName);
__declspec(dllimport) void* __stdcall GetProcAddress(void* module, const char* procName);
__declspec(dllimport) unsigned long __stdcall GetLastError();
}

namespace quorvant::test {
namespace {

// The name under which the host finds the entry: x64 has one calling
// convention and exports the plain name; x86 exports the name as __stdcall
// decorates it.
#if defined(_WIN64)
constexpr char kEntryName[] = "AvisynthPluginInit2";
#else
constexpr char kEntryName[] = "_AvisynthPluginInit2@4";
#endif

}  // namespace

PluginEntry loadPluginEntry(const char* path) {
  void* module = LoadLibraryA(path);
  if (!module) {
    printf("cannot load %s (error %lu)\n", path, GetLastError());
    return nullptr;
  }
  void* entry = GetProcAddress(module, kEntryName);
  if (!entry) {
    printf("%s has no %s\n", path, kEntryName);
    return nullptr;
  }
  return reinterpret_cast<PluginEntry>(entry);
}

}  // namespace quorvant::test
