// The C entry beyond the conformance suite's cases: every environment that
// loads the library gets the functions, and the functions of one work on
// its own clips.
#include <gtest/gtest.h>

#include "tests/c_host/c_entry_support.h"

namespace quorvant::test::c_host {
namespace {

TEST_F(CEntryTest, EveryEnvironmentThatLoadsTheLibraryRegistersTheFunctions) {
  Host other;
  EXPECT_EQ(other.loadPlugin(QUORVANT_PLUGIN_PATH), description);
  ASSERT_EQ(other.registrations().size(), host.registrations().size());
  for (size_t i = 0; i < host.registrations().size(); ++i) {
    EXPECT_EQ(other.registrations()[i].name, host.registrations()[i].name);
  }
  for (Host* each : {&host, &other}) {
    const ClipValue source = each->sourceClip(videoInfo(128, 2, 1), 3, FrameSharing::writable);
    const CallResult result = each->call("Sign", {source});
    ASSERT_TRUE(result.clip) << result.error;
    const FrameResult frame = each->getFrame(result.clip, 0);
    ASSERT_TRUE(frame.ok) << frame.error;
    EXPECT_EQ(frame.bytes.y.at(127, 1), sourceByte(3, AVS_PLANAR_Y, 0, 127, 1) ^ 0x80);
  }
  const HostCounts counts = other.counts();
  EXPECT_EQ(counts.clips + counts.frames + counts.deadEnvironmentUses, 0);
}

}  // namespace
}  // namespace quorvant::test::c_host
