// A host program that opens the host library privately (RTLD_LOCAL), as
// some programs built on AviSynth+ do: the host's functions are then not in
// the global scope, and the plugin must still find them. Two copies of our
// test host: one under its own name, through which the plugin is loaded, so
// that only the library that called the entry can tell where the functions
// are; and one under the real host's soname, by which it is then found.
//   private_host HOST_LIBRARY HOST_LIBRARY_WITH_SONAME PLUGIN
#include <dlfcn.h>
#include <stdio.h>

#include "conformance/avisynth_c/run.h"
#include "conformance/facts.h"
#include "hosts/avisynth_c/host_lookup.h"

namespace {

int failures = 0;

void check(bool ok, const char* what) {
  printf("%s: %s\n", ok ? "ok" : "FAILED", what);
  if (!ok) ++failures;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: %s HOST_LIBRARY HOST_LIBRARY_WITH_SONAME PLUGIN\n", argv[0]);
    return 2;
  }
  void* host = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!host) {
    fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  check(!dlsym(RTLD_DEFAULT, "avs_get_frame"), "the host's functions are not global");

  using namespace quorvant::test::avsc;
  const auto smoke = reinterpret_cast<SmokeRun>(dlsym(host, kSmokeRunName));
  check(smoke && smoke(argv[3]) == quorvant::test::kFunctionCount,
        "the plugin's entry finds the host's functions and Sign gives its bytes");

  // Opened only now, so that the entry above could not have found it.
  void* hostWithSoname = dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
  AvsCFunctions functions = {};
  check(hostWithSoname && quorvant::findAvsCFunctions(nullptr, functions) &&
            reinterpret_cast<void*>(functions.get_frame) == dlsym(hostWithSoname, "avs_get_frame"),
        "found by the host library's soname");
  printf("%d passed, %d failed\n", 3 - failures, failures);
  return failures ? 1 : 0;
}
