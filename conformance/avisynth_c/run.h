// The exports of the C interface's host library besides the host functions
// and the host's own side: what its program calls to run the cases, and a
// short run for a program that opens the library privately.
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

// Loads the plugin at `pluginPath`, calls Sign on a 128x2 clip and checks
// one frame's first byte. Answers the number of registrations when it is
// right, else -1.
using SmokeRun = int (*)(const char* pluginPath);

constexpr char kSmokeRunName[] = "quorvant_c_test_host_smoke";

}  // namespace quorvant::test::avsc

#endif  // QUORVANT_CONFORMANCE_AVISYNTH_C_RUN_H
