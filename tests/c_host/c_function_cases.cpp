/*
 * Holds the per-function facts the C-interface tests check against: each function's 8-bit formula,
 * how its script arguments are laid out, and its in-place flag. expectedOutput uses these to build
 * the frame a call must return from copies of its input frames, and sameBytes compares that frame
 * with the captured one. CEntryTest loads the library into its host before each test and
 * afterwards requires every count the host keeps to be zero.
 */
#include "tests/c_host/c_function_cases.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace quorvant::test::c_host {
namespace {

int clampInt(int v, int low, int high) { return std::min(std::max(v, low), high); }

uint8_t sign(const uint8_t* in) { return uint8_t(in[0] ^ 0x80); }
// The difference is clamped to -128..127 and then stored as a byte: 10 - 200 = -190 becomes -128,
// that is 0x80.
uint8_t subtractAndSign(const uint8_t* in) { return uint8_t(clampInt(in[0] - in[1], -128, 127)); }
uint8_t shiftedMinimum(const uint8_t* in) {
  // 230 + 37 = 267 is capped at 255 before the comparison with in[1].
  return uint8_t(std::min({in[0] + 37, 255, int(in[1])}));
}
// The lower bound is applied last, so it wins when it is above the upper bound: in0 50, in1 20,
// in2 100 gives upper 29, lower 87, result 87.
uint8_t clamp(const uint8_t* in) {
  const int upper = std::min(in[1] + 9, 255);
  const int lower = std::max(in[2] - 13, 0);
  return uint8_t(std::max(std::min(int(in[0]), upper), lower));
}
// Rounds halves up: (3 + 4 + 1) >> 1 = 4.
uint8_t simpleAverage(const uint8_t* in) { return uint8_t((in[0] + in[1] + 1) >> 1); }

std::vector<Argument> clipsOnly(const std::vector<ClipValue>& clips) {
  return std::vector<Argument>(clips.begin(), clips.end());
}
std::vector<Argument> shiftedMinimumArguments(const std::vector<ClipValue>& clips) {
  // 293 is 256 + 37, so its low byte is the 37 in shiftedMinimum.
  return {clips[0], 293, clips[1]};
}
std::vector<Argument> clampArguments(const std::vector<ClipValue>& clips) {
  // 265 is 256 + 9 and -243 is -256 + 13, the margins used in clamp.
  return {clips[0], clips[1], clips[2], 265, -243};
}

bool reportDifference(const char* name, const PlaneBytes& actual, const PlaneBytes& expected,
                      std::ostream& out) {
  if (actual.pitch != expected.pitch || actual.height != expected.height ||
      actual.rowSize != expected.rowSize) {
    out << name << " plane is " << actual.rowSize << "/" << actual.pitch << "x" << actual.height
        << ", expected " << expected.rowSize << "/" << expected.pitch << "x" << expected.height
        << "; ";
    // When the geometry differs, the bytes are not compared.
    return true;
  }
  const auto at = std::mismatch(actual.bytes.begin(), actual.bytes.end(), expected.bytes.begin());
  if (at.first == actual.bytes.end()) return false;
  const size_t index = size_t(at.first - actual.bytes.begin());
  // The flat index is split by the pitch: pitch 144 and index 300 give column 12, row 2.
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

const std::vector<FunctionCase>& functionCases() {
  // Unsign shares Sign's class name and formula.
  static const std::vector<FunctionCase> cases = {
      {"Sign", "Sign", true, 1, clipsOnly, sign},
      {"Unsign", "Sign", true, 1, clipsOnly, sign},
      {"SubtractAndSign", "SubtractAndSign", true, 2, clipsOnly, subtractAndSign},
      {"ShiftedMinimum", "ShiftedMinimum", true, 2, shiftedMinimumArguments, shiftedMinimum},
      {"Clamp", "Clamp", false, 3, clampArguments, clamp},
      {"SimpleAverage", "SimpleAverage", false, 2, clipsOnly, simpleAverage},
  };
  return cases;
}

const FunctionCase& functionCase(const std::string& name) {
  for (const FunctionCase& function : functionCases()) {
    if (name == function.name) return function;
  }
  // An unknown name throws, so a misspelt case fails loudly instead of matching nothing.
  throw std::invalid_argument("no function case " + name);
}

std::string caseName(const ::testing::TestParamInfo<FunctionCase>& info) { return info.param.name; }

void PrintTo(const FunctionCase& function, std::ostream* out) { *out << function.name; }

std::vector<ClipValue> sourceClips(Host& host, const AVS_VideoInfo& vi, int count,
                                   FramePolicy policy) {
  std::vector<ClipValue> clips;
  for (int i = 1; i <= count; ++i) clips.push_back(host.sourceClip(vi, uint32_t(i), policy));
  return clips;
}

FrameBytes expectedOutput(const FunctionCase& function, const std::vector<FrameBytes>& inputs,
                          bool writtenInPlace) {
  const FrameBytes& first = inputs.at(0);
  FrameBytes out = first;
  // A new frame starts as the host's new-frame byte everywhere; chroma is copied only up to
  // rowSize, so the padding keeps that byte.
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
  // Width 130 with pitch 144 walks 144 bytes; with pitch 132 it walks 130.
  const int aligned = rounded <= first.y.pitch ? rounded : width;
  for (int y = 0; y < first.y.height; ++y) {
    const bool last = y == first.y.height - 1;
    // This uses the function's inPlace flag, not writtenInPlace, so the last row is shortened even
    // when a new frame is written.
    const int walked = last && function.inPlace ? width : aligned;
    for (int x = 0; x < walked; ++x) {
      // Inputs the function lacks read as 0.
      uint8_t in[3] = {0, 0, 0};
      for (size_t k = 0; k < inputs.size(); ++k) in[k] = inputs[k].y.at(x, y);
      out.y.at(x, y) = function.formula(in);
    }
  }
  return out;
}

::testing::AssertionResult sameBytes(const FrameBytes& actual, const FrameBytes& expected) {
  std::ostringstream out;
  bool differ = reportDifference("Y", actual.y, expected.y, out);
  // reportDifference comes before ||, so it runs for every plane even after an earlier one
  // differs.
  differ = reportDifference("U", actual.u, expected.u, out) || differ;
  differ = reportDifference("V", actual.v, expected.v, out) || differ;
  if (differ) return ::testing::AssertionFailure() << out.str();
  return ::testing::AssertionSuccess();
}

}  // namespace quorvant::test::c_host
