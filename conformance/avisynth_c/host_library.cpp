// The C interface's host library: our own AviSynth.dll on Windows (on Linux
// a shared library under the real host library's soname). Besides the host
// functions (test_host.cpp) it exports the run of the cases, which loads the
// plugin and calls its entry from here, as AviSynth+ does from its own
// library.
#include "base/c_runtime.h"
#include "base/export.h"
#include "conformance/avisynth_c/entry_cases.h"
#include "conformance/avisynth_c/run.h"
#include "conformance/library_loader.h"
#include "conformance/report.h"

extern "C" QUORVANT_EXPORT int quorvant_c_conformance_run(
    const char* pluginPath, quorvant::test::avsc::EntryCaller caller) {
  using namespace quorvant::test;
  using namespace quorvant::test::avsc;
  static_assert(sizeof(&quorvant_c_conformance_run) == sizeof(RunCases), "the run's type");
  void* library = openLibrary(pluginPath);
  if (!library) return 2;
  Report report;
  runCEntryCases(findPluginEntry(library), caller, report);
  report.printSummary();
  return report.failed() == 0 ? 0 : 1;
}
