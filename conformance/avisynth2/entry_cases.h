// The suite's cases driven through the version-2 entry, the same way against
// every build of the library (the Linux library, the Windows DLL under
// Wine): each case builds its own host environment, calls the entry and
// checks, against the suite's own facts and formulas, the registrations,
// the output bytes and frames, the fetch order, the construction messages,
// unwinding and reference counts after a failing host call, destruction and
// the pass-through slots.
#ifndef QUORVANT_CONFORMANCE_AVISYNTH2_ENTRY_CASES_H
#define QUORVANT_CONFORMANCE_AVISYNTH2_ENTRY_CASES_H

#include "conformance/report.h"
#include "interfaces/avisynth.h"

namespace quorvant::test {

using PluginEntry = const char*(AVS_STDCALL*)(IScriptEnvironment* env);

void runConformanceCases(PluginEntry entry, Report& report);

}  // namespace quorvant::test

#endif  // QUORVANT_CONFORMANCE_AVISYNTH2_ENTRY_CASES_H
