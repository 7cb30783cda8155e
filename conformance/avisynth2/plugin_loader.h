// Loads a plugin library as the host does and finds its entry: on Windows
// with LoadLibrary and GetProcAddress, on x86 by the decorated name
// "_AvisynthPluginInit2@4" and on x64 by the plain name; elsewhere with
// dlopen and the plain C name.
#ifndef QUORVANT_CONFORMANCE_AVISYNTH2_PLUGIN_LOADER_H
#define QUORVANT_CONFORMANCE_AVISYNTH2_PLUGIN_LOADER_H

#include "conformance/avisynth2/entry_cases.h"

namespace quorvant::test {

// The library stays loaded for the rest of the program. Null when the
// library cannot be loaded or has no entry; the reason is printed.
PluginEntry loadPluginEntry(const char* path);

}  // namespace quorvant::test

#endif  // QUORVANT_CONFORMANCE_AVISYNTH2_PLUGIN_LOADER_H
