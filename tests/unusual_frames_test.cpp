// Frames that pass the construction checks without holding what the walks
// expect: a first clip of height 0, and an extra clip of equal width and
// height whose pixel type has no whole bytes per pixel, so that its frames
// hold no luma bytes at all. The filters must not read or write outside
// those frames' rows (the sanitizer build sees any byte past the buffers).
#include <gtest/gtest.h>

#include "tests/plugin_test_support.h"

namespace quorvant::test {
namespace {

constexpr uint8_t kLumaSentinel = 0x5A;
constexpr uint8_t kChromaSentinel = 0xA5;

TEST_F(PluginTest, FirstClipOfHeightZeroGivesAnEmptyFrame) {
  for (const ScriptFunction& function : kScriptFunctions) {
    for (FrameSharing policy : {FrameSharing::writable, FrameSharing::shared}) {
      SCOPED_TRACE(::testing::Message()
                   << function.name
                   << (policy == FrameSharing::writable ? " writable" : " shared"));
      std::vector<PClip> clips;
      for (int i = 0; i < inputCount(function); ++i) {
        clips.push_back(patternClip(env, embedded::videoInfo(128, 0, 2), 1, policy));
      }
      const PVideoFrame output = callFunction(env, function, clips)->GetFrame(0, &env);
      EXPECT_EQ(output->GetHeight(PLANAR_Y), 0);
    }
  }
  EXPECT_EQ(env.poolStats().framesInUse, 0u);
}

TEST_F(PluginTest, ExtraClipWithoutLumaBytesIsNeverReadAndNothingIsComputed) {
  constexpr int kWidth = 144;
  constexpr int kHeight = 4;
  constexpr int kNoWholeBytes = 0;  // passes the checks: only width and height are compared
  env.setFrameFill(embedded::FrameFill{kLumaSentinel, kChromaSentinel});
  const VideoInfo yv12 = embedded::videoInfo(kWidth, kHeight, 2);
  const VideoInfo empty = embedded::videoInfo(kWidth, kHeight, 2, kNoWholeBytes);
  for (const ScriptFunction& function : kScriptFunctions) {
    if (inputCount(function) < 2) continue;
    for (FrameSharing policy : {FrameSharing::writable, FrameSharing::shared}) {
      SCOPED_TRACE(::testing::Message()
                   << function.name
                   << (policy == FrameSharing::writable ? " writable" : " shared"));
      std::vector<PClip> clips = {patternClip(env, yv12, 1, policy)};
      while (int(clips.size()) < inputCount(function)) {
        clips.push_back(patternClip(env, empty, 2, policy));
      }
      const FrameBytes output = captureFrame(callFunction(env, function, clips)->GetFrame(0, &env));
      const FrameBytes source = renderPattern(env, yv12, 1, 0);
      const bool inPlace =
          function.output == OutputFrame::inPlace && policy == FrameSharing::writable;
      EXPECT_TRUE(sameBytes(
          output, inPlace ? source : filledFrame(source, kLumaSentinel, kChromaSentinel)));
    }
  }
}

}  // namespace
}  // namespace quorvant::test
