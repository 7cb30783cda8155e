/*
 * Loads a plugin library with dlopen and resolves its entry, the C interface's entries first when
 * asked, else the version-2 entry, keeping the library open until destruction.
 */
#include "embedded_host/plugin_library.h"

#include <dlfcn.h>

#include "embedded_host/c_interface.h"
#include "embedded_host/script_error.h"

namespace quorvant::embedded {

PluginLibrary::PluginLibrary(const std::string& path, PluginEntry entries) : handle(nullptr) {
  // RTLD_NOW resolves every symbol at load, so a missing dependency fails here; RTLD_LOCAL keeps
  // its symbols from resolving later libraries.
  handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    throw ScriptError("cannot load plugin \"" + path + "\": " + (why ? why : "unknown error"));
  }
  if (entries == PluginEntry::cInterfaceFirst) {
    for (const char* name : {"avisynth_c_plugin_init2", "avisynth_c_plugin_init"}) {
      cEntry = reinterpret_cast<AVS_PluginInitFunc>(dlsym(handle, name));
      if (cEntry) return;
    }
  }
  entry = reinterpret_cast<Entry>(dlsym(handle, "AvisynthPluginInit2"));
  if (!entry) {
    // A constructor that throws runs no destructor, so the handle is closed here.
    dlclose(handle);
    throw ScriptError("\"" + path + "\" is not a plugin: it has no " +
                      (entries == PluginEntry::cInterfaceFirst
                           ? "avisynth_c_plugin_init2, avisynth_c_plugin_init or "
                           : "") +
                      "AvisynthPluginInit2");
  }
}

PluginLibrary::~PluginLibrary() { dlclose(handle); }

std::string PluginLibrary::initialise(Environment& env) {
  const char* description = cEntry ? callCEntry(env, cEntry) : entry(&env);
  return description ? description : "";
}

}  // namespace quorvant::embedded
