// The frames the VapourSynth entry makes: the listed planes computed byte
// by byte over exactly each plane's width, the other planes the first
// clip's own (the same addresses), amounts taken modulo 2^B, and the
// output clip's description, requests and dependencies.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "tests/vapoursynth/vapoursynth_test_support.h"

namespace quorvant::test {
namespace {

// Width and height of every clip built for one case.
struct Geometry {
  int width;
  int height;
};

// Odd widths and heights: a 1x1 frame has no chroma rows or columns at all
// in 4:2:0; 131 passes every kernel's whole-register steps.
const Geometry kGeometries[] = {{1, 1}, {7, 5}, {33, 3}, {131, 9}};

// One format with the planes lists tried on it. An empty list leaves the planes argument out,
// which checkFrame treats as plane 0 alone.
struct FormatCase {
  const char* name;
  VSVideoFormat format;
  std::vector<std::vector<int64_t>> planeChoices;  // empty: argument omitted
};

// GRAY8 has only plane 0 to list. The YUV420P8 lists include an out-of-order {2, 0, 1} and chroma
// alone ({1}, {1, 2}), so some planes stay unlisted and their pass-through is checked too.
const FormatCase kFormats[] = {
    {"GRAY8", gray8(), {{}, {0}}},
    {"YUV420P8", yuv420p8(), {{}, {0}, {1, 2}, {2, 0, 1}, {1}}},
};

// Fixture run once per entry of kFunctions. Each test compares a filter's frame with the shared
// formulas from the support code.
class VapourSynthFunctionTest : public VapourSynthTest,
                                public ::testing::WithParamInterface<FunctionFacts> {
 protected:
  // Checks frame n of `function` over `clips` with these planes listed.
  void checkFrame(const FunctionFacts& function, const std::vector<VSNode*>& clips,
                  const std::vector<int64_t>& planes, int n) {
    // The same first integer case goes to both the call and expectedPlane, so the expected rows
    // use exactly the amounts the filter was given.
    const int* integers = firstIntegers(function);
    Arguments arguments = scriptArguments(function, clips, integers);
    if (!planes.empty()) arguments.integers("planes", planes);
    Node output = call(function.name, arguments);
    ASSERT_TRUE(output);
    std::vector<Frame> inputs;
    // Input frames are fetched at the same n as the output and held in `inputs` through every
    // check below.
    for (VSNode* clip : clips) inputs.push_back(frame(n, clip));
    Frame result = frame(n, output.get());
    ASSERT_TRUE(result);
    // The plane count comes from the output frame's own format: 1 for GRAY8, 3 for YUV420P8.
    const int planeCount = host.api()->getVideoFrameFormat(result.get())->numPlanes;
    for (int p = 0; p < planeCount; ++p) {
      SCOPED_TRACE(::testing::Message() << "plane " << p);
      // With no list, only plane 0 counts as listed. With {1} on YUV420P8, planes 0 and 2 are
      // unlisted and must be the first clip's own planes at the same addresses.
      const bool listed = planes.empty() ? p == 0 : std::count(planes.begin(), planes.end(), p);
      const PlaneBytes actual = plane(result.get(), p);
      const PlaneBytes first = plane(inputs[0].get(), p);
      if (!listed) {
        EXPECT_EQ(actual.address, first.address) << "not the first clip's own plane";
        continue;
      }
      std::vector<PlaneBytes> inputPlanes;
      for (const Frame& input : inputs) inputPlanes.push_back(plane(input.get(), p));
      // Each listed plane's rows must equal the formula over that plane of every input, in clip
      // order.
      EXPECT_EQ(actual.rows, expectedPlane(function, integers, inputPlanes));
      // Bytes past each row's width must still hold kUnwrittenByte, so the kernels may not write
      // into a row's padding.
      EXPECT_EQ(actual.padding, std::vector<uint8_t>(actual.padding.size(), kUnwrittenByte))
          << "written past a row's width";
      // A plane with no rows, such as the chroma of a 1x1 4:2:0 frame, has nothing to compare.
      // Otherwise a computed plane must be a new buffer, not the first clip's.
      if (!actual.rows.empty()) {
        EXPECT_NE(actual.address, first.address);
      }
    }
  }
};

// Every format, every geometry and every planes choice, for each function in turn.
TEST_P(VapourSynthFunctionTest, ComputesTheListedPlanesAndPassesTheOthersOn) {
  const FunctionFacts& function = GetParam();
  for (const FormatCase& format : kFormats) {
    for (const Geometry& g : kGeometries) {
      // Each clip with a stride of its own.
      std::vector<Node> clips;
      std::vector<VSNode*> handles;
      for (int i = 0; i < function.clipCount; ++i) {
        // Three frames, seed i + 1. The last argument, 32 * i, gives clip i a stride of its own,
        // so a kernel that used one clip's stride to step through another clip's rows would read
        // the wrong bytes.
        clips.push_back(patternClip(format.format, g.width, g.height, 3, uint32_t(i + 1), 32 * i));
        handles.push_back(clips.back().get());
      }
      for (const std::vector<int64_t>& planes : format.planeChoices) {
        SCOPED_TRACE(::testing::Message() << format.name << " " << g.width << "x" << g.height
                                          << " planes " << ::testing::PrintToString(planes));
        // Frame 2, the last of three, so the check does not rely on frame 0.
        checkFrame(function, handles, planes, 2);
      }
    }
  }
}

// The same node is passed for every clip argument of the function.
TEST_P(VapourSynthFunctionTest, OneClipForEveryArgumentIsFetchedOnce) {
  const FunctionFacts& function = GetParam();
  Node clip = patternClip(yuv420p8(), 37, 7, 4, 5);
  const std::vector<VSNode*> clips(size_t(function.clipCount), clip.get());
  checkFrame(function, clips, {0, 1, 2}, 3);

  // However many arguments name the one node, the filter declares a single dependency, and frame 1
  // asks the host for that node's frame once.
  Node output = call(function, clips);
  EXPECT_EQ(host.filterFacts(output.get()).dependencies.size(), 1u);
  host.recordRequests(true);
  frame(1, output.get());
  const std::vector<FrameRequest> requests = host.takeRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].input, clip.get());
  EXPECT_EQ(requests[0].inputFrame, 1);
}

