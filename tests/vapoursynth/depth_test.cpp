// The VapourSynth entry at every depth: the conformance suite's formulas at
// B bits over integer GRAY and YUV clips of 8 to 16 bits (9 and 12 among
// them), every listed plane computed and the others passed on, samples
// above 2^B - 1, worked values at 10 and 16 bits, and other clips of
// another depth refused. (Amounts modulo 2^B: frame_values_test.cpp; first
// clips refused: errors_test.cpp.)
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "conformance/case_list.h"
#include "tests/pattern_byte.h"
#include "tests/vapoursynth/vapoursynth_test_support.h"

namespace quorvant::test {
namespace {

class VapourSynthDepthTest : public VapourSynthTest {
 protected:
  // A clip of the layout whose samples are well mixed (seed `id`) within
  // 0 to 2^bits - 1, or over every two-byte value.
  Node source(const SampleLayout& layout, int width, int height, int id, SampleRange range) {
    const int highMask =
        range == SampleRange::anyTwoBytes || layout.bits <= 8 ? 0xFF : (1 << (layout.bits - 8)) - 1;
    const bool twoBytes = bytesPerSampleAt(layout.bits) == 2;
    return clipOf(videoFormat(layout), width, height, 1,
                  [id, highMask, twoBytes](int n, int p, int x, int y) -> uint8_t {
                    const uint8_t byte = patternByte(uint32_t(id) ^ (uint32_t(p) << 8), n, x, y);
                    return twoBytes && x % 2 ? uint8_t(byte & highMask) : byte;
                  });
  }

  // A clip of the layout whose every sample is `value`.
  Node constant(const SampleLayout& layout, int value) {
    const bool twoBytes = bytesPerSampleAt(layout.bits) == 2;
    return clipOf(videoFormat(layout), 9, 5, 1, [value, twoBytes](int, int, int x, int) {
      return uint8_t(twoBytes && x % 2 ? value >> 8 : value);
    });
  }

