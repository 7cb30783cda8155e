// The conformance suite's cases at every depth and layout (conformance/
// case_list.h, over its own formulas) through the C entry: every byte of
// every plane of the output frame (the first clip's written in place, or a
// new one with the first clip's chroma and alpha), the first clip's frame
// properties on every output frame, script integers around the corners of
// modulo 2^B, samples above the depth's maximum, and worked values at 10
// and 16 bits.
#include <gtest/gtest.h>

#include "tests/c_host/c_entry_support.h"

namespace quorvant::test::c_host {
namespace {

constexpr int kFrameNumber = 5;
const Geometry kEveryDayGeometry = {130, 3, 144};

TEST_F(CEntryTest, EveryFunctionComputesEveryDepthAndLayoutIntoTheRightFrame) {
  for (int c = 0; c < kCEntryDepthFormatCount; ++c) {
    const DepthFormatCase& formatCase = kCEntryDepthFormats[c];
    const PixelFormat* format = pixelFormatNamed(formatCase.format);
    ASSERT_NE(format, nullptr) << formatCase.format;
    for (const FunctionFacts& f : kFunctions) {
      Integers integers[kMaxDepthIntegerCases];
      const int integerCount = depthIntegerCasesFor(f, format->bits, integers);
      for (FrameSharing policy : {FrameSharing::writable, FrameSharing::shared}) {
        // Every geometry with the first integers; every integer case on one.
        for (int g = 0; g < kDepthGeometryCount; ++g) {
          checkDepthOutput(host, f, *format, kDepthGeometries[g], formatCase.range, policy,
                           integers[0]);
        }
        for (int i = 1; i < integerCount; ++i) {
          checkDepthOutput(host, f, *format, kEveryDayGeometry, formatCase.range, policy,
                           integers[i]);
        }
      }
      host.dropKeptFrames();
    }
  }
}

// Clips whose every luma sample is one value give one known sample
// everywhere, at 10 bits in 4:2:0 and at 16 bits in Y alone.
TEST_F(CEntryTest, WorkedValuesAtTenAndSixteenBits) {
  const Geometry& g = kEveryDayGeometry;
  for (int v = 0; v < kDepthWorkedValueCount; ++v) {
    const DepthWorkedValue& value = kDepthWorkedValues[v];
    const FunctionFacts* f = functionNamed(value.function);
    ASSERT_NE(f, nullptr) << value.function;
    const PixelFormat& format = *pixelFormatNamed(value.bits == 10 ? "YUV420P10" : "Y16");
    host.setNewFramePitch(g.pitch * 2);
    for (FrameSharing policy : {FrameSharing::writable, FrameSharing::shared}) {
      SCOPED_TRACE(::testing::Message()
                   << (value.outer ? value.outer : "") << " " << value.function << " worked value "
                   << v << " at " << value.bits << " bits, "
                   << (policy == FrameSharing::writable ? "writable" : "shared"));
      std::vector<ClipValue> clips;
      for (int i = 0; i < f->clipCount; ++i) {
        clips.push_back(constantDepthClip(host, format, g, i + 1, value.clips[i], policy));
      }
      CallResult result = call(host, f->name, argumentsFor(*f, clips, value.integers));
      ASSERT_TRUE(result.clip) << result.error;
      if (value.outer) result = call(host, value.outer, {result.clip});
      ASSERT_TRUE(result.clip) << result.error;
      const CapturedFrame out = captureFrame(host, result.clip, kFrameNumber);
      ASSERT_TRUE(out.ok) << out.error;
      for (int y = 0; y < g.height; ++y) {
        for (int x = 0; x < g.width; ++x) {
          ASSERT_EQ(sampleAt(out.bytes.y, value.bits, x, y), value.output)
              << "row " << y << " column " << x;
        }
      }
    }
  }
}

}  // namespace
}  // namespace quorvant::test::c_host
