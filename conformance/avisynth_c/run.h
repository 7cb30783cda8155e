// The one export of the C interface's host library besides the host
// functions: what its program calls to run the cases.
#ifndef QUORVANT_CONFORMANCE_AVISYNTH_C_RUN_H
#define QUORVANT_CONFORMANCE_AVISYNTH_C_RUN_H

#include "conformance/avisynth_c/plugin_entry.h"

namespace quorvant::test::avsc {

// Loads the plugin at `pluginPath` as AviSynth+ does, runs the cases
// through its C entry (called from the host's library, or with `caller`
// from the program) and prints "N passed, M failed". Answers 0 when every
// case passed, 1 when some failed, 2 when the plugin could not be loaded.
using RunCases = int (*)(const char* pluginPath, EntryCaller caller);

constexpr char kRunCasesName[] = "quorvant_c_conformance_run";

}  // namespace quorvant::test::avsc

#endif  // QUORVANT_CONFORMANCE_AVISYNTH_C_RUN_H
