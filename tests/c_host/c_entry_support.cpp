#include "tests/c_host/c_entry_support.h"

#include <algorithm>
#include <sstream>

namespace quorvant::test::c_host {
namespace {

bool reportDifference(const char* name, const PlaneBytes& actual, const PlaneBytes& expected,
                      std::ostream& out) {
  if (actual.pitch != expected.pitch || actual.height != expected.height ||
      actual.rowSize != expected.rowSize) {
    out << name << " plane is " << actual.rowSize << "/" << actual.pitch << "x" << actual.height
        << ", expected " << expected.rowSize << "/" << expected.pitch << "x" << expected.height
        << "; ";
    return true;
  }
  const auto at = std::mismatch(actual.bytes.begin(), actual.bytes.end(), expected.bytes.begin());
  if (at.first == actual.bytes.end()) return false;
  const size_t index = size_t(at.first - actual.bytes.begin());
  out << name << " plane differs at column " << index % size_t(actual.pitch) << " row "
      << index / size_t(actual.pitch) << ": " << int(*at.first) << ", expected " << int(*at.second)
      << "; ";
  return true;
}

}  // namespace

void CEntryTest::SetUp() { description = host.loadPlugin(QUORVANT_PLUGIN_PATH); }

void CEntryTest::TearDown() {
  const HostCounts counts = host.counts();
  EXPECT_EQ(counts.clips, 0);
  EXPECT_EQ(counts.handles, 0);
  EXPECT_EQ(counts.frames, 0);
  EXPECT_EQ(counts.guardBytesOverwritten, 0);
  EXPECT_EQ(counts.framesReturnedWithError, 0);
  EXPECT_EQ(counts.deadEnvironmentUses, 0);
  EXPECT_EQ(counts.nullFramesWithoutError, 0);
}

std::vector<Argument> argumentsFor(const FunctionFacts& function,
                                   const std::vector<ClipValue>& clips, const Integers& integers) {
  std::vector<Argument> args;
  size_t clip = 0;
  int integer = 0;
  for (const char* letter = function.parameters; *letter; ++letter) {
    if (*letter == 'c') {
      args.emplace_back(clips.at(clip++));
    } else {
      args.emplace_back(integers.values[integer++]);
    }
  }
  return args;
}

ClipValue buildExpression(Host& host, const Expression& expression,
                          const std::vector<ClipValue>& sources) {
  std::vector<ClipValue> results;
  for (int k = 0; k < expression.callCount; ++k) {
    const Call& call = expression.calls[k];
    std::vector<Argument> args;
    for (int a = 0; a < call.argumentCount; ++a) {
      const quorvant::test::Argument& argument = call.arguments[a];
      switch (argument.kind) {
        case quorvant::test::Argument::source:
          args.emplace_back(sources.at(size_t(argument.value)));
          break;
        case quorvant::test::Argument::result:
          args.emplace_back(results.at(size_t(argument.value)));
          break;
        case quorvant::test::Argument::integer:
          args.emplace_back(argument.value);
          break;
      }
    }
    CallResult result = host.call(call.function, args);
    if (!result.clip) {
      ADD_FAILURE() << expression.text << ": " << call.function << ": " << result.error;
      return ClipValue();
    }
    results.push_back(std::move(result.clip));
  }
  return results.back();
}

std::vector<ClipValue> sourceClips(Host& host, const AVS_VideoInfo& vi, int count,
                                   FrameSharing policy) {
  std::vector<ClipValue> clips;
  for (int i = 1; i <= count; ++i) {
    clips.push_back(host.sourceClip(vi, uint32_t(i), policy, std::to_string(i)));
  }
  return clips;
}

FrameBytes expectedOutput(const FunctionFacts& function, const std::vector<FrameBytes>& inputs,
                          const Integers& integers, bool writtenInPlace) {
  const FrameBytes& first = inputs.at(0);
  FrameBytes out = first;
  if (!writtenInPlace) {
    for (PlaneBytes* plane : {&out.y, &out.u, &out.v}) {
      std::fill(plane->bytes.begin(), plane->bytes.end(), kNewFrameByte);
    }
    for (auto [from, to] : {std::pair{&first.u, &out.u}, std::pair{&first.v, &out.v}}) {
      for (int y = 0; y < from->height; ++y) {
        for (int x = 0; x < from->rowSize; ++x) to->at(x, y) = from->at(x, y);
      }
    }
  }
  const int width = first.y.rowSize;
  const int rounded = (width + 15) & ~15;
  const int aligned = rounded <= first.y.pitch ? rounded : width;
  for (int y = 0; y < first.y.height; ++y) {
    const bool last = y == first.y.height - 1;
    const int walked = last && function.writesInPlace ? width : aligned;
    for (int x = 0; x < walked; ++x) {
      uint8_t in[kMaxClips] = {0, 0, 0};
      for (size_t k = 0; k < inputs.size(); ++k) in[k] = inputs[k].y.at(x, y);
      out.y.at(x, y) = function.formula(in, integers.values);
    }
  }
  return out;
}

::testing::AssertionResult sameBytes(const FrameBytes& actual, const FrameBytes& expected) {
  std::ostringstream out;
  bool differ = reportDifference("Y", actual.y, expected.y, out);
  differ = reportDifference("U", actual.u, expected.u, out) || differ;
  differ = reportDifference("V", actual.v, expected.v, out) || differ;
  if (differ) return ::testing::AssertionFailure() << out.str();
  return ::testing::AssertionSuccess();
}

}  // namespace quorvant::test::c_host
