// The walk on planes that host frames never have: a height of 0 or less, a
// pitch below the row width rounded up to 16, a row width below 16. Each
// plane sits in a buffer with guard bytes before and after it, and the bytes
// of every row past what the walk covers must stay as they were. Also the
// walk geometry worked out for the widths in use.
#include "filters/plane_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "filters/function_table.h"
#include "kernels/instruction_set.h"
#include "kernels/row_kernels.h"
#include "tests/function_rows.h"

namespace quorvant::test {
namespace {

TEST(WalkGeometry, AlignedWidthIsTheRowWidthRoundedUpTo16WhenThePitchHoldsIt) {
  const struct {
    int width, pitch, aligned;
  } cases[] = {
      {128, 128, 128},    {130, 144, 144}, {130, 136, 130}, {130, 130, 130},
      {352, 352, 352},    {640, 640, 640}, {720, 720, 720}, {1280, 1280, 1280},
      {1920, 1920, 1920}, {1, 16, 16},     {0, 0, 0},       {15, 15, 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "width " << c.width << " pitch " << c.pitch);
    const WalkGeometry g = walkGeometry(c.width, c.pitch, 5);
    EXPECT_EQ(g.rowWidth, c.width);
    EXPECT_EQ(g.alignedWidth, c.aligned);
    EXPECT_EQ(g.height, 5);
  }
  const WalkGeometry empty = walkGeometry(-4, 16, -2);
  EXPECT_EQ(empty.rowWidth, 0);
  EXPECT_EQ(empty.alignedWidth, 0);
  EXPECT_EQ(empty.height, 0);
}

// --- how the walk calls the kernel ---------------------------------------------

// The widths of the calls that a walk makes, recorded by recordingKernel.
std::vector<int>& recordedWidths() {
  static std::vector<int> widths;
  return widths;
}

void recordingKernel(uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, int width,
                     RowAmounts) {
  recordedWidths().push_back(width);
}

// Rows that follow one another without a gap in every plane (each pitch
// equal to the aligned width) are covered in one call; a gap in any plane,
// the output's included, brings back one call per row.
TEST(PlaneWalk, GaplessRowsAreCoveredInOneCall) {
  const struct {
    int width, pitch, outputPitch, height;
    OutputFrame policy;
    std::vector<int> calls;
  } cases[] = {
      {128, 128, 128, 4, OutputFrame::newFrame, {512}},
      {128, 128, 128, 4, OutputFrame::inPlace, {512}},
      {130, 144, 144, 3, OutputFrame::newFrame, {432}},
      {130, 144, 144, 3, OutputFrame::inPlace, {288, 130}},
      {128, 128, 128, 1, OutputFrame::inPlace, {128}},
      {128, 160, 160, 3, OutputFrame::newFrame, {128, 128, 128}},
      {128, 128, 160, 3, OutputFrame::newFrame, {128, 128, 128}},
      {130, 130, 130, 3, OutputFrame::inPlace, {390}},
      {130, 136, 136, 2, OutputFrame::inPlace, {130, 130}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "width " << c.width << " pitch " << c.pitch << " output pitch " << c.outputPitch
                 << " height " << c.height);
    std::vector<uint8_t> in(size_t(c.pitch * c.height)), out(size_t(c.outputPitch * c.height));
    const PlaneView inputs[2] = {{in.data(), c.pitch, c.width, c.height},
                                 {in.data(), c.pitch, c.width, c.height}};
    recordedWidths().clear();
    walkPlanes(PlaneKernel{recordingKernel, 1, RowAmounts{0, 0, 255, 128}},
               MutablePlaneView{out.data(), c.outputPitch, c.width, c.height}, inputs, 2,
               rowCoverOf(c.policy));
    EXPECT_EQ(recordedWidths(), c.calls);
  }
}

// --- plane operations on guarded buffers -------------------------------------

constexpr int kGuard = 64;
constexpr uint8_t kGuardByte = 0xEE;

uint8_t patternByte(int plane, int offset) {
  return uint8_t((offset * 131 + plane * 71 + (offset >> 8) * 29) ^ (plane << 5));
}

// One plane of `height` rows of `pitch` bytes (at least one row of storage)
// between guard zones.
struct GuardedPlane {
  int pitch;
  int rowWidth;
  int height;
  std::vector<uint8_t> storage;

