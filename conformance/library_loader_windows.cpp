/*
 * Loads a library with LoadLibraryA and finds its exports with GetProcAddress, printing the
 * Windows error code when loading fails.
 */
#include "base/c_runtime.h"
#include "base/kernel32.h"
#include "conformance/library_loader.h"

namespace quorvant::test {

void* openLibrary(const char* path) {
  void* module = LoadLibraryA(path);
  if (!module) printf("cannot load %s (error %lu)\n", path, GetLastError());
  return module;
}

void* librarySymbol(void* library, const char* name) { return GetProcAddress(library, name); }

}  // namespace quorvant::test
