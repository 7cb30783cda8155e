// Shared pieces of the tests that load the built plugin through the embedded
// host (tests/host_support/host_test_support.h): pattern clips whose frames
// are known over their whole pitch,
// captures of frames, and script calls of the functions of the function
// table (tests/function_rows.h).
#ifndef QUORVANT_TESTS_PLUGIN_TEST_SUPPORT_H
#define QUORVANT_TESTS_PLUGIN_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "embedded_host/environment.h"
#include "embedded_host/source_clip.h"
#include "filters/function_table.h"
#include "tests/function_rows.h"
#include "tests/host_support/host_test_support.h"
#include "tests/pattern_byte.h"

namespace quorvant::test {

using embedded::Environment;
using embedded::FrameSharing;
using embedded::SourceClip;

// Loads the built plugin into a fresh embedded host for every test.
class PluginTest : public ::testing::Test {
 protected:
  void SetUp() override { env.loadPlugin(QUORVANT_PLUGIN_PATH); }
  TestEnvironment env;
};

// Writes the pattern of frame n over the whole pitch of every plane of a
// writable frame.
void fillPattern(const PVideoFrame& frame, uint32_t seed, int n);

// A source clip whose frames show the pattern over the whole pitch of every
// plane, so that the bytes between the row width and the pitch are known too.
PClip patternClip(Environment& env, const VideoInfo& vi, uint32_t seed, FrameSharing policy);

// `count` pattern clips of one description, seeds 1 to count.
std::vector<PClip> patternClips(Environment& env, const VideoInfo& vi, int count,
                                FrameSharing policy);

// A frame's three planes over their whole pitch and height.
struct FrameBytes {
  int pitch = 0;
  int height = 0;
  int pitchUV = 0;
  int heightUV = 0;
  std::vector<uint8_t> y, u, v;
};
FrameBytes captureFrame(const PVideoFrame& frame);

// What a pattern clip's frame n holds, rendered in a frame of its own (the
// host counts this as a call; do not use it while a fault is armed).
FrameBytes renderPattern(Environment& env, const VideoInfo& vi, uint32_t seed, int n);

// A new frame of this geometry as the host fills it: luma and chroma bytes.
FrameBytes filledFrame(const FrameBytes& shape, uint8_t luma, uint8_t chroma);

// Compares two captures plane by plane and reports the first differing
// byte of each plane with its position.
::testing::AssertionResult sameBytes(const FrameBytes& actual, const FrameBytes& expected);

// The clip value that a call of the function over `clips` (the first clip,
// then the extra clips) with the tests' amounts answers, as a handle.
PClip callFunction(Environment& env, const ScriptFunction& function,
                   const std::vector<PClip>& clips);

}  // namespace quorvant::test

#endif  // QUORVANT_TESTS_PLUGIN_TEST_SUPPORT_H
