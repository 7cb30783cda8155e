// The conformance suite's cases (conformance/case_list.h, over its own facts
// and formulas) driven through the C entry by our C-interface host: the
// registrations, the output bytes and frames, the fetch order, worked values
// and expressions, the construction messages with the references after
// them, a failure at every fallible host call, destruction and the filter
// record. The chroma of a new frame is the first clip's here, the one
// difference from the version-2 entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/c_host/c_entry_support.h"

namespace quorvant::test::c_host {
namespace {

constexpr int kFrameNumber = 5;
constexpr int kFrameCount = 10;
const Geometry kEveryDayGeometry = {130, 3, 144};

const char* policyName(FrameSharing policy) {
  return policy == FrameSharing::writable ? "source frame writable" : "source frame shared";
}

// A source clip of the suite: the given luma pattern (hashed by its id),
// chroma hashed by its id, over the geometry's pitch.
ClipValue patternClip(Host& host, const Geometry& g, int id, LumaPattern pattern,
                      FrameSharing policy, int pixelType = kYv12, uint8_t constant = 0) {
  return host.sourceClip(videoInfo(g.width, g.height, kFrameCount, unsigned(pixelType)),
                         pattern8(id, pattern, constant), policy, g.pitch);
}

ClipValue callOrFail(Host& host, const char* function, const std::vector<Argument>& args) {
  CallResult result = call(host, function, args);
  EXPECT_TRUE(result.clip) << function << ": " << result.error;
  return std::move(result.clip);
}

// Rows 0 to H - 1 of the frame's luma, bytes 0 to W - 1, are expected(x, y).
template <class Expected>
void expectLumaRows(const CapturedFrame& out, const Geometry& g, const Expected& expected) {
  ASSERT_TRUE(out.ok) << out.error;
  for (int y = 0; y < g.height; ++y) {
    for (int x = 0; x < g.width; ++x) {
      const uint8_t want = expected(x, y);
      if (out.bytes.y.at(x, y) != want) {
        ADD_FAILURE() << "luma row " << y << " column " << x << ": " << int(out.bytes.y.at(x, y))
                      << ", expected " << int(want);
        return;
      }
    }
  }
}

TEST_F(CEntryTest, RegistersTheSuitesFunctionsThroughTheCEntry) {
  EXPECT_STREQ(plugin.name, "avisynth_c_plugin_init");
  EXPECT_EQ(description, kDescription);
  ASSERT_EQ(host.registrationCount(), kFunctionCount);
  for (int i = 0; i < kFunctionCount; ++i) {
    const Registration& r = host.registration(i);
    EXPECT_STREQ(r.name, kFunctions[i].name);
    EXPECT_STREQ(r.parameters, kFunctions[i].parameters);
    EXPECT_EQ(r.apply, host.registration(0).apply) << "one creator serves every row";
  }
}

struct OutputCase {
  const FunctionFacts* function;
  Geometry geometry;
  FrameSharing policy;
  HostFlags flags;
  Integers integers;
  bool oneClip;          // the first clip for every clip argument
  bool otherPixelTypes;  // first clip I420, the others YUY2 and RGB32 of its size
};

void checkOutput(Host& host, const OutputCase& c) {
  const FunctionFacts& f = *c.function;
  const Geometry& g = c.geometry;
  SCOPED_TRACE(::testing::Message()
               << f.name << " " << g.width << "x" << g.height << " pitch " << g.pitch << ", "
               << policyName(c.policy) << ", " << c.flags.name << ", integers "
               << c.integers.values[0] << " " << c.integers.values[1]
               << (c.oneClip ? ", one clip for every argument" : "")
               << (c.otherPixelTypes ? ", I420 with YUY2 and RGB32" : ""));
  host.setCpuFlags(c.flags.flags);
  host.setNewFramePitch(g.pitch);
  const int otherTypes[kMaxClips] = {kI420, kYuy2, kBgr32};
  std::vector<ClipValue> clips;
  for (int i = 0; i < f.clipCount; ++i) {
    clips.push_back(c.oneClip && i > 0 ? clips[0]
                                       : patternClip(host, g, i + 1, lumaPatternFor(g, i), c.policy,
                                                     c.otherPixelTypes ? otherTypes[i] : kYv12));
  }
  const ClipValue filter = callOrFail(host, f.name, argumentsFor(f, clips, c.integers));
  if (!filter) return;
  std::vector<FrameBytes> inputs;
  for (const ClipValue& clip : clips) {
    inputs.push_back(captureFrame(host, clip, kFrameNumber).bytes);
  }

  const CapturedFrame out = captureFrame(host, filter, kFrameNumber);
  ASSERT_TRUE(out.ok) << out.error;
  const bool inPlace = f.writesInPlace && c.policy == FrameSharing::writable;
  EXPECT_EQ(out.madeBy, inPlace ? 1 : 0) << "written in place into the first clip's frame";
  EXPECT_TRUE(sameBytes(out.bytes, expectedOutput(f, inputs, c.integers, inPlace)));
  // A source frame that others hold is read, never written.
  if (c.policy == FrameSharing::shared) {
    for (size_t i = 0; i < clips.size(); ++i) {
      EXPECT_TRUE(sameBytes(captureFrame(host, clips[i], kFrameNumber).bytes, inputs[i]));
    }
  }
}

TEST_F(CEntryTest, EveryFunctionWritesItsBytesIntoTheRightFrame) {
  for (const FunctionFacts& f : kFunctions) {
    const Integers* integers = nullptr;
    const int integerCount = integerCasesFor(f, &integers);
    for (const HostFlags& flags : kHostFlags) {
      for (FrameSharing policy : {FrameSharing::writable, FrameSharing::shared}) {
        for (int g = 0; g < kGeometryCount; ++g) {
          for (int i = 0; i < integerCount; ++i) {
            checkOutput(host, {&f, kGeometries[g], policy, flags, integers[i], false, false});
          }
        }
      }
    }
    // One clip for every argument: written in place only into a frame that
    // nothing else holds, not even the call's own other handle. Only the
    // first clip's pixel type counts.
    for (FrameSharing policy : {FrameSharing::writable, FrameSharing::shared}) {
      if (f.clipCount > 1) {
        checkOutput(host, {&f, kEveryDayGeometry, policy, kHostFlags[1], integers[0], true, false});
      }
      checkOutput(host, {&f, kEveryDayGeometry, policy, kHostFlags[1], integers[0], false, true});
    }
    host.dropKeptFrames();
  }
}

TEST_F(CEntryTest, EveryFunctionFetchesItsFramesInItsOrder) {
  for (const FunctionFacts& f : kFunctions) {
    SCOPED_TRACE(f.name);
    std::vector<ClipValue> clips;
    for (int i = 0; i < f.clipCount; ++i) {
      clips.push_back(
          patternClip(host, kEveryDayGeometry, i + 1, LumaPattern::hashed, FrameSharing::writable));
    }
    const size_t before = logged(host.fetches()).size();
    const ClipValue filter = callOrFail(host, f.name, argumentsFor(f, clips));
    EXPECT_EQ(logged(host.fetches()).size(), before) << "construction fetched a frame";
    EXPECT_TRUE(captureFrame(host, filter, kFrameNumber).ok);
    const std::vector<int> log = logged(host.fetches());
    std::vector<int> expected;
    for (int i = 0; i < f.clipCount; ++i) expected.push_back(f.fetchOrder[i] + 1);
    EXPECT_EQ(std::vector<int>(log.begin() + ptrdiff_t(before), log.end()), expected);
  }
}

TEST_F(CEntryTest, WorkedValues) {
  const Geometry& g = kEveryDayGeometry;
  host.setNewFramePitch(g.pitch);
  for (int v = 0; v < kWorkedValueCount; ++v) {
    const WorkedValue& value = kWorkedValues[v];
    const FunctionFacts* f = functionNamed(value.function);
    ASSERT_NE(f, nullptr) << value.function;
    for (FrameSharing policy : {FrameSharing::writable, FrameSharing::shared}) {
      SCOPED_TRACE(::testing::Message() << (value.outer ? value.outer : "") << " " << value.function
                                        << " worked value " << v << ", " << policyName(policy));
      std::vector<ClipValue> clips;
      for (int i = 0; i < f->clipCount; ++i) {
        clips.push_back(
            patternClip(host, g, i + 1, LumaPattern::constant, policy, kYv12, value.clips[i]));
      }
      ClipValue result = callOrFail(host, f->name, argumentsFor(*f, clips, value.integers));
      if (value.outer && result) result = callOrFail(host, value.outer, {result});
      if (!result) continue;
      expectLumaRows(captureFrame(host, result, kFrameNumber), g,
                     [&](int, int) { return value.output; });
    }
  }
}

void checkExpression(Host& host, const Expression& e, const Geometry& g, FrameSharing policy) {
  SCOPED_TRACE(::testing::Message() << e.text << ", " << g.width << "x" << g.height << " pitch "
                                    << g.pitch << ", " << policyName(policy));
  host.setNewFramePitch(g.pitch);
  std::vector<ClipValue> sources;
  for (int i = 0; i < e.sourceCount; ++i) {
    sources.push_back(patternClip(host, g, i + 1, lumaPatternFor(g, i), policy));
  }
  const ClipValue result = buildExpression(host, e, sources);
  if (!result) return;
  std::vector<FrameBytes> inputs;
  for (const ClipValue& source : sources) {
    inputs.push_back(captureFrame(host, source, kFrameNumber).bytes);
  }
  expectLumaRows(captureFrame(host, result, kFrameNumber), g, [&](int x, int y) {
    uint8_t in[kMaxClips] = {0, 0, 0};
    for (size_t i = 0; i < inputs.size(); ++i) in[i] = inputs[i].y.at(x, y);
    return e.expected(in);
  });
}

TEST_F(CEntryTest, Expressions) {
  // On the short geometries, where the last row matters most, and on every
  // pair of bytes.
  for (int e = 0; e < kExpressionCount; ++e) {
    for (FrameSharing policy : {FrameSharing::writable, FrameSharing::shared}) {
      for (int g = 0; g < kShortGeometryCount; ++g) {
        checkExpression(host, kExpressions[e], kGeometries[g], policy);
      }
      checkExpression(host, kExpressions[e], kGeometries[kGeometryCount - 1], policy);
    }
  }
}

// A refused call answers its message as an error value and keeps no
// reference; a created filter's clip value holds the one reference to it.
// The C entry's situations: clips of every pixel type and depth.
TEST_F(CEntryTest, ConstructionChecksAnswerTheFirstFailureAndKeepNoReference) {
  for (const FunctionFacts& f : kFunctions) {
    CheckSituation situations[kMaxCEntryCheckSituations];
    const int count = cEntryCheckSituationsFor(f, situations);
    ASSERT_LT(count, kMaxCEntryCheckSituations) << "situations left out";
    for (int s = 0; s < count; ++s) {
      const CheckSituation& situation = situations[s];
      const char* expected =
          situation.message == kCreated ? nullptr : f.messages[situation.message];
      SCOPED_TRACE(::testing::Message()
                   << f.name << " " << (situation.role ? situation.role : "") << situation.what
                   << ": " << (expected ? expected : "created"));
      host.setCpuFlags(situation.cpuFlags);
      std::vector<ClipValue> clips;
      for (int i = 0; i < f.clipCount; ++i) {
        const ClipShape& shape = situation.clips[i];
        clips.push_back(host.sourceClip(
            videoInfo(shape.width, shape.height, kFrameCount, unsigned(shape.pixelType)),
            pattern8(i + 1, LumaPattern::hashed), FrameSharing::shared));
      }
      {
        const CallResult result = call(host, f.name, argumentsFor(f, clips, {{1, 2}}));
        if (expected) {
          EXPECT_FALSE(result.clip);
          EXPECT_STREQ(result.error, expected);
        } else {
          EXPECT_TRUE(result.clip) << result.error;
          EXPECT_EQ(result.clip.references(), 1);
        }
      }
      for (const ClipValue& clip : clips) EXPECT_EQ(clip.references(), 1);
      EXPECT_EQ(host.counts().handles, 0);
      EXPECT_EQ(host.counts().frames, 0) << "construction asked for a frame";
    }
  }
}

// Every fallible host call inside get_frame fails once, in turn: the call
// reports an error (the failed fetch's own, the function's out-of-memory
// message for a new frame, a fixed text for a new frame without a write
// address) or, when the first clip's frame cannot be written, falls back to
// a new frame; no frame stays held.
TEST_F(CEntryTest, AFailureAtEveryHostCallInGetFrameReleasesEveryFrameOfTheCall) {
  const Geometry& g = kEveryDayGeometry;
  host.setNewFramePitch(g.pitch);
  const Integers integers = {{3, 4}};
  for (const FunctionFacts& f : kFunctions) {
    const std::string outOfMemory =
        std::string(f.messages[kNotYv12], std::strcspn(f.messages[kNotYv12], " ")) +
        ": out of memory.";
    for (FrameSharing policy : {FrameSharing::writable, FrameSharing::shared}) {
      SCOPED_TRACE(::testing::Message() << f.name << ", " << policyName(policy));
      std::vector<ClipValue> clips;
      for (int i = 0; i < f.clipCount; ++i) {
        clips.push_back(patternClip(host, g, i + 1, LumaPattern::hashed, policy));
      }
      const ClipValue filter = callOrFail(host, f.name, argumentsFor(f, clips, integers));
      ASSERT_TRUE(filter);
      std::vector<FrameBytes> inputs;
      for (const ClipValue& clip : clips) {
        inputs.push_back(captureFrame(host, clip, kFrameNumber).bytes);
      }
      const FrameBytes inPlace = expectedOutput(f, inputs, integers, true);
      const FrameBytes newFrame = expectedOutput(f, inputs, integers, false);

      host.failFallibleCall(0);
      ASSERT_TRUE(captureFrame(host, filter, kFrameNumber).ok);
      const int calls = host.fallibleCalls();
      // A fetch for each clip, a write address, and a new frame unless
      // written in place.
      EXPECT_EQ(calls,
                f.clipCount + 1 + (f.writesInPlace && policy == FrameSharing::writable ? 0 : 1));
      for (int k = 1; k <= calls + 1; ++k) {
        SCOPED_TRACE(::testing::Message() << "fallible host call " << k << " of " << calls);
        host.failFallibleCall(k);
        const CapturedFrame out = captureFrame(host, filter, kFrameNumber);
        host.failFallibleCall(0);
        if (out.ok) {
          EXPECT_TRUE(out.bytes == newFrame || (out.bytes == inPlace && k > calls));
        } else {
          EXPECT_TRUE(out.error == "injected failure: avs_get_frame" || out.error == outOfMemory ||
                      out.error == "Quorvant: the host's new frame cannot be written.")
              << out.error;
        }
        for (const ClipValue& clip : clips) EXPECT_EQ(clip.references(), 2);
        const HostCounts counts = host.counts();
        EXPECT_EQ(counts.frames, counts.framesKeptBySources);
      }
    }
  }
}

// When its last reference goes the host frees the filter, which releases
// its extra clips in reverse member order; then the host drops the first.
TEST_F(CEntryTest, AFreedFilterReleasesItsExtraClipsInReverseOrderThenTheFirst) {
  for (const FunctionFacts& f : kFunctions) {
    SCOPED_TRACE(f.name);
    const int freedBefore = host.counts().filtersFreed;
    const size_t destroyedBefore = logged(host.destructions()).size();
    ClipValue filter;
    {
      std::vector<ClipValue> clips;
      for (int i = 0; i < f.clipCount; ++i) {
        clips.push_back(
            patternClip(host, {128, 2, 128}, i + 1, LumaPattern::hashed, FrameSharing::writable));
      }
      filter = callOrFail(host, f.name, argumentsFor(f, clips, {{7, 8}}));
      for (int n : {0, 1, 2, 1}) EXPECT_TRUE(captureFrame(host, filter, n).ok);
    }
    EXPECT_EQ(logged(host.destructions()).size(), destroyedBefore)
        << "a clip was destroyed while the filter held it";
    filter = ClipValue();
    EXPECT_EQ(host.counts().filtersFreed, freedBefore + 1);
    std::vector<int> expected;
    for (int i = f.clipCount; i > 1; --i) expected.push_back(i);
    expected.push_back(1);
    const std::vector<int> destroyed = logged(host.destructions());
    EXPECT_EQ(std::vector<int>(destroyed.begin() + ptrdiff_t(destroyedBefore), destroyed.end()),
              expected);
  }
}

// The filter's record: the first clip stored and its whole description
// taken over (parity and audio are the host's to forward, so their
// callbacks stay unset); multi-instance; the contract check kept.
TEST_F(CEntryTest, TheFilterRecordPassesTheFirstClipThrough) {
  for (const FunctionFacts& f : kFunctions) {
    SCOPED_TRACE(f.name);
    AVS_VideoInfo firstInfo = videoInfo(128, 4, 10);
    firstInfo.audio_samples_per_second = 48000;
    firstInfo.sample_type = 2;
    firstInfo.num_audio_samples = int64_t(1) << 35;
    firstInfo.nchannels = 2;
    AVS_VideoInfo extraInfo = videoInfo(128, 4, 3, unsigned(kYuy2));
    extraInfo.fps_numerator = 30000;
    extraInfo.fps_denominator = 1001;
    std::vector<ClipValue> clips;
    for (int i = 0; i < f.clipCount; ++i) {
      clips.push_back(host.sourceClip(i == 0 ? firstInfo : extraInfo,
                                      pattern8(i + 1, LumaPattern::hashed), FrameSharing::shared));
    }
    const ClipValue filter = callOrFail(host, f.name, argumentsFor(f, clips, {{1, 1}}));
    const AVS_FilterInfo* fi = filter.filterInfo();
    ASSERT_NE(fi, nullptr);
    EXPECT_NE(fi->child, nullptr);
    EXPECT_EQ(std::memcmp(&fi->vi, &firstInfo, sizeof firstInfo), 0);
    EXPECT_EQ(fi->get_parity, nullptr);
    EXPECT_EQ(fi->get_audio, nullptr);
    EXPECT_EQ(host.lastMtMode(), AVS_MT_MULTI_INSTANCE);
    EXPECT_EQ(host.lastContractAnswer(), 0);
    EXPECT_EQ(host.sendCacheHint(filter, AVS_CACHE_GET_MT_THREADS, 4), 0);
  }
}

}  // namespace
}  // namespace quorvant::test::c_host
