#include <dlfcn.h>

#include "base/message_text.h"
#include "hosts/avisynth_c/host_lookup.h"

// The dynamic loader's functions at their first version, which every glibc
// has. Since glibc 2.34 libc holds them under a newer version as well, which
// a library linked there would otherwise require, refusing to load where
// the C library is older. (libdl.so.2, which held them before, is linked in
// for those systems.)
#if defined(__GLIBC__) && defined(__x86_64__)
#define QUORVANT_GLIBC_FIRST_VERSION "GLIBC_2.2.5"
#elif defined(__GLIBC__) && defined(__aarch64__)
#define QUORVANT_GLIBC_FIRST_VERSION "GLIBC_2.17"
#endif
#if defined(QUORVANT_GLIBC_FIRST_VERSION)
__asm__(".symver dlopen,dlopen@" QUORVANT_GLIBC_FIRST_VERSION);
__asm__(".symver dlclose,dlclose@" QUORVANT_GLIBC_FIRST_VERSION);
__asm__(".symver dlsym,dlsym@" QUORVANT_GLIBC_FIRST_VERSION);
__asm__(".symver dladdr,dladdr@" QUORVANT_GLIBC_FIRST_VERSION);
#endif

namespace quorvant {
namespace {

// Every function from one library handle (or RTLD_DEFAULT), or none; the
// optional ones from the same handle, where it has them.
bool lookUpAll(void* library, AvsCFunctions& functions) {
  return lookUpAvsCFunctions([library](const char* name) { return dlsym(library, name); },
                             functions);
}

// In an already loaded library, opened by name without loading anything and
// closed again at once: the host keeps it loaded while it uses the plugin.
bool lookUpInLoaded(const char* name, AvsCFunctions& functions) {
  void* library = dlopen(name, RTLD_LAZY | RTLD_NOLOAD);
  if (!library) return false;
  const bool found = lookUpAll(library, functions);
  dlclose(library);
  return found;
}

bool lookUpInLibraryHolding(const void* address, AvsCFunctions& functions) {
  Dl_info info;
  if (!address || !dladdr(address, &info) || !info.dli_fname || !*info.dli_fname) return false;
  return lookUpInLoaded(info.dli_fname, functions);
}

// The host library's soname carries its interface version; a loaded library
// is found by its soname even when it was opened through another file name.
bool lookUpBySoname(AvsCFunctions& functions) {
  constexpr int kNewestVersion = 20;
  constexpr int kOldestVersion = 8;
  for (int version = kNewestVersion; version >= kOldestVersion; --version) {
    MessageText<32> soname;
    soname << "libavisynth.so." << version;
    if (lookUpInLoaded(soname.text(), functions)) return true;
  }
  return false;
}

}  // namespace

bool findAvsCFunctions(const void* addressInHost, AvsCFunctions& functions) {
  return lookUpInLibraryHolding(addressInHost, functions) || lookUpBySoname(functions) ||
         lookUpAll(RTLD_DEFAULT, functions);
}

}  // namespace quorvant
