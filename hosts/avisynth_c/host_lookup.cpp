#include "hosts/avisynth_c/host_lookup.h"

#include <dlfcn.h>
#include <stdio.h>

namespace quorvant {
namespace {

// Every function from one library handle (or RTLD_DEFAULT), or none; the
// optional ones from the same handle, where it has them.
bool lookUpAll(void* library, AvsCFunctions& functions) {
  AvsCFunctions found;
#define QUORVANT_LOOK_UP(name, result, params) \
  found.name = reinterpret_cast<result(*) params>(dlsym(library, "avs_" #name));
  QUORVANT_AVS_C_FUNCTIONS(QUORVANT_LOOK_UP)
  QUORVANT_AVS_C_OPTIONAL_FUNCTIONS(QUORVANT_LOOK_UP)
#undef QUORVANT_LOOK_UP
#define QUORVANT_REQUIRE(name, result, params) \
  if (!found.name) return false;
  QUORVANT_AVS_C_FUNCTIONS(QUORVANT_REQUIRE)
#undef QUORVANT_REQUIRE
  functions = found;
  return true;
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
    char soname[32];
    snprintf(soname, sizeof soname, "libavisynth.so.%d", version);
    if (lookUpInLoaded(soname, functions)) return true;
  }
  return false;
}

}  // namespace

bool findAvsCFunctions(const void* addressInHost, AvsCFunctions& functions) {
  return lookUpInLibraryHolding(addressInHost, functions) || lookUpBySoname(functions) ||
         lookUpAll(RTLD_DEFAULT, functions);
}

}  // namespace quorvant
