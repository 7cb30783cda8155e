// Every way a call or a frame of the VapourSynth entry can fail: the
// creators' messages for clips and planes they cannot take, and a failure
// of each host call that can fail, in the creator and while making a frame.
// Whatever fails, every node and frame reference is given back (the
// fixture checks it at the end of each test) and the message names the
// function.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/vapoursynth/vapoursynth_test_support.h"

namespace quorvant::test {
namespace {

VSVideoInfo describe(const VSVideoFormat& format, int width, int height) {
  return VSVideoInfo{format, 24, 1, width, height, 10};
}

class VapourSynthErrorTest : public VapourSynthTest,
                             public ::testing::WithParamInterface<FunctionFacts> {};

// The first clip: constant-format integer GRAY or YUV of 8 to 16 bits and
// constant size.
TEST_P(VapourSynthErrorTest,
       RefusesFirstClipsThatAreNotGrayOrYuvOf8To16BitsOfConstantFormatAndSize) {
  const FunctionFacts& function = GetParam();
  const std::string format =
      std::string(function.name) +
      ": only constant-format integer GRAY and YUV clips of 8 to 16 bits are supported";
  const std::string size =
      std::string(function.name) + ": only clips of constant dimensions are supported";
  struct Case {
    const char* what;
    VSVideoInfo vi;
    const std::string& message;
  };
  // Formats no VapourSynth makes, whose planes or row bytes the entry would
  // otherwise take on trust.
  VSVideoFormat fourPlanes = yuv420p8();
  fourPlanes.numPlanes = 4;
  VSVideoFormat oneByteAt16Bits = videoFormat(cfGray, stInteger, 16, 0, 0);
  oneByteAt16Bits.bytesPerSample = 1;
  const Case cases[] = {
      {"GRAY32", describe(videoFormat(cfGray, stInteger, 32, 0, 0), 8, 8), format},
      {"YUV420P8 of four planes", describe(fourPlanes, 8, 8), format},
      {"GRAY16 of one byte a sample", describe(oneByteAt16Bits, 8, 8), format},
      {"YUV420P17", describe(videoFormat(cfYUV, stInteger, 17, 1, 1), 8, 8), format},
      {"GRAYH", describe(videoFormat(cfGray, stFloat, 16, 0, 0), 8, 8), format},
      {"GRAYS", describe(videoFormat(cfGray, stFloat, 32, 0, 0), 8, 8), format},
      {"YUV444PS", describe(videoFormat(cfYUV, stFloat, 32, 0, 0), 8, 8), format},
      {"RGB24", describe(videoFormat(cfRGB, stInteger, 8, 0, 0), 8, 8), format},
      {"RGB48", describe(videoFormat(cfRGB, stInteger, 16, 0, 0), 8, 8), format},
      {"variable format", describe(VSVideoFormat{}, 8, 8), format},
      {"variable size", describe(yuv420p8(), 0, 0), size},
      {"variable height", describe(gray8(), 16, 0), size},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Node first = describedClip(c.vi);
    Node other = patternClip(yuv420p8(), 8, 8, 1, 1);
    std::vector<VSNode*> clips(size_t(function.clipCount), other.get());
    clips[0] = first.get();
    EXPECT_EQ(callError(function.name, scriptArguments(function, clips, firstIntegers(function))),
              c.message);
  }
}

// Every other clip: the first clip's format, width and height.
TEST_F(VapourSynthTest, RefusesOtherClipsOfAnotherFormatOrSize) {
  Node first = patternClip(yuv420p8(), 16, 8, 1, 1);
  // The first clip's format, but with rows of another size or other planes
  // than the first clip's: its rows would be read beyond their end.
  VSVideoFormat twoBytesASample = yuv420p8();
  twoBytesASample.bytesPerSample = 2;
  VSVideoFormat onePlane = yuv420p8();
  onePlane.numPlanes = 1;
  const VSVideoInfo others[] = {
      describe(yuv420p8(), 18, 8),                              // wider
      describe(yuv420p8(), 16, 6),                              // lower
      describe(videoFormat(cfYUV, stInteger, 8, 0, 0), 16, 8),  // 4:4:4
      describe(videoFormat(cfYUV, stInteger, 8, 1, 0), 16, 8),  // 4:2:2
      describe(gray8(), 16, 8),
      describe(videoFormat(cfYUV, stInteger, 16, 1, 1), 16, 8),
      describe(VSVideoFormat{}, 16, 8),
      describe(twoBytesASample, 16, 8),
      describe(onePlane, 16, 8),
  };
  for (const FunctionFacts& function : kFunctions) {
    const std::string message =
        std::string(function.name) + ": all clips must have the same format and dimensions";
    for (int position = 1; position < function.clipCount; ++position) {
      for (const VSVideoInfo& vi : others) {
        Node other = describedClip(vi);
        std::vector<VSNode*> clips(size_t(function.clipCount), first.get());
        clips[size_t(position)] = other.get();
        EXPECT_EQ(
            callError(function.name, scriptArguments(function, clips, firstIntegers(function))),
            message)
            << "clip " << position << ": " << vi.width << "x" << vi.height << " format "
            << vi.format.colorFamily << "/" << vi.format.bitsPerSample << "/"
            << vi.format.subSamplingW << vi.format.subSamplingH;
      }
    }
  }
}

TEST_P(VapourSynthErrorTest, RefusesPlanesOutOfRangeOrListedTwice) {
  const FunctionFacts& function = GetParam();
  const std::string name = function.name;
  Node yuv = patternClip(yuv420p8(), 8, 4, 1, 1);
  Node gray = patternClip(gray8(), 8, 4, 1, 2);
  struct Case {
    VSNode* clip;
    std::vector<int64_t> planes;
    std::string message;
  };
  const Case cases[] = {
      {yuv.get(), {3}, name + ": plane index 3 is out of range"},
      {yuv.get(), {0, -1}, name + ": plane index -1 is out of range"},
      {yuv.get(), {4294967296}, name + ": plane index 4294967296 is out of range"},
      {gray.get(), {1}, name + ": plane index 1 is out of range"},
      {yuv.get(), {1, 2, 1}, name + ": plane 1 is listed twice"},
      {gray.get(), {0, 0}, name + ": plane 0 is listed twice"},
  };
  for (const Case& c : cases) {
    const std::vector<VSNode*> clips(size_t(function.clipCount), c.clip);
    EXPECT_EQ(
        callError(
            name,
            scriptArguments(function, clips, firstIntegers(function)).integers("planes", c.planes)),
        c.message);
  }
}

// The n-th call that can fail fails, for every n up to the last such call
// of one call and one frame: the call or the frame fails with a message
// that names the function, and every reference comes back.
TEST_P(VapourSynthErrorTest, AFailingHostCallFailsTheCallOrTheFrameAndLeaksNothing) {
  const FunctionFacts& function = GetParam();
  const std::string prefix = std::string(function.name) + ": ";
  for (const std::vector<int64_t>& planes : {std::vector<int64_t>{0, 2}, {0, 1, 2}}) {
    std::vector<Node> clips;
    std::vector<VSNode*> handles;
    for (int i = 0; i < function.clipCount; ++i) {
      clips.push_back(patternClip(yuv420p8(), 9, 5, 2, uint32_t(i + 1)));
      handles.push_back(clips.back().get());
    }
    const int baseNodes = host.liveNodes();
    const int baseFrames = host.liveFrames();
    int failures = 0;
    for (int number = 1;; ++number) {
      SCOPED_TRACE(::testing::Message() << "host call " << number << " fails");
      host.failCall(number);
      VapourSynthHost::CallResult result = host.call(
          function.name,
          scriptArguments(function, handles, firstIntegers(function)).integers("planes", planes));
      if (!result.error.empty()) {
        EXPECT_EQ(result.error.rfind(prefix, 0), 0u) << result.error;
      } else {
        Node output = own(result.clip);
        std::string error;
        Frame made(host.getFrame(1, output.get(), &error), FrameRelease{host.api()});
        EXPECT_EQ(!made, host.failureHappened()) << error;
        if (!made) {
          EXPECT_EQ(error.rfind(prefix, 0), 0u) << error;
        }
      }
      EXPECT_EQ(host.liveNodes(), baseNodes);
      EXPECT_EQ(host.liveFrames(), baseFrames);
      if (!host.failureHappened()) break;
      ++failures;
    }
    host.failCall(0);
    // Reading the clips, one per clip and amount, then the planes; making
    // the node, the inputs, the output, and reaching the planes of two.
    EXPECT_GE(failures, function.clipCount + 4);
  }
}

INSTANTIATE_TEST_SUITE_P(Functions, VapourSynthErrorTest, ::testing::ValuesIn(kFunctions),
                         functionName);

// A failure while making a frame deep in a chain reaches the caller as the
// failing filter's message; the filters downstream give back what they hold.
TEST_F(VapourSynthTest, AFrameErrorUpstreamTravelsThroughTheChain) {
  Node a = patternClip(yuv420p8(), 33, 7, 3, 1);
  Node b = patternClip(yuv420p8(), 33, 7, 3, 2);
  Node sign = call("Sign", Arguments().clip("clip", a.get()));
  Node average = call("SimpleAverage", Arguments().clip("clipa", a.get()).clip("clipb", b.get()));
  Node clamp = call("Clamp", Arguments()
                                 .clip("clip", sign.get())
                                 .clip("upper", average.get())
                                 .clip("lower", b.get())
                                 .integer("upper_margin", 3)
                                 .integer("lower_margin", 4));
  const int baseFrames = host.liveFrames();
  for (int number = 1;; ++number) {
    host.failCall(number);
    std::string error;
    Frame made(host.getFrame(2, clamp.get(), &error), FrameRelease{host.api()});
    if (!host.failureHappened()) break;
    EXPECT_FALSE(made);
    EXPECT_TRUE(error.rfind("Sign: ", 0) == 0 || error.rfind("SimpleAverage: ", 0) == 0 ||
                error.rfind("Clamp: ", 0) == 0)
        << error;
    made.reset();
    EXPECT_EQ(host.liveFrames(), baseFrames) << "host call " << number;
  }
  host.failCall(0);
}

}  // namespace
}  // namespace quorvant::test
