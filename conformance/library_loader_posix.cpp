/*
 * Loads a library with dlopen, resolving every symbol at load and keeping them out of the global
 * namespace, and finds exports with dlsym; failures print dlerror's reason.
 */
#include <dlfcn.h>

#include "base/c_runtime.h"
#include "conformance/library_loader.h"

namespace quorvant::test {

void* openLibrary(const char* path) {
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = dlerror();
    printf("cannot load %s: %s\n", path, why ? why : "unknown error");
  }
  return library;
}

void* librarySymbol(void* library, const char* name) { return dlsym(library, name); }

}  // namespace quorvant::test