  GuardedPlane(int planePitch, int width, int rows, int seed)
      : pitch(planePitch),
        rowWidth(width),
        height(rows),
        storage(size_t(2 * kGuard + planePitch * std::max(rows, 1))) {
    for (size_t i = 0; i < storage.size(); ++i) {
      storage[i] = seed < 0 ? kGuardByte : patternByte(seed, int(i));
    }
  }
  uint8_t* data() { return storage.data() + kGuard; }
  PlaneView view() { return PlaneView{data(), pitch, rowWidth, height}; }
  MutablePlaneView mutableView() { return MutablePlaneView{data(), pitch, rowWidth, height}; }
  uint8_t at(int x, int y) const { return storage[size_t(kGuard + y * pitch + x)]; }
};

struct PlaneShape {
  int width;
  int pitch;
  int height;
};

std::vector<PlaneShape> unusualShapes() {
  std::vector<PlaneShape> shapes;
  // No rows at all.
  for (int height : {0, -1, -3}) {
    shapes.push_back({128, 128, height});
    shapes.push_back({130, 144, height});
  }
  for (int height : {1, 2, 3}) {
    // Pitch below the width rounded up to 16: every row ends at the row
    // width, which is not a multiple of 8.
    for (PlaneShape shape : {PlaneShape{130, 136, 0}, PlaneShape{130, 130, 0},
                             PlaneShape{135, 140, 0}, PlaneShape{1001, 1004, 0}}) {
      shape.height = height;
      shapes.push_back(shape);
    }
    // Row widths below and around the widths of the vector steps, with and
    // without room to round up.
    for (int width : {0, 1, 5, 8, 20, 23, 24, 40, 55, 63}) {
      shapes.push_back({width, width, height});
      shapes.push_back({width, (width + 15) / 16 * 16 + 16, height});
    }
  }
  return shapes;
}

// The bytes a walk writes: 0..A-1 of every row (new frame), or of every
// row but the last, whose bytes 0..W-1 only (in place), where A
// is W rounded up to 16 when the pitch holds it, else W. No row when the
// height is 0 or less.
std::vector<uint8_t> expectedStorage(const ScriptFunction& function, const PlaneShape& shape,
                                     const std::vector<GuardedPlane>& inputs,
                                     std::vector<uint8_t> before) {
  const Formula formula(function);
  const int rounded = (shape.width + 15) / 16 * 16;
  const int aligned = rounded <= shape.pitch ? rounded : shape.width;
  for (int y = 0; y < shape.height; ++y) {
    const bool lastRow = y == shape.height - 1;
    const int width = function.output == OutputFrame::inPlace && lastRow ? shape.width : aligned;
    for (int x = 0; x < width; ++x) {
      uint8_t in[3] = {};
      for (size_t i = 0; i < inputs.size(); ++i) in[i] = inputs[i].at(x, y);
      before[size_t(kGuard + y * shape.pitch + x)] = formula(in, testAmounts(function));
    }
  }
  return before;
}

// Index of the first differing byte, relative to the plane's start.
::testing::AssertionResult sameStorage(const std::vector<uint8_t>& actual,
                                       const std::vector<uint8_t>& expected, int pitch) {
  const auto mismatch = std::mismatch(actual.begin(), actual.end(), expected.begin());
  if (mismatch.first == actual.end()) return ::testing::AssertionSuccess();
  const long offset = long(mismatch.first - actual.begin()) - kGuard;
  return ::testing::AssertionFailure()
         << "byte at plane offset " << offset << " (row " << (pitch ? offset / pitch : 0)
         << ", column " << (pitch ? offset % pitch : offset) << ") is " << int(*mismatch.first)
         << ", expected " << int(*mismatch.second);
}

std::vector<InstructionSet> availableSets() {
  std::vector<InstructionSet> sets;
  const ProcessorFeatures features = detectProcessorFeatures();
  for (InstructionSet set : {InstructionSet::scalar, InstructionSet::mmx, InstructionSet::sse2,
                             InstructionSet::avx2, InstructionSet::avx512, InstructionSet::neon}) {
    if (isBuilt(set) && processorHas(features, set)) sets.push_back(set);
  }
  return sets;
}

TEST(PlaneWalk, UnusualPlanesAreWalkedWithinTheirRows) {
  for (InstructionSet set : availableSets()) {
    for (const ScriptFunction* row : operationRows()) {
      const ScriptFunction& function = *row;
      for (const PlaneShape& shape : unusualShapes()) {
        for (bool intoFirst : {false, true}) {
          if (intoFirst && function.output != OutputFrame::inPlace) continue;
          SCOPED_TRACE(::testing::Message()
                       << function.name << " " << instructionSetName(set) << " width "
                       << shape.width << " pitch " << shape.pitch << " height " << shape.height
                       << (intoFirst ? " in place" : ""));
          std::vector<GuardedPlane> inputs;
          const int count = inputCount(function);
          for (int i = 0; i < count; ++i) {
            inputs.emplace_back(shape.pitch, shape.width, shape.height, i + 1);
          }
          // In place the destination is the first plane itself; else a
          // plane of guard bytes.
          GuardedPlane dst =
              intoFirst ? inputs[0] : GuardedPlane(shape.pitch, shape.width, shape.height, -1);
          const std::vector<uint8_t> expected =
              expectedStorage(function, shape, inputs, dst.storage);
          const std::vector<GuardedPlane> inputsBefore = inputs;
          std::vector<PlaneView> views;
          for (GuardedPlane& input : inputs) views.push_back(input.view());
          if (intoFirst) views[0] = dst.view();
          const int* amounts = testAmounts(function);
          walkPlanes(PlaneKernel{rowKernel(function.operation, set, 1), 1,
                                 rowAmountsAtDepth(8, amounts[0], amounts[1])},
                     dst.mutableView(), views.data(), count, rowCoverOf(function.output));
          ASSERT_TRUE(sameStorage(dst.storage, expected, shape.pitch));
          for (size_t i = 0; i < inputs.size(); ++i) {
            ASSERT_TRUE(sameStorage(inputs[i].storage, inputsBefore[i].storage, shape.pitch));
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace quorvant::test
