// The C interface's host library: our own AviSynth.dll on Windows, a
// shared library on Linux. Besides the host functions and the host's own
// side (test_host.cpp) it exports the run of the cases, which loads the
// plugin and calls its entry from here, as AviSynth+ does from its own
// library, and a short run of one function.
#include "base/c_runtime.h"
#include "base/export.h"
#include "conformance/avisynth_c/entry_cases.h"
#include "conformance/avisynth_c/run.h"
#include "conformance/avisynth_c/test_host.h"
#include "conformance/case_checks.h"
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

extern "C" QUORVANT_EXPORT int quorvant_c_test_host_smoke(const char* pluginPath) {
  using namespace quorvant::test;
  using namespace quorvant::test::avsc;
  Host host(loadPlugin(pluginPath));
  const SourcePattern pattern = pattern8(7, LumaPattern::hashed);
  const ClipValue source = host.sourceClip(clipDescription<AVS_VideoInfo>(128, 2, kYv12), pattern,
                                           FrameSharing::writable);
  const CallResult signedClip = host.call("Sign", &source.get(), 1);
  if (!signedClip.clip) return -1;
  const FrameResult frame = host.getFrame(signedClip.clip, 0);
  const uint8_t expected = sourceByte(pattern, kPlaneY, 0, 0, 0) ^ 0x80;
  if (!frame.frame || frame.frame.bytes(kPlaneY)[0] != expected) return -1;
  return host.registrationCount();
}
