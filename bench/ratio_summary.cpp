#include "bench/ratio_summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "bench/benchmark_names.h"
#include "bench/luma_operations.h"
#include "bench/processor_description.h"

namespace quorvant::bench {

namespace {

double toMicroseconds(double value, benchmark::TimeUnit unit) {
  switch (unit) {
    case benchmark::kNanosecond:
      return value / 1e3;
    case benchmark::kMicrosecond:
      return value;
    case benchmark::kMillisecond:
      return value * 1e3;
    case benchmark::kSecond:
      return value * 1e6;
  }
  return value;
}

// Targets, as ratios of CPU time per frame.
constexpr double kMaxKernelOverCopy = 1.00;        // at every size
constexpr double kMinScalarOverKernel = 10.0;      // at 640x480
constexpr double kMaxGetFrameOverKernel = 1.10;    // at every size
constexpr double kMaxGetFrameOverHostCopy = 1.00;  // 16 bits, at every size

// One table cell: a ratio of two times, blank when either did not run,
// marked '!' when a target applies and is missed.
std::string ratioCell(double numerator, double denominator, double min, double max,
                      bool targetApplies) {
  if (numerator < 0 || denominator <= 0) return "-";
  // Judged as shown, to two decimals.
  const double ratio = std::round(numerator / denominator * 100) / 100;
  const bool missed = targetApplies && (ratio < min || ratio > max);
  char text[32];
  std::snprintf(text, sizeof text, "%.2f%s", ratio, missed ? "!" : "");
  return text;
}

std::string timeCell(double microseconds) {
  if (microseconds < 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", microseconds);
  return text;
}

// Gigabytes per second of a frame that moves `bytes` in `microseconds`.
std::string rateCell(double bytes, double microseconds) {
  if (microseconds <= 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", bytes / (microseconds * 1e-6) / 1e9);
  return text;
}

// Best times of one operation at one size: its copy and its kernel's forms
// (negative where a benchmark did not run): the dispatched one, the one the
// version-2 entry's filters take, AVX2, SSE2 and scalar.
struct KernelTimes {
  double copy, kernel, avisynth2, avx2, sse2, scalar;
};

KernelTimes kernelTimes(const RatioCollector& runs, const char* copyKind, const char* kernelKind,
                        const ScriptFunction& operation, const FrameSize& size,
                        const DispatchedSets& sets) {
  auto kernel = [&](InstructionSet set) {
    return runs.bestMicroseconds(
        benchmarkName(kernelKind, operation.name, size, instructionSetName(set)));
  };
  return KernelTimes{runs.bestMicroseconds(benchmarkName(copyKind, operation.name, size)),
                     kernel(sets.kernel),
                     kernel(sets.avisynth2Filter),
                     kernel(InstructionSet::avx2),
                     kernel(InstructionSet::sse2),
                     kernel(InstructionSet::scalar)};
}

// What a filter adds to its source fetches: getframe less fetch of the same
// walk (negative where either did not run).
double addedByFilter(const RatioCollector& runs, const char* getFrameKind, const char* fetchKind,
                     const ScriptFunction& operation, const FrameSize& size, const char* walk) {
  const double whole =
      runs.bestMicroseconds(benchmarkName(getFrameKind, operation.name, size, walk));
  const double fetch = runs.bestMicroseconds(benchmarkName(fetchKind, operation.name, size, walk));
  return whole < 0 || fetch < 0 ? -1.0 : std::max(whole - fetch, 0.0);
}

// Whole-filter GetFrame at 16 bits, less its fetches, against the host's
// own copy of as many bytes, for each walk.
void print16BitGetFrameTable(std::ostream& out, const RatioCollector& runs) {
  char line[256];
  std::string rows;
  for (const FrameSize& size : kFrameSizes16) {
    for (const ScriptFunction* row : test::operationRows()) {
      const ScriptFunction& operation = *row;
      for (const char* walk : {kInPlace, kNewFrame}) {
        if (walk == kInPlace && operation.output != OutputFrame::inPlace) continue;
        const double filter = addedByFilter(runs, kGetFrame16, kFetch16, operation, size, walk);
        const double copy =
            runs.bestMicroseconds(benchmarkName(kHostCopy16, operation.name, size, walk));
        if (filter < 0 && copy < 0) continue;  // not run
        std::snprintf(line, sizeof line, "%-16s %-10s %-9s %9s %9s %7s\n", operation.name,
                      size.label().c_str(), walk, timeCell(filter).c_str(), timeCell(copy).c_str(),
                      ratioCell(filter, copy, 0, kMaxGetFrameOverHostCopy, true).c_str());
        rows += line;
      }
    }
  }
  if (rows.empty()) return;
  std::snprintf(line, sizeof line, "%-16s %-10s %-9s %9s %9s %7s\n", "operation", "size", "walk",
                "filter us", "hcopy us", "gf/hcp");
  out << "\n16-bit GetFrame through the C entry less its fetches, over the host's copy of as"
         " many bytes (target <= 1.00)\n"
      << line << rows;
}

// The 16-bit forms: each against its copy, at the sizes they are timed at.
void print16BitTable(std::ostream& out, const RatioCollector& runs, const DispatchedSets& sets) {
  char line[256];
  std::string rows;
  for (const FrameSize& size : kFrameSizes16) {
    for (const ScriptFunction* row : test::operationRows()) {
      const ScriptFunction& operation = *row;
      const KernelTimes t = kernelTimes(runs, kCopy16, kKernel16, operation, size, sets);
      if (t.copy < 0 && t.kernel < 0) continue;  // this size was not run
      std::snprintf(line, sizeof line, "%-16s %-10s %9s %9s %7s %7s %7s %7s %8s\n", operation.name,
                    size.label().c_str(), timeCell(t.copy).c_str(), timeCell(t.kernel).c_str(),
                    rateCell(bytesMoved(operation, 2 * size.width, size.height), t.kernel).c_str(),
                    ratioCell(t.kernel, t.copy, 0, kMaxKernelOverCopy, true).c_str(),
                    ratioCell(t.avx2, t.copy, 0, kMaxKernelOverCopy, false).c_str(),
                    ratioCell(t.sse2, t.copy, 0, kMaxKernelOverCopy, false).c_str(),
                    ratioCell(t.scalar, t.kernel, 0, 1e9, false).c_str());
      rows += line;
    }
  }
  if (rows.empty()) return;  // no 16-bit benchmark ran
  std::snprintf(line, sizeof line, "%-16s %-10s %9s %9s %7s %7s %7s %7s %8s\n", "operation", "size",
                "copy us", "kernel us", "GB/s", "k/copy", "avx2/cp", "sse2/cp", "scalar/k");
  out << "\n16-bit samples (rows of two bytes a sample; k/copy target <= 1.00)\n" << line << rows;
}

}  // namespace

void RatioCollector::ReportRuns(const std::vector<Run>& runs) {
  // Repetitions of one benchmark arrive together, then its aggregates.
  const Run* fastest = nullptr;
  double fastestMicroseconds = 0;
  for (const Run& run : runs) {
    if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
    const double microseconds = toMicroseconds(run.GetAdjustedCPUTime(), run.time_unit);
    if (!fastest || microseconds < fastestMicroseconds) {
      fastest = &run;
      fastestMicroseconds = microseconds;
    }
    maxRepetitions = std::max(maxRepetitions, int(std::max<int64_t>(run.repetitions, 1)));
  }
  if (!fastest) {
    // Failed runs are shown as they are; aggregates are left out.
    std::vector<Run> failed;
    for (const Run& run : runs) {
      if (run.error_occurred) failed.push_back(run);
    }
    if (!failed.empty()) ConsoleReporter::ReportRuns(failed);
    return;
  }
  best[fastest->run_name.function_name] = fastestMicroseconds;
  ConsoleReporter::ReportRuns({*fastest});
}

double RatioCollector::bestMicroseconds(const std::string& name) const {
  const auto found = best.find(name);
  return found == best.end() ? -1.0 : found->second;
}

void printRatioSummary(std::ostream& out, const RatioCollector& runs, const DispatchedSets& sets) {
  char line[256];
  out << "\nRatios (CPU time per frame, best of " << runs.repetitions()
      << " repetition(s); dispatched kernel: " << instructionSetName(sets.kernel)
      << ", in the version-2 entry's filters: " << instructionSetName(sets.avisynth2Filter) << ")\n"
      << "  processor: " << processorDescription() << "\n"
      << "  caches:    " << cacheDescription() << "\n"
      << "  kernel/copy      dispatched kernel's walk over a memcpy of as many bytes"
         " (target <= 1.00)\n"
      << "  avx2/copy        the AVX2 form over the same copy\n"
      << "  sse2/copy        the SSE2 form over the same copy\n"
      << "  scalar/kernel    scalar form over the dispatched kernel (target >= 10 at 640x480)\n"
      << "  getframe/kernel  whole-filter GetFrame less its source fetches, over the kernel"
         " form it runs (target <= 1.10)\n"
      << "  '!' marks a missed target\n\n";
  std::snprintf(line, sizeof line, "%-16s %-10s %9s %9s %7s %7s %7s %7s %8s %9s %9s\n", "operation",
                "size", "copy us", "kernel us", "GB/s", "k/copy", "avx2/cp", "sse2/cp", "scalar/k",
                "gf inplc", "gf new");
  out << line;
  for (const FrameSize& size : kFrameSizes) {
    const bool smallest = &size == &kFrameSizes.front();
    for (const ScriptFunction* row : test::operationRows()) {
      const ScriptFunction& operation = *row;
      const KernelTimes t = kernelTimes(runs, kCopy, kKernel, operation, size, sets);
      // The version-2 entry's filters, against the form they run.
      auto gf = [&](const char* walk) {
        const double filter = addedByFilter(runs, kGetFrame, kFetch, operation, size, walk);
        return ratioCell(filter, t.avisynth2, 0, kMaxGetFrameOverKernel, true);
      };
      if (t.copy < 0 && t.kernel < 0) continue;  // this size was not run
      std::snprintf(line, sizeof line, "%-16s %-10s %9s %9s %7s %7s %7s %7s %8s %9s %9s\n",
                    operation.name, size.label().c_str(), timeCell(t.copy).c_str(),
                    timeCell(t.kernel).c_str(),
                    rateCell(bytesMoved(operation, size.width, size.height), t.kernel).c_str(),
                    ratioCell(t.kernel, t.copy, 0, kMaxKernelOverCopy, true).c_str(),
                    ratioCell(t.avx2, t.copy, 0, kMaxKernelOverCopy, false).c_str(),
                    ratioCell(t.sse2, t.copy, 0, kMaxKernelOverCopy, false).c_str(),
                    ratioCell(t.scalar, t.kernel, kMinScalarOverKernel, 1e9, smallest).c_str(),
                    operation.output == OutputFrame::inPlace ? gf(kInPlace).c_str() : "-",
                    gf(kNewFrame).c_str());
      out << line;
    }
  }
  print16BitTable(out, runs, sets);
  print16BitGetFrameTable(out, runs);
}

}  // namespace quorvant::bench
