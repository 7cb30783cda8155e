/*
 * Opens the plugin with dlopen, resolving every symbol at once and keeping them local, then looks
 * up the plain entry name; each failure prints its reason and returns null.
 */
#include <dlfcn.h>

#include "base/c_runtime.h"
#include "conformance/avisynth2/plugin_loader.h"

namespace quorvant::test {

PluginEntry loadPluginEntry(const char* path) {
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = dlerror();
    printf("cannot load %s: %s\n", path, why ? why : "unknown error");
    return nullptr;
  }
  void* entry = dlsym(library, "AvisynthPluginInit2");
  if (!entry) {
    printf("%s has no AvisynthPluginInit2\n", path);
    return nullptr;
  }
  return reinterpret_cast<PluginEntry>(entry);
}

}  // namespace quorvant::test
