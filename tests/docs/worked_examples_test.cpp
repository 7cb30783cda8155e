// The worked examples of docs/functions.md, run through the built runner and
// plugin: a page that promises bytes the library does not compute fails
// here. An example is a fenced block marked `bytes`:
//
//   SimpleAverage(a, b)       the call, in script syntax
//   a     0   1 254           one line per input clip: its luma bytes
//   b     0   2 255
//   out   0   2 255           the bytes the call answers
//
// Each input becomes a clip whose rows repeat its bytes across the width, so
// that every byte goes through every part of a row and through the last row.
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
  std::string call;
  std::vector<std::pair<std::string, std::vector<int>>> inputs;
  std::vector<int> expected;
};

// Splits "name 1 2 3" into its name and its bytes; false when malformed.
bool parseByteRow(const std::string& text, std::string& name, std::vector<int>& bytes) {
  std::istringstream fields(text);
  if (!(fields >> name)) return false;
  int value = 0;
  while (fields >> value) {
    if (value < 0 || value > 255) return false;
    bytes.push_back(value);
  }
  return fields.eof() && !bytes.empty();
}

std::vector<WorkedExample> workedExamplesOf(const std::string& page) {
  std::vector<WorkedExample> examples;
  std::istringstream lines(page);
  std::string text;
  bool inBlock = false;
  for (int line = 1; std::getline(lines, text); ++line) {
    if (!inBlock) {
      inBlock = text == "```bytes";
      if (inBlock) examples.emplace_back();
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
    std::vector<int> bytes;
    if (!parseByteRow(text, name, bytes)) {
      ADD_FAILURE() << "functions.md:" << line << ": not a row of bytes: " << text;
      continue;
    }
    if (name == "out") {
      example.expected = bytes;
    } else {
      example.inputs.emplace_back(name, bytes);
    }
  }
  EXPECT_FALSE(inBlock) << "functions.md: a block of bytes is not closed";
  return examples;
}

std::vector<WorkedExample> pageExamples() {
  return workedExamplesOf(readFile(QUORVANT_FUNCTIONS_PAGE));
}

constexpr int kWidth = 128;  // the narrowest clip the functions accept
constexpr int kHeight = 4;

// A frame whose every luma row repeats `bytes`; grey chroma.
std::string frameRepeating(const std::vector<int>& bytes) {
  std::string frame;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) frame += char(bytes[size_t(x) % bytes.size()]);
  }
  frame.append(size_t(kWidth) * kHeight / 2, char(128));
  return frame;
}

// The first place where `luma` differs from rows repeating `bytes`, as text;
// empty when none does.
std::string firstDifference(const std::string& luma, const std::vector<int>& bytes) {
  if (luma.size() != size_t(kWidth) * kHeight) return "the output frame has another size";
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const int expected = bytes[size_t(x) % bytes.size()];
      const int got = uint8_t(luma[size_t(y) * kWidth + size_t(x)]);
      if (got != expected) {
        return "row " + std::to_string(y) + ", column " + std::to_string(x) + " (byte " +
               std::to_string(x % int(bytes.size()) + 1) +
               " of the example): " + std::to_string(got) + " instead of " +
               std::to_string(expected);
      }
    }
  }
  return "";
}

TEST(WorkedExamples, EveryExampleOnThePageIsWhatTheLibraryComputes) {
  const std::vector<WorkedExample> examples = pageExamples();
  ASSERT_FALSE(examples.empty()) << "no block of bytes in " << QUORVANT_FUNCTIONS_PAGE;
  for (const WorkedExample& example : examples) {
    SCOPED_TRACE("functions.md:" + std::to_string(example.line) + ": " + example.call);
    ASSERT_FALSE(example.inputs.empty());
    ASSERT_EQ(example.expected.size(), example.inputs[0].second.size()) << "the out row";
    TemporaryFolder folder;
    std::string script;
    for (const auto& [name, bytes] : example.inputs) {
      ASSERT_EQ(bytes.size(), example.expected.size()) << "the row of " << name;
      const std::string path = folder.file(name + ".y4m");
      writeFile(path,
                y4mStream("YUV4MPEG2 W128 H4 F25:1 Ip A1:1 C420jpeg", {frameRepeating(bytes)}));
      script += name + " = Y4MSource(\"" + path + "\")\n";
    }
    script += example.call + "\n";
    const ProgramResult run = runQuorvant({"-e", script});
    ASSERT_EQ(run.status, 0) << run.err;
    const Y4MVideo video = parseY4M(run.out);
    ASSERT_EQ(video.frames.size(), 1u);
    EXPECT_EQ(firstDifference(video.luma(0), example.expected), "");
  }
}

// Each script function is shown at work on the page, its bytes checked above.
TEST(WorkedExamples, EveryFunctionHasOne) {
  const std::vector<WorkedExample> examples = pageExamples();
  for (const ScriptFunction& function : kScriptFunctions) {
    const std::string call = std::string(function.name) + "(";
    bool shown = false;
    for (const WorkedExample& example : examples) {
      shown = shown || example.call.rfind(call, 0) == 0;
    }
    EXPECT_TRUE(shown) << "no worked example begins with " << call;
  }
}

}  // namespace
}  // namespace quorvant::test
