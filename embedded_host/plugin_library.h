// A plugin library loaded as a host loads it: dlopen, then the exported
// entry looked up by its plain C name: the version-2 entry, or, as
// AviSynth+ looks, the C interface's entries first.
#ifndef QUORVANT_EMBEDDED_HOST_PLUGIN_LIBRARY_H
#define QUORVANT_EMBEDDED_HOST_PLUGIN_LIBRARY_H

#include <string>

#include "embedded_host/environment.h"
#include "interfaces/avisynth.h"
#include "interfaces/avisynth_c.h"

namespace quorvant::embedded {

class PluginLibrary {
 public:
  // Raises ScriptError when the library cannot be loaded or has no entry
  // that `entries` allows.
  PluginLibrary(const std::string& path, PluginEntry entries);
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  // Calls the entry once and answers its description string.
  std::string initialise(Environment& env);

 private:
  using Entry = const char*(AVS_STDCALL*)(IScriptEnvironment*);
  void* handle;
  Entry entry = nullptr;
  AVS_PluginInitFunc cEntry = nullptr;
};

}  // namespace quorvant::embedded

#endif  // QUORVANT_EMBEDDED_HOST_PLUGIN_LIBRARY_H