// Inputs get lengths 6, 7, 8 and so on, so the output length of 6 can only come from the first
// clip.
TEST_P(VapourSynthFunctionTest, TheOutputClipIsTheFirstClipsAndItsFramesAreMadeInParallel) {
  const FunctionFacts& function = GetParam();
  std::vector<Node> clips;
  std::vector<VSNode*> handles;
  for (int i = 0; i < function.clipCount; ++i) {
    // Clip i is 6 + i frames long.
    clips.push_back(patternClip(yuv420p8(), 20, 11, 6 + i, uint32_t(i + 1)));  // longer ones after
    handles.push_back(clips.back().get());
  }
  Node output = call(function, handles);
  const FilterFacts facts = host.filterFacts(output.get());
  const VSVideoInfo& first = *host.api()->getVideoInfo(handles[0]);
  EXPECT_EQ(facts.name, function.name);
  EXPECT_EQ(facts.filterMode, fmParallel);
  EXPECT_EQ(facts.videoInfo.width, 20);
  EXPECT_EQ(facts.videoInfo.height, 11);
  EXPECT_EQ(facts.videoInfo.numFrames, 6);
  EXPECT_EQ(facts.videoInfo.fpsNum, first.fpsNum);
  EXPECT_EQ(facts.videoInfo.fpsDen, first.fpsDen);
  EXPECT_EQ(facts.videoInfo.format.colorFamily, cfYUV);
  EXPECT_EQ(facts.videoInfo.format.subSamplingW, 1);
  ASSERT_EQ(facts.dependencies.size(), size_t(function.clipCount));
  for (int i = 0; i < function.clipCount; ++i) {
    EXPECT_EQ(facts.dependencies[size_t(i)].source, handles[size_t(i)]);
    // Every input is at least as long as the first clip, so each one is read at frame n and
    // declared strictly spatial.
    EXPECT_EQ(facts.dependencies[size_t(i)].requestPattern, rpStrictSpatial);
  }

  // Frame n of each input for output frame n: strictly spatial.
  host.recordRequests(true);
  frame(4, output.get());
  const std::vector<FrameRequest> requests = host.takeRequests();
  ASSERT_EQ(requests.size(), size_t(function.clipCount));
  for (size_t i = 0; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].input, handles[i]);
    EXPECT_EQ(requests[i].inputFrame, 4);
  }
}

// An input shorter than the first clip serves its last frame for the rest,
// and is not declared strictly spatial.
TEST_F(VapourSynthTest, AShorterInputServesItsLastFrame) {
  // SimpleAverage takes no integers, so nullptr is passed to expectedPlane below.
  const FunctionFacts& function = *functionNamed("SimpleAverage");
  Node a = patternClip(yuv420p8(), 15, 3, 5, 1);
  // b has frames 0 and 1 only, while a has five.
  Node b = patternClip(yuv420p8(), 15, 3, 2, 2);
  Node output = call("SimpleAverage", Arguments().clip("clipa", a.get()).clip("clipb", b.get()));
  const FilterFacts facts = host.filterFacts(output.get());
  EXPECT_EQ(facts.videoInfo.numFrames, 5);
  ASSERT_EQ(facts.dependencies.size(), 2u);
  EXPECT_EQ(facts.dependencies[0].requestPattern, rpStrictSpatial);
  // b is not read at frame n for every n, so it is declared general rather than strictly spatial.
  EXPECT_EQ(facts.dependencies[1].requestPattern, rpGeneral);

  host.recordRequests(true);
  Frame result = frame(4, output.get());
  const std::vector<FrameRequest> requests = host.takeRequests();
  ASSERT_EQ(requests.size(), 2u);
  // Output frame 4 requests b's frame 1, its last, since 4 is beyond b's end.
  EXPECT_EQ(requests[1].inputFrame, 1);
  Frame a4 = frame(4, a.get());
  Frame b1 = frame(1, b.get());
  // Plane 0 must be the average of a's frame 4 and b's frame 1.
  EXPECT_EQ(plane(result.get(), 0).rows,
            expectedPlane(function, nullptr, {plane(a4.get(), 0), plane(b1.get(), 0)}));
}

