// The plugin's entry as AviSynth+ finds it in a loaded library: the first
// of its entry names that the library exports, in the host's search order.
#ifndef QUORVANT_CONFORMANCE_AVISYNTH_C_PLUGIN_ENTRY_H
#define QUORVANT_CONFORMANCE_AVISYNTH_C_PLUGIN_ENTRY_H

#include "interfaces/avisynth_c.h"

namespace quorvant::test::avsc {

struct PluginEntry {
  char name[40];  // the exported name found; empty when none
  void* address;
  // A C interface entry, which this host calls; else a C++ entry
  // (AvisynthPluginInit3 or AvisynthPluginInit2), which it does not.
  bool cInterface;
};

// The host's order: AvisynthPluginInit3, avisynth_c_plugin_init2,
// avisynth_c_plugin_init, AvisynthPluginInit2. On 32-bit Windows each is
// looked for under its decorated names first (_name@N, name@N) then the
// plain one; on 64-bit Windows under the plain name first, then _name@N;
// elsewhere under the plain name.
PluginEntry findPluginEntry(void* library);

// The C entry's name as the library must export it on this platform.
extern const char kCEntryName[];

// A caller of the entry that lives in the program, outside the host's
// library: the entry's return address then lies in a module without the
// host's functions.
using EntryCaller = const char* (*)(AVS_PluginInitFunc entry, AVS_ScriptEnvironment* env);

}  // namespace quorvant::test::avsc

#endif  // QUORVANT_CONFORMANCE_AVISYNTH_C_PLUGIN_ENTRY_H
