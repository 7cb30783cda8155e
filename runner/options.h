// The runner's command line:
//   quorvant [options] SCRIPT   |   quorvant [options] -e TEXT
#ifndef QUORVANT_RUNNER_OPTIONS_H
#define QUORVANT_RUNNER_OPTIONS_H

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvant::runner {

struct FrameRange {
  int first = 0;
  std::optional<int> last;  // inclusive; none: to the end of the clip
};

struct Options {
  std::string scriptPath;                 // when the script is a file
  std::optional<std::string> scriptText;  // -e TEXT
  std::string output = "-";               // -o FILE; "-" is standard output
  bool info = false;                      // --info: properties instead of frames
  std::optional<FrameRange> frames;       // --frames N, N- or FIRST-LAST
  std::optional<std::string> plugin;      // --plugin PATH
  std::optional<int> threads;             // --threads N; none: one per processor
  bool quiet = false;                     // --quiet: no progress
  bool help = false;                      // --help
  bool version = false;                   // --version
  // --pool-stats, left out of --help: after writing, the host's frame pool
  // and the peak memory on standard error (the leak test reads them).
  bool poolStats = false;
};

// Most threads --threads accepts.
constexpr int kMaxThreads = 64;

// A command line that cannot be obeyed (exit status 2).
class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& what) : std::runtime_error(what) {}
};

// Reads the arguments that follow the program's name. Throws UsageError.
Options parseOptions(const std::vector<std::string>& arguments);

// What --help prints.
std::string usageText();

// What --version prints: "quorvant VERSION\n".
std::string versionText();

}  // namespace quorvant::runner

#endif  // QUORVANT_RUNNER_OPTIONS_H
