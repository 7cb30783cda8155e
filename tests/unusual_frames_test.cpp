// Frames that pass the construction checks without holding what the walks
// expect: a first clip of height 0, and an extra clip of equal width and
// height whose pixel type has no whole bytes per pixel, so that its frames
// hold no luma bytes at all. The filters must not read or write outside
// those frames' rows (the sanitizer build sees any byte past the buffers).
// And frames the host cannot hold refused when they are asked for.
#include <gtest/gtest.h>

#include <string>

#include "embedded_host/pixel_type.h"
#include "embedded_host/script_error.h"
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

// Sides up to 65536 pass the host's size check, but the buffer of such a
// frame may hold more bytes than an int counts: the host refuses it rather
// than lay its planes out at wrapped-around offsets in a small buffer.
TEST(HostFrames, FramesOfMoreBytesThanAnIntHoldsAreRefused) {
  TestEnvironment env;
  const struct {
    int width, height, pixelType;
  } tooLarge[] = {
      {65536, 32768, VideoInfo::CS_YV12},  // the luma plane alone
      {65536, 22000, VideoInfo::CS_YV12},  // luma and chroma together
      {65536, 65536, embedded::kPixelTypeY8},
  };
  for (const auto& size : tooLarge) {
    const VideoInfo vi = embedded::videoInfo(size.width, size.height, 1, size.pixelType);
    try {
      env.NewVideoFrame(vi);
      ADD_FAILURE() << size.width << "x" << size.height << " was made";
    } catch (const embedded::ScriptError& error) {
      EXPECT_EQ(std::string(error.what()), "NewVideoFrame: unsupported frame size " +
                                               std::to_string(size.width) + "x" +
                                               std::to_string(size.height));
    }
  }
  EXPECT_EQ(env.NewVideoFrame(embedded::videoInfo(65536, 2, 1))->GetPitch(PLANAR_U), 32768);
}

}  // namespace
}  // namespace quorvant::test
