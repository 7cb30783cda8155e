// Loads a plugin library as the host does (conformance/library_loader.h) and
// finds its entry: on x86 Windows by the decorated name
// "_AvisynthPluginInit2@4", elsewhere by the plain name.
#ifndef QUORVANT_CONFORMANCE_AVISYNTH2_PLUGIN_LOADER_H
#define QUORVANT_CONFORMANCE_AVISYNTH2_PLUGIN_LOADER_H

#include "conformance/avisynth2/entry_cases.h"

namespace quorvant::test {

// The library stays loaded for the rest of the program. Null when the
// library cannot be loaded or has no entry; the reason is printed.
PluginEntry loadPluginEntry(const char* path);

}  // namespace quorvant::test

#endif  // QUORVANT_CONFORMANCE_AVISYNTH2_PLUGIN_LOADER_H
