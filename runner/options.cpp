/*
 * Turns the arguments after the program's name into Options in one pass from left to right. An
 * argument not starting with '-', the argument "-", and every argument after "--" name the script
 * file; -e gives the script's text instead, and a second script of either kind is refused. Long
 * options take "--name=value" or the next argument, while short ones take only the next argument.
 * Frame ranges and thread counts go through one digits-only number parser, and every refusal is a
 * UsageError whose message names the option.
 */
#include "runner/options.h"

#include <climits>

namespace quorvant::runner {
namespace {

// A decimal number 0 to INT_MAX, digits only.
bool parseFrameNumber(const std::string& text, int& value) {
  // INT_MAX (2147483647) has 10 digits, so a longer text cannot fit, and the cap keeps `number`
  // well inside long long; "2147483648" passes this length check but fails the INT_MAX check
  // below.
  if (text.empty() || text.size() > 10) return false;
  long long number = 0;
  for (const char c : text) {
    // Signs and spaces are refused, so "-1", "+3" and " 7" are not numbers.
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  if (number > INT_MAX) return false;
  value = int(number);
  return true;
}

// N (that frame), N- (from N to the end) or FIRST-LAST.
FrameRange parseFrameRange(const std::string& text) {
  // The text is split at its first dash; in "100-" the dash is the last character.
  const size_t dash = text.find('-');
  FrameRange range;
  int last = 0;
  // Before the dash there must be a number; after it, nothing (no dash, or a dash at the end) or a
  // number, so "-5" (empty start) and "3-4-5" (tail "4-5") both fail.
  const bool valid = parseFrameNumber(text.substr(0, dash), range.first) &&
                     (dash == std::string::npos || dash + 1 == text.size() ||
                      parseFrameNumber(text.substr(dash + 1), last));
  if (!valid) {
    throw UsageError(
        "--frames wants N, N- or FIRST-LAST (frame numbers, such as 7, 100- or 0-99), "
        "not \"" +
        text + "\"");
  }
  // "7" gives first = last = 7; "100-" leaves last empty, meaning up to the clip's end; "0-99"
  // gives last 99.
  if (dash == std::string::npos) {
    range.last = range.first;
  } else if (dash + 1 < text.size()) {
    range.last = last;
  }
  // Only a given last is compared: "9-3" is refused, while "5-5" is one frame.
  if (range.last && range.first > *range.last) {
    throw UsageError("--frames " + text + ": the first frame comes after the last");
  }
  return range;
}

int parseThreads(const std::string& text) {
  int threads = 0;
  // Zero and anything above kMaxThreads are refused, so "0" and "65" both throw.
  if (!parseFrameNumber(text, threads) || threads < 1 || threads > kMaxThreads) {
    throw UsageError("--threads wants a number from 1 to " + std::to_string(kMaxThreads) +
                     ", not \"" + text + "\"");
  }
  return threads;
}

}  // namespace

Options parseOptions(const std::vector<std::string>& arguments) {
  Options options;
  bool haveScript = false;
  bool optionsEnded = false;
  // Shared by a script file and -e; the second call for either throws.
  const auto takeScript = [&](const std::string& path, std::optional<std::string> text) {
    if (haveScript) throw UsageError("give one script: a file or -e TEXT");
    haveScript = true;
    options.scriptPath = path;
    options.scriptText = std::move(text);
  };
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // An empty argument is taken as a script path as well.
    if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
      takeScript(argument, std::nullopt);
      continue;
    }
    // --name=value, or the value in the next argument.
    std::string name = argument;
    std::optional<std::string> attached;
    const size_t equals = argument.find('=');
    // Only long options split at '='; "-o=x" stays one name and ends as an unknown option.
    if (argument.compare(0, 2, "--") == 0 && equals != std::string::npos) {
      name = argument.substr(0, equals);
      attached = argument.substr(equals + 1);
    }
    // The value comes from the next argument when none is attached, and advancing i keeps the loop
    // from reading it again; it may begin with '-', so "-o -" picks standard output.
    const auto value = [&]() -> std::string {
      if (attached) return *attached;
      if (i + 1 >= arguments.size()) throw UsageError(name + " needs a value");
      return arguments[++i];
    };
    // For flags such as "--info=1", an attached value is an error rather than being ignored.
    const auto noValue = [&]() {
      if (attached) throw UsageError(name + " takes no value");
    };
    if (name == "--") {
      noValue();
      optionsEnded = true;
    } else if (name == "-o" || name == "--output") {
      options.output = value();
      // "--output=" or -o "" would leave no file name, so it is refused.
      if (options.output.empty()) throw UsageError(name + " needs a file name");
    } else if (name == "-e") {
      // -e leaves scriptPath empty and stores the text.
      takeScript("", value());
    } else if (name == "--info") {
      noValue();
      options.info = true;
    } else if (name == "--frames") {
      options.frames = parseFrameRange(value());
    } else if (name == "--threads") {
      options.threads = parseThreads(value());
    } else if (name == "--plugin") {
      options.plugin = value();
    } else if (name == "--quiet" || name == "-q") {
      noValue();
      options.quiet = true;
    } else if (name == "--pool-stats") {
      noValue();
      options.poolStats = true;
    } else if (name == "--help" || name == "-h") {
      noValue();
      options.help = true;
    } else if (name == "--version") {
      noValue();
      options.version = true;
    } else {
      throw UsageError("unknown option \"" + argument + "\"");
    }
  }
  // --help and --version need no script, since main prints their text before running anything.
  if (!haveScript && !options.help && !options.version)
    throw UsageError("no script: give a file or -e TEXT");
  return options;
}

std::string usageText() {
  return R"(Usage: quorvant [options] SCRIPT
       quorvant [options] -e TEXT

Evaluates a script in the host's syntax with the Quorvant plugin loaded
and writes the resulting clip as YUV4MPEG2 (Y4M) video. SCRIPT is a file,
or - to read the script from standard input.

Options:
  -o FILE            write to FILE (through a symbolic link, to its
                     target), replaced only when complete and keeping its
                     permissions (default, and "-": standard output)
  --info             print width, height, pixel type, frame count and
                     frame rate instead of frames
  --frames N | N- | FIRST-LAST
                     only frame N, the frames from N to the end, or FIRST
                     to LAST (inclusive)
  --threads N        frames computed at once (default: one per processor)
  --plugin PATH      load this plugin library instead of the one
                     installed beside the program (a name without a slash
                     is looked for in the current folder first)
  -e TEXT            the script itself, instead of a file
  --quiet            no progress report (shown on a terminal while
                     writing to a file)
  --version          the program's version
  --help             this text

Script functions besides the plugin's:
  TestPattern(int width, int height, int frames [, int bits])
                                4:2:0 of 8 (default), 10, 12, 14 or 16 bits
  Y4MSource(string path)        Y4M of 8 to 16 bits, 4:2:0, 4:2:2, 4:4:4,
                                4:1:1 or greyscale; "-" is standard input;
                                a pipe is read as the frames arrive
  MergeChroma(clip luma, clip chroma)
                                luma's Y plane with chroma's U and V
  LoadPlugin(string path)
Relative paths in a script start from the script's folder.

Exit status: 0 success (also when the reader of the video stops early);
1 script, plugin or input error; 2 usage error; 130 interrupted (Ctrl-C).
)";
}

// QUORVANT_VERSION must be a string literal, as it is joined to the others at compile time.
std::string versionText() { return "quorvant " QUORVANT_VERSION "\n"; }

}  // namespace quorvant::runner
