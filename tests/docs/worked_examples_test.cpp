// The worked examples of docs/functions.md, run through the built runner and
// plugin: a page that promises samples the library does not compute fails
// here. An example is a fenced block marked `bytes` (8-bit clips) or
// `samples B-bit` (B from 8 to 16, e.g. `samples 10-bit`):
//
//   SimpleAverage(a, b)       the call, in script syntax
//   a     0   1 254           one line per input clip: its luma samples
//   b     0   2 255
//   out   0   2 255           the samples the call answers
//
// Each input becomes a clip of that depth whose rows repeat its samples
// across the width, so that every sample goes through every part of a row
// and through the last row.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "filters/function_table.h"
#include "tests/runner/program_runner.h"

namespace quorvant::test {
namespace {

struct WorkedExample {
  int line = 0;  // of the call, in the page
  int bits = 8;  // of every clip
  std::string call;
  std::vector<std::pair<std::string, std::vector<int>>> inputs;
  std::vector<int> expected;
};

// The depth that opens a block: 8 for "```bytes", B for "```samples B-bit";
// 0 for any other line.
int blockBits(const std::string& text) {
  if (text == "```bytes") return 8;
  const std::string prefix = "```samples ", suffix = "-bit";
  if (text.rfind(prefix, 0) != 0 || text.size() <= prefix.size() + suffix.size() ||
      text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return 0;
  }
  const std::string digits =
      text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
  if (digits.size() > 2 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  const int bits = std::stoi(digits);
  return bits >= 8 && bits <= 16 ? bits : 0;
}

// Splits "name 1 2 3" into its name and its samples, each 0 to 2^bits - 1;
// false when malformed.
bool parseSampleRow(const std::string& text, int bits, std::string& name,
                    std::vector<int>& samples) {
  std::istringstream fields(text);
  if (!(fields >> name)) return false;
  int value = 0;
  while (fields >> value) {
    if (value < 0 || value >= 1 << bits) return false;
    samples.push_back(value);
  }
  return fields.eof() && !samples.empty();
}

std::vector<WorkedExample> workedExamplesOf(const std::string& page) {
  std::vector<WorkedExample> examples;
  std::istringstream lines(page);
  std::string text;
  bool inBlock = false;
  for (int line = 1; std::getline(lines, text); ++line) {
    if (!inBlock) {
      const int bits = blockBits(text);
      inBlock = bits != 0;
      if (inBlock) examples.emplace_back().bits = bits;
      continue;
    }
    if (text == "```") {
      inBlock = false;
      continue;
    }
    if (text.empty()) continue;
    WorkedExample& example = examples.back();
    if (example.call.empty()) {
      example.call = text;
      example.line = line;
      continue;
    }
    std::string name;
    std::vector<int> samples;
    if (!parseSampleRow(text, example.bits, name, samples)) {
      ADD_FAILURE() << "functions.md:" << line << ": not a row of " << example.bits
                    << "-bit samples: " << text;
      continue;
    }
    if (name == "out") {
      example.expected = samples;
    } else {
      example.inputs.emplace_back(name, samples);
    }
  }
  EXPECT_FALSE(inBlock) << "functions.md: a block of samples is not closed";
  return examples;
}

std::vector<WorkedExample> pageExamples() {
  return workedExamplesOf(readFile(QUORVANT_FUNCTIONS_PAGE));
}

constexpr int kWidth = 128;  // the narrowest clip the functions accept
constexpr int kHeight = 4;

// The Y4M header of a 4:2:0 clip of the example's size at `bits`.
std::string y4mHeader(int bits) {
  const std::string layout =
      bits == 8 ? "C420jpeg"
                : "C420p" + std::to_string(bits) + " XYSCSS=420P" + std::to_string(bits);
  return "YUV4MPEG2 W" + std::to_string(kWidth) + " H" + std::to_string(kHeight) +
         " F25:1 Ip A1:1 " + layout;
}

// A frame whose every luma row repeats `samples`; grey chroma.
std::string frameRepeating(const std::vector<int>& samples, int bits) {
  std::string frame;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x)
      appendY4MSample(frame, bits, samples[size_t(x) % samples.size()]);
  }
  for (int i = 0; i < kWidth * kHeight / 2; ++i) appendY4MSample(frame, bits, 1 << (bits - 1));
  return frame;
}

// The first place where the output's luma differs from rows repeating
// `samples`, as text; empty when none does.
std::string firstDifference(const Y4MVideo& video, const std::vector<int>& samples) {
  const std::string luma = video.luma(0);
  if (video.width != kWidth || video.height != kHeight) return "the output frame has another size";
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const int expected = samples[size_t(x) % samples.size()];
      const int got = y4mSampleAt(luma, video.sampleBytes, size_t(y) * kWidth + size_t(x));
      if (got != expected) {
        return "row " + std::to_string(y) + ", column " + std::to_string(x) + " (sample " +
               std::to_string(x % int(samples.size()) + 1) +
               " of the example): " + std::to_string(got) + " instead of " +
               std::to_string(expected);
      }
    }
  }
  return "";
}

TEST(WorkedExamples, EveryExampleOnThePageIsWhatTheLibraryComputes) {
  const std::vector<WorkedExample> examples = pageExamples();
  ASSERT_FALSE(examples.empty()) << "no block of samples in " << QUORVANT_FUNCTIONS_PAGE;
  for (const WorkedExample& example : examples) {
    SCOPED_TRACE("functions.md:" + std::to_string(example.line) + ": " + example.call);
    ASSERT_FALSE(example.inputs.empty());
    ASSERT_EQ(example.expected.size(), example.inputs[0].second.size()) << "the out row";
    TemporaryFolder folder;
    std::string script;
    for (const auto& [name, samples] : example.inputs) {
      ASSERT_EQ(samples.size(), example.expected.size()) << "the row of " << name;
      const std::string path = folder.file(name + ".y4m");
      writeFile(path, y4mStream(y4mHeader(example.bits), {frameRepeating(samples, example.bits)}));
      script += name + " = Y4MSource(\"" + path + "\")\n";
    }
    script += example.call + "\n";
    const ProgramResult run = runQuorvant({"-e", script});
    ASSERT_EQ(run.status, 0) << run.err;
    const Y4MVideo video = parseY4M(run.out);
    ASSERT_EQ(video.frames.size(), 1u);
    EXPECT_EQ(video.sampleBytes, example.bits > 8 ? 2u : 1u) << video.header;
    EXPECT_EQ(firstDifference(video, example.expected), "");
  }
}

// Each script function is shown at work on the page at 8 and at 10 bits,
// its samples checked above.
TEST(WorkedExamples, EveryFunctionHasOne) {
  const std::vector<WorkedExample> examples = pageExamples();
  for (const int bits : {8, 10}) {
    for (const ScriptFunction& function : kScriptFunctions) {
      const std::string call = std::string(function.name) + "(";
      bool shown = false;
      for (const WorkedExample& example : examples) {
        shown = shown || (example.bits == bits && example.call.rfind(call, 0) == 0);
      }
      EXPECT_TRUE(shown) << "no " << bits << "-bit worked example begins with " << call;
    }
  }
}

}  // namespace
}  // namespace quorvant::test
