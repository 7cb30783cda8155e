// The library through the C plugin interface, as AviSynth+ on Linux uses
// it, driven by our own C-interface host: the entry and its registrations,
// the bytes every function writes (guarded frames, writable and shared
// sources, odd widths), the messages and the order of the checks, the
// references after a failure at every fallible host call, destruction, and
// the answers to the host's thread queries.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/c_host/c_function_cases.h"
#include "tests/c_host/c_test_host.h"

namespace quorvant::test::c_host {
namespace {

const char* policyName(FramePolicy policy) {
  return policy == FramePolicy::writable ? "writable" : "shared";
}

TEST_F(CEntryTest, TheHostUsesTheCEntryWhichRegistersTheSixFunctions) {
  EXPECT_EQ(host.entryName(), "avisynth_c_plugin_init");
  EXPECT_EQ(description, "Quorvant: functions to speed up Ormuth's Pendrask");
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"SimpleAverage", "cc"},   {"Clamp", "cccii"}, {"ShiftedMinimum", "cic"},
      {"SubtractAndSign", "cc"}, {"Sign", "c"},      {"Unsign", "c"}};
  ASSERT_EQ(host.registrations().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(host.registrations()[i].name, expected[i].first);
    EXPECT_EQ(host.registrations()[i].parameters, expected[i].second);
    EXPECT_NE(host.registrations()[i].userData, nullptr);
  }
}

// A second environment loading the same library gets the same functions.
TEST_F(CEntryTest, EveryEnvironmentThatLoadsTheLibraryRegistersTheFunctions) {
  Host other;
  EXPECT_EQ(other.loadPlugin(QUORVANT_PLUGIN_PATH), description);
  EXPECT_EQ(other.registrations().size(), 6u);
  const ClipValue source = other.sourceClip(videoInfo(128, 2, 1), 3, FramePolicy::writable);
  EXPECT_TRUE(other.getFrame(other.call("Sign", {source}).clip, 0).ok);
}

class EachFunction : public CEntryTest, public ::testing::WithParamInterface<FunctionCase> {};

// The filter record: the first clip stored and its description taken over,
// parity and audio forwarded to it, multi-instance, the contract kept.
TEST_P(EachFunction, FilterRecordTakesTheFirstClipAndAnswersTheThreadQueries) {
  const FunctionCase& function = GetParam();
  const std::vector<ClipValue> clips =
      sourceClips(host, videoInfo(136, 6, 9), function.clipCount, FramePolicy::shared);
  const CallResult result = host.call(function.name, function.arguments(clips));
  ASSERT_TRUE(result.clip) << result.error;
  const AVS_FilterInfo* fi = result.clip.filterInfo();
  ASSERT_NE(fi, nullptr);
  EXPECT_NE(fi->child, nullptr);
  EXPECT_EQ(fi->vi.width, 136);
  EXPECT_EQ(fi->vi.height, 6);
  EXPECT_EQ(fi->vi.num_frames, 9);
  EXPECT_EQ(fi->get_parity, nullptr);
  EXPECT_EQ(fi->get_audio, nullptr);
  EXPECT_EQ(host.lastMtMode(), AVS_MT_MULTI_INSTANCE);
  EXPECT_EQ(host.lastContractAnswer(), 0);
  EXPECT_EQ(host.sendCacheHint(result.clip, AVS_CACHE_GET_MT_THREADS, 4), 0);
  // The filter's clip value is the only reference beyond the stored child's.
  EXPECT_EQ(result.clip.references(), 1);
  EXPECT_EQ(clips[0].references(), 2);
  for (size_t i = 1; i < clips.size(); ++i) EXPECT_EQ(clips[i].references(), 2);
}

struct Geometry {
  int width;
  int height;
};

// Widths whose rows end on and off the 16-byte grid (130 and 131: aligned
// width 144 within a 192-byte pitch), odd chroma widths, one to five rows.
const Geometry kGeometries[] = {{128, 1}, {130, 2}, {131, 5}, {136, 3}, {720, 4}};

TEST_P(EachFunction, WritesItsBytesIntoTheRightFrameAndNothingElse) {
  const FunctionCase& function = GetParam();
  for (FramePolicy policy : {FramePolicy::writable, FramePolicy::shared}) {
    for (const Geometry& geometry : kGeometries) {
      SCOPED_TRACE(::testing::Message() << policyName(policy) << " sources, " << geometry.width
                                        << "x" << geometry.height);
      const std::vector<ClipValue> clips = sourceClips(
          host, videoInfo(geometry.width, geometry.height, 2), function.clipCount, policy);
      const CallResult result = host.call(function.name, function.arguments(clips));
      ASSERT_TRUE(result.clip) << result.error;
      for (int n : {0, 1}) {
        std::vector<FrameBytes> inputs;
        for (const ClipValue& clip : clips) inputs.push_back(host.getFrame(clip, n).bytes);
        const FrameResult output = host.getFrame(result.clip, n);
        ASSERT_TRUE(output.ok) << output.error;
        // Writable first-clip frames are written in place by the in-place
        // functions; everything else goes into a new frame.
        const bool inPlace = function.inPlace && policy == FramePolicy::writable;
        EXPECT_TRUE(sameBytes(output.bytes, expectedOutput(function, inputs, inPlace)));
      }
    }
  }
}

