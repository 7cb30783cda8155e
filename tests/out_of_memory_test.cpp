// A creator that cannot obtain storage for its filter raises
// "<Class>: out of memory." through the host, before reading any argument,
// and takes no reference.
#include <gtest/gtest.h>

#include "tests/failing_nothrow_new.h"
#include "tests/plugin_test_support.h"

namespace quorvant::test {
namespace {

TEST_F(PluginTest, CreatorWithoutStorageRaisesOutOfMemoryAndHoldsNothing) {
  for (const ScriptFunction& function : kScriptFunctions) {
    const FunctionFacts& facts = *functionNamed(function.name);
    // With no CPU flags a constructed filter would fail its checks instead.
    for (int cpuFlags : {Environment::kDefaultCpuFlags, 0}) {
      SCOPED_TRACE(::testing::Message() << function.name << " CPU flags " << cpuFlags);
      env.setCpuFlags(cpuFlags);
      const std::vector<PClip> clips = patternClips(env, embedded::videoInfo(128, 4, 1),
                                                    inputCount(function), FrameSharing::writable);
      const std::vector<AVSValue> args =
          scriptArguments<AVSValue>(function, clips, testAmounts(function));
      resetRefusedNothrowRequests();
      try {
        const NothrowNewFails noStorage;
        env.call(function.name, args);
        ADD_FAILURE() << "no error";
      } catch (const embedded::ScriptError& error) {
        EXPECT_STREQ(error.what(), facts.outOfMemory);
      }
      EXPECT_EQ(refusedNothrowRequests(), 1);
      for (const PClip& clip : clips) EXPECT_EQ(clip->ReferenceCount(), 2);  // clips and args
    }
  }

  // With storage again the same call builds its filter.
  env.setCpuFlags(Environment::kDefaultCpuFlags);
  const PClip clip = patternClip(env, embedded::videoInfo(128, 4, 1), 1, FrameSharing::writable);
  EXPECT_TRUE(env.call("Sign", {clip}).AsClip());
}

}  // namespace
}  // namespace quorvant::test
