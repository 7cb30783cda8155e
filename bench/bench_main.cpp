// Runs the benchmarks (Google Benchmark flags apply, e.g. --benchmark_filter,
// --benchmark_repetitions) and prints the ratio summary after them.
#include <benchmark/benchmark.h>

#include <iostream>

#include "bench/benchmark_names.h"
#include "bench/ratio_summary.h"
#include "embedded_host/environment.h"
#include "hosts/avisynth/cpu_flags.h"
#include "kernels/instruction_set.h"

int main(int argc, char** argv) {
  // Initialize removes the flags it knows from argc and argv, so anything left is unrecognized and
  // ends the program with status 1 before any benchmark is registered.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  quorvant::bench::registerKernelBenchmarks();
  quorvant::bench::registerGetFrameBenchmarks(QUORVANT_PLUGIN_PATH);

  quorvant::bench::RatioCollector collector;
  // The collector is the reporter, so it receives every run's results for the summary printed
  // below.
  benchmark::RunSpecifiedBenchmarks(&collector);
  const quorvant::ProcessorFeatures features = quorvant::detectProcessorFeatures();
  // Two choices for the summary: the set chosen with every set allowed, and the one chosen under
  // the ceiling that a version-2 AviSynth entry gets from the embedded host's default CPU flags.
  const quorvant::bench::DispatchedSets sets = {
      quorvant::chooseInstructionSet(features, quorvant::kEveryInstructionSet),
      quorvant::chooseInstructionSet(
          features,
          quorvant::instructionSetCeiling(quorvant::AvisynthEntry::version2,
                                          quorvant::embedded::Environment::kDefaultCpuFlags))};
  quorvant::bench::printRatioSummary(std::cout, collector, sets);
  benchmark::Shutdown();
  return 0;
}
