// The embedded host hosting plugins through the C interface, as the runner
// does: this program exports the host's functions, the library's C entry
// finds them, and a test plugin of the C interface (c_plugin.cpp) checks
// the MT-mode rules from inside its filters. References, errors and frame
// layouts as the interface has them.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "embedded_host/environment.h"
#include "embedded_host/frame.h"
#include "embedded_host/pixel_type.h"
#include "embedded_host/source_clip.h"
#include "runner/host_functions.h"
#include "runner/script_evaluator.h"
#include "tests/host_support/host_test_support.h"

namespace quorvant::test {
namespace {

using embedded::FrameSharing;
using embedded::PluginEntry;

// The embedded host with the library and the test plugins loaded as the
// runner loads them, and the runner's own functions.
struct CHost : TestEnvironment {
  CHost() {
    loadPlugin(QUORVANT_PLUGIN_PATH, PluginEntry::cInterfaceFirst);
    loadPlugin(QUORVANT_C_PLUGIN_PATH, PluginEntry::cInterfaceFirst);
    loadPlugin(QUORVANT_FAILING_PLUGIN_PATH, PluginEntry::cInterfaceFirst);
    functions.addAll();
  }
  PClip run(const std::string& text) { return script::runScript(text, *this).AsClip(); }
  runner::ScriptHost functions{*this, ""};
};

// A clip of one pixel type whose every plane holds bytes that tell frame,
// plane and position apart.
PClip layoutClip(embedded::Environment& env, int pixelType, int frames, FrameSharing sharing) {
  const VideoInfo vi = embedded::videoInfo(160, 16, frames, pixelType);
  const PVideoFrame shape = env.NewVideoFrame(vi);
  std::vector<PlanarImage> images;
  for (int n = 0; n < frames; ++n) {
    PlanarImage image;
    std::vector<uint8_t>* planes[] = {&image.y, &image.u, &image.v};
    for (int plane = 0; plane < 3; ++plane) {
      const embedded::PlaneLayout& layout = embedded::frameOf(shape).plane(plane);
      const size_t size = size_t(layout.rowBytes) * size_t(layout.height);
      for (size_t i = 0; i < size; ++i) planes[plane]->push_back(uint8_t(i * 7 + n * 31 + plane));
    }
    images.push_back(image);
  }
  return memoryClip(env, vi, images, sharing);
}

std::vector<std::vector<uint8_t>> planesOf(const PVideoFrame& frame) {
  return {planeBytes(frame, PLANAR_Y), planeBytes(frame, PLANAR_U), planeBytes(frame, PLANAR_V)};
}

// Frames 0 to frames - 1 of a clip asked for by `threads` threads at once,
// each taking the next number, as the runner's threads do.
std::vector<PVideoFrame> framesFromThreads(const PClip& clip, embedded::Environment& env,
                                           int frames, int threads) {
  std::vector<PVideoFrame> got(static_cast<size_t>(frames));
  std::vector<std::string> failures(static_cast<size_t>(frames));
  std::atomic<int> next{0};
  std::vector<std::thread> running;
  for (int t = 0; t < threads; ++t) {
    running.emplace_back([&] {
      for (int n = next++; n < frames; n = next++) {
        try {
          got[size_t(n)] = clip->GetFrame(n, &env);
        } catch (const std::exception& error) {
          failures[size_t(n)] = error.what();
        }
      }
    });
  }
  for (std::thread& thread : running) thread.join();
  for (int n = 0; n < frames; ++n) EXPECT_EQ(failures[size_t(n)], "") << "frame " << n;
  return got;
}

TEST(CHosting, PluginsAreHostedThroughTheirCEntriesFirst) {
  CHost host;
  for (const char* name :
       {"SimpleAverage", "Clamp", "ShiftedMinimum", "SubtractAndSign", "Sign", "Unsign"}) {
    SCOPED_TRACE(name);
    const embedded::RegisteredFunction* function = host.findFunction(name);
    ASSERT_NE(function, nullptr);
    EXPECT_NE(function->applyC, nullptr);
  }
  // avisynth_c_plugin_init2 before avisynth_c_plugin_init and
  // AvisynthPluginInit2; a plugin with the version-2 entry alone keeps it.
  EXPECT_NE(host.findFunction("Probe"), nullptr);
  EXPECT_EQ(host.findFunction("WrongEntry"), nullptr);
  ASSERT_NE(host.findFunction("FailAt"), nullptr);
  EXPECT_NE(host.findFunction("FailAt")->apply, nullptr);
  // The version-2 entry stays what the host calls when told to.
  embedded::Environment version2;
  version2.loadPlugin(QUORVANT_PLUGIN_PATH);
  EXPECT_NE(version2.findFunction("Sign")->apply, nullptr);
}

// Every clip reference and frame the filters take is given back: by the
// filters of a finished script, by a creator that refuses its clip, and by
// every frame request that fails at one of its host calls.
TEST(CHosting, ReferencesAreGivenBackAlsoAfterFailures) {
  CHost host;
  const PClip source = layoutClip(host, embedded::kPixelTypeYV12, 4, FrameSharing::shared);
  const PClip narrow =
      memoryClip(host, embedded::videoInfo(120, 16, 2), {}, FrameSharing::writable);
  host.SetVar("s", source);
  host.SetVar("narrow", narrow);
  const long sourceHeld = source->ReferenceCount();
  const long narrowHeld = narrow->ReferenceCount();
  {
    const PClip clip = host.run("Clamp(s.Sign, s, s.Probe(3).Unsign, 3, 4)");
    ASSERT_TRUE(clip);
    framesFromThreads(clip, host, 4, 3);
    host.failHostCall(0);
    clip->GetFrame(1, &host);
    const long calls = host.hostCalls();
    EXPECT_GE(calls, 5);
    for (long failing = 1; failing <= calls; ++failing) {
      SCOPED_TRACE(failing);
      host.failHostCall(failing);
      EXPECT_THROW(clip->GetFrame(1, &host), embedded::ScriptError);
      host.failHostCall(0);
      EXPECT_EQ(host.poolStats().framesInUse, 4u) << "the source keeps its last frames";
    }
  }
  try {
    host.run("SimpleAverage(narrow, narrow)");
    ADD_FAILURE() << "no error";
  } catch (const script::LocatedError& error) {
    EXPECT_STREQ(error.what(), "SimpleAverage requires frame width at least 128.");
  }
  host.SetVar("last", AVSValue());
  EXPECT_EQ(source->ReferenceCount(), sourceHeld);
  EXPECT_EQ(narrow->ReferenceCount(), narrowHeld);
}

// An input's failure reaches the script as its own message, through the
// library's filter and the host's record.
TEST(CHosting, InputFailureKeepsItsMessage) {
  CHost host;
  const PClip clip = host.run("TestPattern(160, 16, 10).FailAt(5).Sign.Probe(3)");
  EXPECT_NO_THROW(clip->GetFrame(4, &host));
  try {
    clip->GetFrame(5, &host);
    ADD_FAILURE() << "no error";
  } catch (const embedded::ScriptError& error) {
    EXPECT_STREQ(error.what(), "FailAt: frame 5 fails on purpose.");
  }
  EXPECT_EQ(host.poolStats().framesInUse, 0u);
}

// A multi-instance filter (also one that declares no mode: the host's
// default) is never entered by two threads in one instance, yet computes
// frames in parallel in instances of their own; a nice one is one instance
// that threads share; a serialized one, one instance one thread at a time.
// Probe fails a frame that breaks this, and copies its input otherwise
// (frame properties included).
TEST(CHosting, MtModesAreHonoured) {
  const struct {
    int mode;
    int leastInstances, mostInstances;
  } cases[] = {{0, 2, 4}, {2, 2, 4}, {1, 1, 1}, {3, 1, 1}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.mode);
    CHost host;
    host.run("ProbeInstances()");
    const PClip pattern = host.run("TestPattern(160, 16, 16)");
    host.SetVar("pattern", pattern);
    const PClip probed = host.run("pattern.Probe(" + std::to_string(test.mode) + ")");
    const std::vector<PVideoFrame> frames = framesFromThreads(probed, host, 16, 4);
    host.run("instances = ProbeInstances()");
    const int instances = host.GetVar("instances").AsInt();
    EXPECT_GE(instances, test.leastInstances);
    EXPECT_LE(instances, test.mostInstances);
    for (int n = 0; n < 16; ++n) {
      ASSERT_TRUE(frames[size_t(n)]);
      const PVideoFrame plain = pattern->GetFrame(n, &host);
      EXPECT_EQ(planesOf(frames[size_t(n)]), planesOf(plain)) << "frame " << n;
      const auto properties = embedded::frameOf(frames[size_t(n)]).properties();
      ASSERT_TRUE(properties);
      EXPECT_EQ(*properties, *embedded::frameOf(plain).properties());
    }
  }
}

// The frames the host lends a plugin describe every layout: row sizes in
// bytes, chroma planes by subsampling, none for greyscale.
TEST(CHosting, FramesOfEveryLayout) {
  for (const int pixelType :
       {embedded::kPixelTypeYV12, embedded::kPixelTypeYV16, embedded::kPixelTypeYV24,
        embedded::kPixelTypeYV411, embedded::kPixelTypeY8, int(0xA0050008u), int(0xA001030Bu),
        int(0xA0060308u), int(0xE0010000u), int(0xE0050000u)}) {
    SCOPED_TRACE(embedded::pixelTypeName(pixelType));
    CHost host;
    const PClip source = layoutClip(host, pixelType, 2, FrameSharing::shared);
    host.SetVar("s", source);
    const PClip copied = host.run("s.Probe(3)");
    for (int n = 0; n < 2; ++n) {
      const PVideoFrame frame = copied->GetFrame(n, &host);
      EXPECT_EQ(planesOf(frame), planesOf(source->GetFrame(n, &host))) << "frame " << n;
    }
  }
}

}  // namespace
}  // namespace quorvant::test