INSTANTIATE_TEST_SUITE_P(Functions, VapourSynthFunctionTest, ::testing::ValuesIn(kFunctions),
                         functionName);

// Amounts are 64-bit integers taken modulo 2^B at B bits per sample: their
// low B bits (at 8 bits, modulo 256).
TEST_F(VapourSynthTest, AmountsAreTakenModuloTwoToTheDepth) {
  // The extremes test the reduction at both ends. kMin's low bits are all zero, and kMax's are all
  // ones: 255, 511 and 65535.
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  struct Case {
    const char* layout;
    int64_t first;
    int64_t second;
    int lowFirst;  // the low B bits
    int lowSecond;
  };
  // Worked cases: 300 mod 256 = 44 and -20 gives 256 - 20 = 236. At 16 bits, 70000 - 65536 = 4464.
  // At 9 bits, -300 gives 512 - 300 = 212. 4294967306 is 2^32 + 10, so its low bits are 10.
  const Case cases[] = {
      {"YUV420P8", -1, -1, 255, 255},          {"YUV420P8", 256, 0, 0, 0},
      {"YUV420P8", 300, -20, 44, 236},         {"YUV420P8", -200, 4294967306, 56, 10},
      {"YUV420P8", -4294967296, 257, 0, 1},    {"YUV420P8", kMin, kMax, 0, 255},
      {"GRAY16", -1, 65536, 65535, 0},         {"GRAY16", 256, 70000, 256, 4464},
      {"GRAY16", -4294967296, 65537, 0, 1},    {"GRAY16", kMin, kMax, 0, 65535},
      {"YUV420P9", -1, 512, 511, 0},           {"YUV420P9", 300, -300, 300, 212},
      {"YUV420P9", 4294967306, kMax, 10, 511},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.layout << ": " << c.first << ", " << c.second);
    const SampleLayout& layout = *vapourSynthLayoutNamed(c.layout);
    // Three one-frame 67x5 clips with seeds 1, 2 and 3. Only plane 0 is compared.
    Node s = patternClip(videoFormat(layout), 67, 5, 1, 1);
    Node u = patternClip(videoFormat(layout), 67, 5, 1, 2);
    Node l = patternClip(videoFormat(layout), 67, 5, 1, 3);
    Frame sf = frame(0, s.get()), uf = frame(0, u.get()), lf = frame(0, l.get());
    const PlaneBytes sp = plane(sf.get(), 0), up = plane(uf.get(), 0), lp = plane(lf.get(), 0);
    // Both filters read the same s and u clips. Clamp alone also takes the second amount, as its
    // lower margin.
    Node shifted =
        call("ShiftedMinimum",
             Arguments().clip("clip", s.get()).integer("shift", c.first).clip("limit", u.get()));
    Node clamped = call("Clamp", Arguments()
                                     .clip("clip", s.get())
                                     .clip("upper", u.get())
                                     .clip("lower", l.get())
                                     .integer("upper_margin", c.first)
                                     .integer("lower_margin", c.second));
    Frame shiftedFrame = frame(0, shifted.get()), clampedFrame = frame(0, clamped.get());
    const PlaneBytes shiftedPlane = plane(shiftedFrame.get(), 0);
    const PlaneBytes clampedPlane = plane(clampedFrame.get(), 0);
    // The sample count is the plane's bytes divided by the bytes per sample, across all rows: 67
    // per row at GRAY16.
    for (size_t i = 0; i < sp.rows.size() / size_t(sp.sampleBytes); ++i) {
      // The formulas are given the already reduced amounts, so equality shows the filter reduced
      // the raw 64-bit amount to the same low B bits.
      ASSERT_EQ(shiftedPlane.sample(i),
                formula::shiftedMinimumAt(layout.bits, sp.sample(i), c.lowFirst, up.sample(i)));
      ASSERT_EQ(clampedPlane.sample(i), formula::clampAt(layout.bits, sp.sample(i), up.sample(i),
                                                         c.lowFirst, lp.sample(i), c.lowSecond));
    }
  }
}

}  // namespace
}  // namespace quorvant::test