  // Frame 0 of `function` over `clips` with these planes listed (none: the
  // argument left out, luma alone): listed planes by the formula at the
  // layout's depth, the others the first clip's own.
  void checkFrame(const FunctionFacts& function, const SampleLayout& layout,
                  const std::vector<VSNode*>& clips, const int* integers,
                  const std::vector<int64_t>& planes) {
    Arguments arguments = scriptArguments(function, clips, integers);
    if (!planes.empty()) arguments.integers("planes", planes);
    Node output = call(function.name, arguments);
    ASSERT_TRUE(output);
    Frame result = frame(0, output.get());
    std::vector<Frame> inputs;
    for (VSNode* clip : clips) inputs.push_back(frame(0, clip));
    for (int p = 0; p < (layout.greyscale ? 1 : 3); ++p) {
      SCOPED_TRACE(::testing::Message() << "plane " << p);
      const bool listed = planes.empty() ? p == 0 : std::count(planes.begin(), planes.end(), p);
      const PlaneBytes actual = plane(result.get(), p);
      if (!listed) {
        EXPECT_EQ(actual.address, plane(inputs[0].get(), p).address);
        continue;
      }
      std::vector<PlaneBytes> in;
      for (const Frame& input : inputs) in.push_back(plane(input.get(), p));
      EXPECT_EQ(actual.rows, expectedPlane(function, integers, in, layout.bits));
      EXPECT_EQ(actual.padding, std::vector<uint8_t>(actual.padding.size(), kUnwrittenByte))
          << "written past a row's width";
    }
  }
};

std::vector<int64_t> everyPlane(const SampleLayout& layout) {
  return layout.greyscale ? std::vector<int64_t>{0} : std::vector<int64_t>{0, 1, 2};
}

TEST_F(VapourSynthDepthTest, OutputsFollowTheFormulasAtEveryDepthAndLayout) {
  for (int c = 0; c < kVapourSynthDepthFormatCount; ++c) {
    const DepthFormatCase& formatCase = kVapourSynthDepthFormats[c];
    const SampleLayout* layout = vapourSynthLayoutNamed(formatCase.format);
    ASSERT_NE(layout, nullptr) << formatCase.format;
    for (const FunctionFacts& function : kFunctions) {
      Integers integers[kMaxDepthIntegerCases];
      const int integerCount = depthIntegerCasesFor(function, layout->bits, integers);
      // Every geometry with the first integers (and luma alone on one);
      // every integer case on the last.
      for (int g = 0; g < kDepthGeometryCount; ++g) {
        const Geometry& geometry = kDepthGeometries[g];
        std::vector<Node> sources;
        std::vector<VSNode*> clips;
        for (int i = 0; i < function.clipCount; ++i) {
          sources.push_back(
              source(*layout, geometry.width, geometry.height, i + 1, formatCase.range));
          clips.push_back(sources.back().get());
        }
        const bool last = g + 1 == kDepthGeometryCount;
        for (int i = 0; i < (last ? integerCount : 1); ++i) {
          SCOPED_TRACE(
              ::testing::Message()
              << function.name << " " << layout->name
              << (formatCase.range == SampleRange::anyTwoBytes ? " (samples above M) " : " ")
              << geometry.width << "x" << geometry.height << " integers " << integers[i].values[0]
              << ", " << integers[i].values[1]);
          checkFrame(function, *layout, clips, integers[i].values, everyPlane(*layout));
          if (i == 0) checkFrame(function, *layout, clips, integers[i].values, {});
        }
      }
    }
  }
}

// Clips whose every sample is one value give one known sample everywhere,
// at 10 bits in 4:2:2 and at 16 bits in GRAY.
TEST_F(VapourSynthDepthTest, WorkedValuesAtTenAndSixteenBits) {
  for (int v = 0; v < kDepthWorkedValueCount; ++v) {
    const DepthWorkedValue& worked = kDepthWorkedValues[v];
    const FunctionFacts& function = *functionNamed(worked.function);
    const SampleLayout& layout =
        *vapourSynthLayoutNamed(worked.bits == 10 ? "YUV422P10" : "GRAY16");
    SCOPED_TRACE(::testing::Message() << (worked.outer ? worked.outer : "") << " "
                                      << worked.function << " worked value " << v);
    std::vector<Node> sources;
    std::vector<VSNode*> clips;
    for (int i = 0; i < function.clipCount; ++i) {
      sources.push_back(constant(layout, worked.clips[i]));
      clips.push_back(sources.back().get());
    }
    Node output = call(function.name, scriptArguments(function, clips, worked.integers.values)
                                          .integers("planes", everyPlane(layout)));
    if (worked.outer) {
      output = call(worked.outer,
                    Arguments().clip("clip", output.get()).integers("planes", everyPlane(layout)));
    }
    Frame result = frame(0, output.get());
    for (int p = 0; p < (layout.greyscale ? 1 : 3); ++p) {
      const PlaneBytes bytes = plane(result.get(), p);
      for (size_t i = 0; i < bytes.rows.size() / 2; ++i) {
        ASSERT_EQ(bytes.sample(i), worked.output) << "plane " << p << " sample " << i;
      }
    }
  }
}

// Other clips must have the first clip's format, its depth included.
TEST_F(VapourSynthDepthTest, RefusesOtherClipsOfAnotherDepth) {
  const std::vector<std::pair<const char*, const char*>> pairs = {
      {"YUV422P10", "YUV420P8"}, {"YUV420P9", "YUV420P16"}, {"GRAY16", "GRAY10"},
      {"GRAY8", "GRAY16"},       {"YUV420P16", "YUV420P9"},
  };
  for (const auto& [firstName, otherName] : pairs) {
    SCOPED_TRACE(::testing::Message() << firstName << " with " << otherName);
    const SampleLayout& firstLayout = *vapourSynthLayoutNamed(firstName);
    Node first = source(firstLayout, 16, 8, 1, SampleRange::withinDepth);
    Node other = describedClip(
        VSVideoInfo{videoFormat(*vapourSynthLayoutNamed(otherName)), 24, 1, 16, 8, 1});
    for (const FunctionFacts& function : kFunctions) {
      for (int position = 1; position < function.clipCount; ++position) {
        std::vector<VSNode*> clips(size_t(function.clipCount), first.get());
        clips[size_t(position)] = other.get();
        EXPECT_EQ(
            callError(function.name, scriptArguments(function, clips, firstIntegers(function))),
            std::string(function.name) + ": all clips must have the same format and dimensions");
      }
    }
  }
}

}  // namespace
}  // namespace quorvant::test
