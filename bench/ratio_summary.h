// Collects the runs of one benchmark session and prints the ratios that
// show speed: each kernel against its copy baseline, the scalar form
// against the dispatched kernel, and whole-filter GetFrame against the kernel
// form it runs;
// then the 16-bit forms against their copy, and 16-bit GetFrame against the
// host's own copy of as many bytes.
#ifndef QUORVANT_BENCH_RATIO_SUMMARY_H
#define QUORVANT_BENCH_RATIO_SUMMARY_H

#include <benchmark/benchmark.h>

#include <map>
#include <ostream>
#include <string>

#include "kernels/instruction_set.h"

namespace quorvant::bench {

// Keeps, per benchmark, the repetition with the lowest CPU time per
// iteration (the one least disturbed by other work on the machine) and
// shows that one as the console reporter does; the aggregates over
// repetitions (mean, median, deviation) are not shown.
class RatioCollector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;

  // Microseconds per frame, or a negative value when the benchmark did not run.
  double bestMicroseconds(const std::string& name) const;
  int repetitions() const { return maxRepetitions; }

 private:
  std::map<std::string, double> best;
  int maxRepetitions = 0;
};

// The forms that run here: the kernel a filter takes on this processor when
// its host allows every set (the C entry under AviSynth+'s flags,
// VapourSynth, the runner), and the one the version-2 entry's filters take
// (at most AVX2).
struct DispatchedSets {
  InstructionSet kernel;
  InstructionSet avisynth2Filter;
};

// The ratio tables (8-bit, then 16-bit samples) and the targets they were
// read against; a ratio that misses its target is marked with '!'.
void printRatioSummary(std::ostream& out, const RatioCollector& runs, const DispatchedSets& sets);

}  // namespace quorvant::bench

#endif  // QUORVANT_BENCH_RATIO_SUMMARY_H
