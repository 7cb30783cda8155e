// The C entry in a host from before frame properties, which does not export
// avs_new_video_frame_p_a: the library loads and every function computes as
// in a newer host; a new frame comes from avs_new_video_frame_a without
// properties, a frame written in place keeps its own.
#include <gtest/gtest.h>

#include "tests/c_host/c_entry_support.h"

namespace quorvant::test::c_host {
namespace {

TEST_F(CEntryTest, AnOlderHostGetsEveryFunctionAtEveryDepth) {
  ASSERT_FALSE(host.offersPropertyFrames());
  ASSERT_EQ(host.registrationCount(), kFunctionCount);
  const Geometry g = {130, 3, 144};
  for (const char* name : {"YV12", "YUV420P10", "Y16", "YUVA444P16"}) {
    for (const FunctionFacts& f : kFunctions) {
      for (FrameSharing policy : {FrameSharing::writable, FrameSharing::shared}) {
        checkDepthOutput(host, f, *pixelFormatNamed(name), g, SampleRange::withinDepth, policy,
                         {{300, -7}});
      }
    }
  }
}

}  // namespace
}  // namespace quorvant::test::c_host
