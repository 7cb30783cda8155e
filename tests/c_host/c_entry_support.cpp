/*
 * Shared helpers for the C-entry tests. They copy frames fetched through the host into plain
 * bytes, build argument lists from a function's parameter letters, and chain calls into
 * expressions. They also make source clips at any depth, predict the bytes a function writes, and
 * compare frames plane by plane. CEntryTest's TearDown checks after every test that the host holds
 * no clips, handles or frames and saw no misuse. The predicted output always starts from the first
 * clip's frame and only its luma is recomputed.
 */
#include "tests/c_host/c_entry_support.h"

#include <algorithm>
#include <sstream>

namespace quorvant::test::c_host {
namespace {

// Appends the plane's first difference to out and answers whether there was one. A different shape
// is reported on its own, since byte positions would not line up.
bool reportDifference(const char* name, const PlaneBytes& actual, const PlaneBytes& expected,
                      std::ostream& out) {
  if (actual.pitch != expected.pitch || actual.height != expected.height ||
      actual.rowSize != expected.rowSize) {
    out << name << " plane is " << actual.rowSize << "/" << actual.pitch << "x" << actual.height
        << ", expected " << expected.rowSize << "/" << expected.pitch << "x" << expected.height
        << "; ";
    return true;
  }
  // Shapes match here, so an index maps to the same place in both planes.
  const auto at = std::mismatch(actual.bytes.begin(), actual.bytes.end(), expected.bytes.begin());
  if (at.first == actual.bytes.end()) return false;
  const size_t index = size_t(at.first - actual.bytes.begin());
  // Column counts bytes, not samples. For example, with pitch 144, index 300 is column 12 of row
  // 2.
  out << name << " plane differs at column " << index % size_t(actual.pitch) << " row "
      << index / size_t(actual.pitch) << ": " << int(*at.first) << ", expected " << int(*at.second)
      << "; ";
  return true;
}

}  // namespace

void CEntryTest::SetUp() {
  // A fatal failure in SetUp keeps gtest from running the test body, so no test runs against a
  // plugin without a C entry.
  ASSERT_TRUE(plugin.cInterface) << "no C entry in " << QUORVANT_PLUGIN_PATH;
  ASSERT_NE(host.description(), nullptr) << "the entry answered null";
  description = host.description();
}

void CEntryTest::TearDown() {
  // Every test must leave the host with nothing held, no guard bytes overwritten, and no frame
  // returned alongside an error or null without one.
  const HostCounts counts = host.counts();
  EXPECT_EQ(counts.clips, 0);
  EXPECT_EQ(counts.handles, 0);
  EXPECT_EQ(counts.frames, 0);
  EXPECT_EQ(counts.guardBytesOverwritten, 0);
  EXPECT_EQ(counts.framesReturnedWithError, 0);
  EXPECT_EQ(counts.deadEnvironmentUses, 0);
  EXPECT_EQ(counts.nullFramesWithoutError, 0);
}

AVS_VideoInfo videoInfo(int width, int height, int frames, unsigned pixelType) {
  // Every field not set below stays zero, so the clip has no audio.
  AVS_VideoInfo vi = {};
  vi.width = width;
  vi.height = height;
  vi.fps_numerator = 25;
  vi.fps_denominator = 1;
  vi.num_frames = frames;
  vi.pixel_type = int(pixelType);
  return vi;
}

bool FrameBytes::operator==(const FrameBytes& other) const {
  auto same = [](const PlaneBytes& a, const PlaneBytes& b) {
    return a.pitch == b.pitch && a.rowSize == b.rowSize && a.height == b.height &&
           a.bytes == b.bytes;
  };
  return same(y, other.y) && same(u, other.u) && same(v, other.v) && same(a, other.a);
}

CapturedFrame captureFrame(Host& host, const ClipValue& clip, int n) {
  // On failure only the error is kept and ok stays false.
  const avsc::FrameResult result = host.getFrame(clip, n);
  CapturedFrame captured;
  if (!result.frame) {
    captured.error = result.error;
    return captured;
  }
  captured.ok = true;
  captured.properties = result.frame.properties();
  captured.madeBy = result.frame.madeBy();
  PlaneBytes* const planes[avsc::kFramePlanes] = {&captured.bytes.y, &captured.bytes.u,
                                                  &captured.bytes.v, &captured.bytes.a};
  for (int p = 0; p < avsc::kFramePlanes; ++p) {
    const avsc::PlaneLayout& layout = result.frame.layout(p);
    PlaneBytes& plane = *planes[p];
    plane.pitch = layout.pitch;
    plane.rowSize = layout.rowSize;
    plane.height = layout.height;
    const uint8_t* start = result.frame.bytes(p);
    // The copy spans pitch times height, padding included, so padding bytes are compared too. A
    // plane with no bytes keeps an empty vector.
    if (start) plane.bytes.assign(start, start + size_t(layout.pitch) * size_t(layout.height));
  }
  return captured;
}

CallResult call(Host& host, const char* name, const std::vector<Argument>& args) {
  std::vector<AVS_Value> values;
  // The host takes a contiguous array of AVS_Value, so the wrapped values are unpacked in order.
  for (const Argument& arg : args) values.push_back(arg.value);
  return host.call(name, values.data(), int(values.size()));
}

std::vector<int> logged(const avsc::ClipLog& log) {
  return std::vector<int>(log.ids(), log.ids() + log.count());
}

std::vector<Argument> argumentsFor(const FunctionFacts& function,
                                   const std::vector<ClipValue>& clips, const Integers& integers) {
  std::vector<Argument> args;
  size_t clip = 0;
  int integer = 0;
  // Each 'c' takes the next clip and any other letter the next integer. For example, "cci" gives
  // clips 0 and 1, then integers.values[0]. clips.at throws when there are too few clips.
  for (const char* letter = function.parameters; *letter; ++letter) {
    if (*letter == 'c') {
      args.emplace_back(clips.at(clip++));
    } else {
      args.emplace_back(integers.values[integer++]);
    }
  }
  return args;
}

ClipValue buildExpression(Host& host, const Expression& expression,
                          const std::vector<ClipValue>& sources) {
  std::vector<ClipValue> results;
  // Each step's arguments name a source by index, an earlier step's result by index, or an
  // integer, so a step can only use results built before it.
  for (int k = 0; k < expression.callCount; ++k) {
    const Call& step = expression.calls[k];
    std::vector<Argument> args;
    for (int a = 0; a < step.argumentCount; ++a) {
      const quorvant::test::Argument& argument = step.arguments[a];
      switch (argument.kind) {
        case quorvant::test::Argument::source:
          args.emplace_back(sources.at(size_t(argument.value)));
          break;
        case quorvant::test::Argument::result:
          args.emplace_back(results.at(size_t(argument.value)));
          break;
        case quorvant::test::Argument::integer:
          args.emplace_back(argument.value);
          break;
      }
    }
    CallResult result = call(host, step.function, args);
    // The first refused call records a test failure and answers an empty clip, and the remaining
    // steps are skipped.
    if (!result.clip) {
      ADD_FAILURE() << expression.text << ": " << step.function << ": " << result.error;
      return ClipValue();
    }
    results.push_back(std::move(result.clip));
  }
  return results.back();
}

std::vector<ClipValue> sourceClips(Host& host, const AVS_VideoInfo& vi, int count,
                                   FrameSharing policy) {
  std::vector<ClipValue> clips;
  // Clip ids start at 1, matching the ids the tests expect in fetch and destruction logs.
  for (int i = 1; i <= count; ++i) {
    clips.push_back(host.sourceClip(vi, pattern8(i, LumaPattern::hashed), policy));
  }
  return clips;
}

int sampleAt(const PlaneBytes& plane, int bits, int x, int y) {
  if (bytesPerSampleAt(bits) == 1) return plane.at(x, y);
  // Two-byte samples are read low byte first. Bytes 0x34 then 0x12 give 0x1234. The shift binds
  // tighter than the OR.
  return plane.at(2 * x, y) | plane.at(2 * x + 1, y) << 8;
}

FrameBytes expectedOutput(const FunctionFacts& function, const std::vector<FrameBytes>& inputs,
                          const Integers& integers, bool writtenInPlace, int bits) {
  const FrameBytes& first = inputs.at(0);
  FrameBytes out = first;
  // A new frame starts as kNewFrameByte everywhere. Chroma and alpha are then copied from the
  // first clip up to rowSize on each row, so their padding keeps kNewFrameByte.
  if (!writtenInPlace) {
    for (PlaneBytes* plane : {&out.y, &out.u, &out.v, &out.a}) {
      std::fill(plane->bytes.begin(), plane->bytes.end(), kNewFrameByte);
    }
    for (auto [from, to] :
         {std::pair{&first.u, &out.u}, std::pair{&first.v, &out.v}, std::pair{&first.a, &out.a}}) {
      for (int y = 0; y < from->height; ++y) {
        for (int x = 0; x < from->rowSize; ++x) to->at(x, y) = from->at(x, y);
      }
    }
  }
  const int sampleBytes = bytesPerSampleAt(bits);
  const int width = first.y.rowSize;
  // Rounds the row width up to a multiple of 16. For example, 130 becomes 144.
  const int rounded = (width + 15) & ~15;
  // The expected writer covers the rounded width only when it fits within the pitch: width 130
  // with pitch 144 gives 144 bytes a row, and with pitch 130 it falls back to 130.
  const int aligned = rounded <= first.y.pitch ? rounded : width;
  for (int y = 0; y < first.y.height; ++y) {
    const bool last = y == first.y.height - 1;
    // On the last row, a function that writes in place stops at the true width, while every other
    // row walks the aligned width. The byte count is divided by the sample size to count samples.
    const int walked = (last && function.writesInPlace ? width : aligned) / sampleBytes;
    for (int x = 0; x < walked; ++x) {
      int in[kMaxClips] = {0, 0, 0};
      // Samples past the true width are read from the inputs' padding, so the formula also runs
      // over them.
      for (size_t k = 0; k < inputs.size(); ++k) in[k] = sampleAt(inputs[k].y, bits, x, y);
      const int sample = function.formulaAt(bits, in, integers.values);
      for (int b = 0; b < sampleBytes; ++b) {
        // Samples are stored low byte first, the same order sampleAt reads.
        out.y.at(x * sampleBytes + b, y) = uint8_t(sample >> (8 * b));
      }
    }
  }
  return out;
}

namespace {

constexpr int kDepthFrame = 5;

ClipValue clipOfFormat(Host& host, const PixelFormat& format, const Geometry& g,
                       FrameSharing policy, const SourcePattern& pattern) {
  // Geometry pitches count samples, so they are scaled to bytes for the depth, for example 144
  // samples to 288 bytes at 16 bits.
  const int pitch = g.pitch * bytesPerSampleAt(format.bits);
  return host.sourceClip(videoInfo(g.width, g.height, 10, unsigned(format.pixelType)), pattern,
                         policy, pitch);
}

}  // namespace

ClipValue depthClip(Host& host, const PixelFormat& format, const Geometry& g, int id,
                    SampleRange range, FrameSharing policy) {
  return clipOfFormat(host, format, g, policy,
                      SourcePattern{id, LumaPattern::hashed, 0, format.bits, range});
}

ClipValue constantDepthClip(Host& host, const PixelFormat& format, const Geometry& g, int id,
                            int value, FrameSharing policy) {
  // A constant pattern uses SampleRange::anyTwoBytes, so value is taken as given at the clip's
  // depth.
  return clipOfFormat(
      host, format, g, policy,
      SourcePattern{id, LumaPattern::constant, value, format.bits, SampleRange::anyTwoBytes});
}

void checkDepthOutput(Host& host, const FunctionFacts& f, const PixelFormat& format,
                      const Geometry& g, SampleRange range, FrameSharing policy,
                      const Integers& integers) {
  SCOPED_TRACE(::testing::Message()
               << f.name << " " << format.name
               << (range == SampleRange::anyTwoBytes ? " (samples above M)" : "") << " " << g.width
               << "x" << g.height << " pitch " << g.pitch << " samples, "
               << (policy == FrameSharing::writable ? "writable" : "shared") << ", integers "
               << integers.values[0] << " " << integers.values[1]);
  // The new frame's pitch matches the sources' byte pitch, so expected and actual planes share a
  // shape.
  host.setNewFramePitch(g.pitch * bytesPerSampleAt(format.bits));
  std::vector<ClipValue> clips;
  for (int i = 0; i < f.clipCount; ++i)
    clips.push_back(depthClip(host, format, g, i + 1, range, policy));
  const CallResult result = call(host, f.name, argumentsFor(f, clips, integers));
  ASSERT_TRUE(result.clip) << result.error;
  std::vector<FrameBytes> inputs;
  for (const ClipValue& clip : clips) inputs.push_back(captureFrame(host, clip, kDepthFrame).bytes);

  const CapturedFrame out = captureFrame(host, result.clip, kDepthFrame);
  ASSERT_TRUE(out.ok) << out.error;
  const bool inPlace = f.writesInPlace && policy == FrameSharing::writable;
  EXPECT_EQ(out.madeBy, inPlace ? 1 : 0) << "written in place into the first clip's frame";
  EXPECT_TRUE(sameBytes(out.bytes, expectedOutput(f, inputs, integers, inPlace, format.bits)));
  // The first clip's frame properties arrive on the output only when that frame was written in
  // place or the host offers frames carrying properties; otherwise the output has none.
  const bool carried = inPlace || host.offersPropertyFrames();
  EXPECT_EQ(out.properties, carried ? sourceProperties(1, kDepthFrame) : 0)
      << "the first clip's frame properties";
  // A source frame that others hold is read, never written.
  if (policy == FrameSharing::shared) {
    for (size_t i = 0; i < clips.size(); ++i) {
      EXPECT_TRUE(sameBytes(captureFrame(host, clips[i], kDepthFrame).bytes, inputs[i]));
    }
  }
}

::testing::AssertionResult sameBytes(const FrameBytes& actual, const FrameBytes& expected) {
  std::ostringstream out;
  // reportDifference stands left of the OR so it runs for every plane, and each differing plane is
  // reported rather than only the first.
  bool differ = reportDifference("Y", actual.y, expected.y, out);
  differ = reportDifference("U", actual.u, expected.u, out) || differ;
  differ = reportDifference("V", actual.v, expected.v, out) || differ;
  differ = reportDifference("A", actual.a, expected.a, out) || differ;
  if (differ) return ::testing::AssertionFailure() << out.str();
  return ::testing::AssertionSuccess();
}

}  // namespace quorvant::test::c_host
