// The runner as a pipe stage, timed as whole processes at 1080p over 300
// frames of Y4M (933 MB) with one script, Clamp of a clip against itself:
//
//   runner/1920x1080/cat_of_pipe     cat FILE | cat > /dev/null
//   runner/1920x1080/pipe_alone      cat FILE | quorvant_pipe_drain
//   runner/1920x1080/runner_on_pipe  cat FILE | quorvant -e 'Y4MSource("-")...' > /dev/null
//   runner/1920x1080/runner_on_file  quorvant -e 'Y4MSource("FILE")...' > /dev/null
//
// Each repetition runs each command once (interleave them at random with
// --benchmark_enable_random_interleaving); the fastest repetition of each
// counts, being the least disturbed by other work on the machine. The
// summary gives the runner on a pipe against a plain cat of the same pipe
// (target at most 1.2) and against the runner on the file (at most 1.1),
// and, to show what the pipe itself costs, against the bare pipe: the same
// feeding cat into a reader that drops the bytes (bench/pipe_drain.cpp).
// The video is made once with the runner's own test pattern, in $TMPDIR.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace quorvant::bench {
namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFrames = 300;

struct Timing {
  double seconds = 0;     // wall clock
  double cpuSeconds = 0;  // user and system, of every process of the command
};

// Runs `command` with /bin/sh, its output to /dev/null; false when it fails.
bool runShell(const std::string& command, Timing& timing) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || ::wait4(child, &status, 0, &usage) != child) return false;
  timing.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec * 1e-6; };
  timing.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string quoted(const std::string& text) {
  std::string result = "'";
  for (const char c : text) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return result + "'";
}

std::string clampScript(const std::string& source) {
  return "s = Y4MSource(\"" + source + "\")\nClamp(s, s, s, 6, 2)";
}

void registerCommand(const std::string& name, const std::string& command) {
  benchmark::RegisterBenchmark(
      name.c_str(),
      [command](benchmark::State& state) {
        Timing timing;
        for (auto _ : state) {
          if (!runShell(command, timing)) {
            state.SkipWithError(("failed: " + command).c_str());
            return;
          }
          state.SetIterationTime(timing.seconds);
        }
        state.counters["cpu_s"] = timing.cpuSeconds;
        state.SetBytesProcessed(int64_t(state.iterations()) * kFrames * kWidth * kHeight * 3 / 2);
      })
      ->UseManualTime()
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
}

// Keeps the fastest repetition of each benchmark and shows it as the
// console reporter does; aggregates over repetitions are not shown.
class FastestRuns : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> shown;
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const double seconds = run.GetAdjustedRealTime();
      const std::string name = run.run_name.function_name;
      const auto known = fastest.find(name);
      if (known == fastest.end() || seconds < known->second) fastest[name] = seconds;
      shown.push_back(run);
    }
    if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
  }

  // Milliseconds of the fastest run, or a negative value when none ran.
  double fastestMilliseconds(const std::string& name) const {
    const auto it = fastest.find(name);
    return it == fastest.end() ? -1 : it->second;
  }

 private:
  std::map<std::string, double> fastest;
};

void printSummary(const FastestRuns& runs, const std::string& prefix) {
  const double cat = runs.fastestMilliseconds(prefix + "cat_of_pipe");
  const double pipe = runs.fastestMilliseconds(prefix + "runner_on_pipe");
  const double file = runs.fastestMilliseconds(prefix + "runner_on_file");
  const double bare = runs.fastestMilliseconds(prefix + "pipe_alone");
  if (cat <= 0 || pipe <= 0 || file <= 0 || bare <= 0) return;
  const auto ratio = [](double value, double target) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f%s (target <= %.1f)", value, value > target ? " !" : "",
                  target);
    return std::string(text);
  };
  std::cout << "\nRunner at " << kWidth << "x" << kHeight << ", " << kFrames
            << " frames, fastest runs: cat of the pipe " << cat << " ms, runner on the pipe "
            << pipe << " ms, runner on the file " << file << " ms, the pipe alone " << bare
            << " ms\n"
            << "  runner on the pipe / cat of the pipe:     " << ratio(pipe / cat, 1.2) << "\n"
            << "  runner on the pipe / runner on the file:  " << ratio(pipe / file, 1.1) << "\n"
            << "  the pipe alone / runner on the file:      " << std::fixed << std::setprecision(2)
            << bare / file << " (the least a pipe run can cost)\n"
            << "  runner on the pipe / the pipe alone:      " << pipe / bare << "\n";
}

}  // namespace
}  // namespace quorvant::bench

int main(int argc, char** argv) {
  using namespace quorvant::bench;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  const char* folder = std::getenv("TMPDIR");
  const std::string video = std::string(folder && *folder ? folder : "/tmp") + "/quorvant-bench-" +
                            std::to_string(::getpid()) + ".y4m";
  const std::string runner = quoted(QUORVANT_RUNNER_PATH);
  Timing made;
  if (!runShell(runner + " -o " + quoted(video) + " -e 'TestPattern(" + std::to_string(kWidth) +
                    ", " + std::to_string(kHeight) + ", " + std::to_string(kFrames) + ")'",
                made)) {
    std::cerr << "cannot write the test video " << video << "\n";
    return 1;
  }
  const std::string prefix =
      "runner/" + std::to_string(kWidth) + "x" + std::to_string(kHeight) + "/";
  registerCommand(prefix + "cat_of_pipe", "cat " + quoted(video) + " | cat > /dev/null");
  registerCommand(prefix + "pipe_alone",
                  "cat " + quoted(video) + " | " + quoted(QUORVANT_PIPE_DRAIN_PATH));
  registerCommand(prefix + "runner_on_pipe", "cat " + quoted(video) + " | " + runner + " -e " +
                                                 quoted(clampScript("-")) + " > /dev/null");
  registerCommand(prefix + "runner_on_file",
                  runner + " -e " + quoted(clampScript(video)) + " > /dev/null");

  FastestRuns runs;
  benchmark::RunSpecifiedBenchmarks(&runs);
  printSummary(runs, prefix);
  std::remove(video.c_str());
  benchmark::Shutdown();
  return 0;
}
