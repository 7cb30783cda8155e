// The C interface's conformance program: loads our host library by its path
// (AviSynth.dll on Windows), which loads the plugin named on the command
// line as AviSynth+ does and runs the cases through the plugin's C entry.
// With --entry-from-program the entry is called from here, outside the host
// library, so that the plugin has to find the host's functions by the host
// library's name. Exits with 0 only when every case passed.
#include "base/c_runtime.h"
#include "base/program_main.h"
#include "conformance/avisynth_c/run.h"
#include "conformance/library_loader.h"

namespace {

const char* callEntryFromProgram(AVS_PluginInitFunc entry, AVS_ScriptEnvironment* env) {
  return entry(env);
}

}  // namespace

int programMain(int argc, char** argv) {
  using namespace quorvant::test;
  using namespace quorvant::test::avsc;
  const bool fromProgram = argc == 4 && strcmp(argv[3], "--entry-from-program") == 0;
  if (argc != 3 && !fromProgram) {
    printf("usage: %s HOST_LIBRARY PLUGIN [--entry-from-program]\n",
           argc > 0 ? argv[0] : "c_conformance_host");
    return 2;
  }
  void* host = openLibrary(argv[1]);
  if (!host) return 2;
  const auto run = reinterpret_cast<RunCases>(librarySymbol(host, kRunCasesName));
  if (!run) {
    printf("%s has no %s\n", argv[1], kRunCasesName);
    return 2;
  }
  return run(argv[2], fromProgram ? callEntryFromProgram : nullptr);
}
