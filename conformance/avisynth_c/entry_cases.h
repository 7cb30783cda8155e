// The suite's cases driven through the C entry by our host of the C
// interface (test_host.h), the same way against every build of the library
// (the Linux library, both Windows DLLs under Wine): each case makes its
// own host, which calls the entry, and checks against the suite's own facts
// and formulas the entry's name and registrations, every byte of every
// plane of the output frame (the first clip's chroma kept, in place or in a
// new frame), the fetch order, worked values and expressions, the
// construction messages and their order, a failure at every fallible host
// call, destruction, the filter record, and that nothing stays held.
#ifndef QUORVANT_CONFORMANCE_AVISYNTH_C_ENTRY_CASES_H
#define QUORVANT_CONFORMANCE_AVISYNTH_C_ENTRY_CASES_H

#include "conformance/avisynth_c/plugin_entry.h"
#include "conformance/report.h"

namespace quorvant::test::avsc {

// Every case, with the entry called from the host's library as AviSynth+
// calls it; or, with `caller`, the entry called from the program (where
// the plugin finds the host's functions by the host library's name) and
// the cases that show each function working.
void runCEntryCases(const PluginEntry& entry, EntryCaller caller, Report& report);

}  // namespace quorvant::test::avsc

#endif  // QUORVANT_CONFORMANCE_AVISYNTH_C_ENTRY_CASES_H