// The same clip as every operand: shared, its frame is held twice by the
// call and is never written in place.
TEST_P(EachFunction, OneSharedClipAsEveryOperandGivesANewFrame) {
  const FunctionCase& function = GetParam();
  const ClipValue clip = host.sourceClip(videoInfo(130, 4, 1), 5, FramePolicy::shared);
  const std::vector<ClipValue> clips(size_t(function.clipCount), clip);
  const CallResult result = host.call(function.name, function.arguments(clips));
  ASSERT_TRUE(result.clip) << result.error;
  const FrameBytes input = host.getFrame(clip, 0).bytes;
  const FrameResult output = host.getFrame(result.clip, 0);
  ASSERT_TRUE(output.ok) << output.error;
  EXPECT_TRUE(sameBytes(
      output.bytes, expectedOutput(function, std::vector<FrameBytes>(clips.size(), input), false)));
}

// Every fallible host call inside get_frame fails once, in turn: the call
// reports an error (or, when the first clip's frame cannot be written in
// place, falls back to a new frame) and keeps no frame.
TEST_P(EachFunction, AFailureAtEveryHostCallReleasesEveryFrameOfTheCall) {
  const FunctionCase& function = GetParam();
  for (FramePolicy policy : {FramePolicy::writable, FramePolicy::shared}) {
    SCOPED_TRACE(policyName(policy));
    const std::vector<ClipValue> clips =
        sourceClips(host, videoInfo(130, 3, 2), function.clipCount, policy);
    const CallResult result = host.call(function.name, function.arguments(clips));
    ASSERT_TRUE(result.clip) << result.error;
    host.failFallibleCall(0);
    const FrameResult whole = host.getFrame(result.clip, 1);
    ASSERT_TRUE(whole.ok) << whole.error;
    const long calls = host.fallibleCalls();
    ASSERT_GE(calls, function.clipCount + 1);
    std::vector<FrameBytes> inputs;
    for (const ClipValue& clip : clips) inputs.push_back(host.getFrame(clip, 1).bytes);
    const FrameBytes newFrame = expectedOutput(function, inputs, false);

    const std::string outOfMemory = std::string(function.className) + ": out of memory.";
    for (long k = 1; k <= calls; ++k) {
      SCOPED_TRACE(::testing::Message() << "fallible host call " << k << " of " << calls);
      host.failFallibleCall(k);
      const FrameResult output = host.getFrame(result.clip, 1);
      host.failFallibleCall(0);
      if (output.ok) {
        EXPECT_TRUE(output.bytes == whole.bytes || output.bytes == newFrame);
      } else {
        EXPECT_TRUE(output.error == "injected failure: avs_get_frame" ||
                    output.error == outOfMemory ||
                    output.error == "Quorvant: the host's new frame cannot be written.")
            << output.error;
      }
      const HostCounts counts = host.counts();
      EXPECT_EQ(counts.frames, counts.framesKeptBySources);
      for (const ClipValue& clip : clips) EXPECT_EQ(clip.references(), 2);
    }
    host.failFallibleCall(calls + 1);
    const FrameResult after = host.getFrame(result.clip, 1);
    host.failFallibleCall(0);
    ASSERT_TRUE(after.ok) << after.error;
    EXPECT_EQ(after.bytes, whole.bytes);
  }
}

INSTANTIATE_TEST_SUITE_P(AllFunctions, EachFunction, ::testing::ValuesIn(functionCases()),
                         caseName);

// The filter is freed when its last reference goes: it releases its extra
// clips in reverse member order, then the host drops the first clip.
TEST_F(CEntryTest, AFreedFilterReleasesItsExtraClipsInReverseOrderThenTheFirst) {
  struct Case {
    const char* function;
    std::vector<std::string> clips;      // in member order: first clip, then extra clips
    std::vector<std::string> destroyed;  // expected order
  };
  const Case cases[] = {
      {"Sign", {"child"}, {"child"}},
      {"Unsign", {"child"}, {"child"}},
      {"SubtractAndSign", {"child", "second"}, {"second", "child"}},
      {"ShiftedMinimum", {"child", "limit"}, {"limit", "child"}},
      {"Clamp", {"child", "upper", "lower"}, {"lower", "upper", "child"}},
      {"SimpleAverage", {"child", "second"}, {"second", "child"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    const long freedBefore = host.counts().filtersFreed;
    const size_t destroyedBefore = host.destroyedClips().size();
    CallResult result;
    {
      std::vector<ClipValue> clips;
      for (const std::string& name : c.clips) {
        clips.push_back(host.sourceClip(videoInfo(128, 2, 1), 1, FramePolicy::shared, name));
      }
      result = host.call(c.function, functionCase(c.function).arguments(clips));
      ASSERT_TRUE(result.clip) << result.error;
    }
    EXPECT_EQ(host.destroyedClips().size(), destroyedBefore);
    result.clip = ClipValue();
    EXPECT_EQ(host.counts().filtersFreed, freedBefore + 1);
    const std::vector<std::string> destroyed = host.destroyedClips();
    EXPECT_EQ(
        std::vector<std::string>(destroyed.begin() + ptrdiff_t(destroyedBefore), destroyed.end()),
        c.destroyed);
  }
}

}  // namespace
}  // namespace quorvant::test::c_host
