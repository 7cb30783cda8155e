// A C creator that cannot obtain storage for its filter answers the error
// value "<Class>: out of memory." before reading any argument and keeps no
// reference.
#include <gtest/gtest.h>

#include "tests/c_host/c_entry_support.h"
#include "tests/failing_nothrow_new.h"

namespace quorvant::test::c_host {
namespace {

TEST_F(CEntryTest, CreatorWithoutStorageAnswersOutOfMemoryAndKeepsNothing) {
  for (const FunctionFacts& function : kFunctions) {
    // With no CPU flags a filter with storage would fail its checks instead.
    for (int cpuFlags : {kAllCpuFlags, 0}) {
      SCOPED_TRACE(::testing::Message() << function.name << " CPU flags " << cpuFlags);
      host.setCpuFlags(cpuFlags);
      const std::vector<ClipValue> clips =
          sourceClips(host, videoInfo(128, 4, 1), function.clipCount, FrameSharing::writable);
      resetRefusedNothrowRequests();
      const CallResult result = [&] {
        const NothrowNewFails noStorage;
        return call(host, function.name, argumentsFor(function, clips));
      }();
      EXPECT_FALSE(result.clip);
      EXPECT_STREQ(result.error, function.outOfMemory);
      EXPECT_EQ(refusedNothrowRequests(), 1);
      for (const ClipValue& clip : clips) EXPECT_EQ(clip.references(), 1);
      EXPECT_EQ(host.counts().handles, 0);
    }
  }
  host.setCpuFlags(kAllCpuFlags);
  const ClipValue clip = host.sourceClip(videoInfo(128, 4, 1), pattern8(1, LumaPattern::hashed),
                                         FrameSharing::writable);
  EXPECT_TRUE(call(host, "Sign", {clip}).clip);
}

}  // namespace
}  // namespace quorvant::test::c_host
