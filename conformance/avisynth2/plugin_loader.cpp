#include "conformance/avisynth2/plugin_loader.h"

#include "base/c_runtime.h"
#include "conformance/library_loader.h"

namespace quorvant::test {
namespace {

// The name under which the host finds the entry: x86 Windows exports the
// name as __stdcall decorates it; x64 (one calling convention) and Linux
// export the plain name.
#if defined(_WIN32) && !defined(_WIN64)
constexpr char kEntryName[] = "_AvisynthPluginInit2@4";
#else
constexpr char kEntryName[] = "AvisynthPluginInit2";
#endif

}  // namespace

PluginEntry loadPluginEntry(const char* path) {
  void* library = openLibrary(path);
  if (!library) return nullptr;
  void* entry = librarySymbol(library, kEntryName);
  if (!entry) {
    printf("%s has no %s\n", path, kEntryName);
    return nullptr;
  }
  return reinterpret_cast<PluginEntry>(entry);
}

}  // namespace quorvant::test
