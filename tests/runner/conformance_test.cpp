// The conformance suite's formulas (conformance/facts.h) through the built
// runner, as a user reaches the library: Y4M files (4:2:0 at 8 and 10 bits,
// 4:2:2 at 12, 4:4:4 and Y alone at 16), a script calling each function on
// them with every integer case of depthIntegerCasesFor, the output read
// back from standard output. Every luma sample must follow the function's
// formula over the clips' samples at the same place (the corners 0, 1,
// H - 1, H, M - 1 and M of every clip meeting each other, in row heads and
// row tails); the chroma must be the first clip's, which the C entry keeps
// in place (each clip is used once, so the functions that may write into
// the first clip's frame do) and copies into new frames; the stream header
// must be the first clip's, whose rate and description differ from the
// other clips'. Clips of different depths in one call end the run with the
// library's message.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "conformance/case_list.h"
#include "tests/runner/program_runner.h"

namespace quorvant::test {
namespace {

constexpr int kFrames = 2;

// A Y4M layout at one depth, on a frame a little wider than the narrowest
// the functions take (128), so that rows end in a tail after whole vectors.
struct Layout {
  const char* tags;  // the C tag and what goes with it
  int bits;
  int width, height;
  int chromaShiftX, chromaShiftY;  // log2 of the subsampling; -1: no chroma
};
const Layout kLayouts[] = {
    {"C420jpeg XYSCSS=420JPEG", 8, 130, 6, 1, 1},
    {"C420p10 XYSCSS=420P10", 10, 130, 6, 1, 1},
    {"C422p12 XYSCSS=422P12", 12, 130, 5, 1, 0},
    {"C444p16 XYSCSS=444P16", 16, 131, 5, 0, 0},
    {"Cmono16", 16, 129, 4, -1, -1},
};

// The first clip's stream header, and the others', which differ in rate,
// interlacing, aspect and colour range.
std::string headerOf(const Layout& layout, bool first) {
  return "YUV4MPEG2 W" + std::to_string(layout.width) + " H" + std::to_string(layout.height) +
         (first ? " F30000:1001 It A8:9 " : " F25:1 Ip A1:1 ") + layout.tags +
         (first ? " XCOLORRANGE=FULL" : " XCOLORRANGE=LIMITED");
}

// Well-mixed bits of `v`.
uint32_t mixed(uint32_t v) {
  v ^= v >> 16;
  v *= 0x7feb352du;
  v ^= v >> 15;
  v *= 0x846ca68bu;
  v ^= v >> 16;
  return v;
}

// Each clip's samples, by frame, plane and place in the plane.
class Samples {
 public:
  Samples(const Layout& layout, int clip) : layout(layout), clip(clip) {}

  int luma(int frame, int x, int y) const {
    const int area = layout.width * layout.height;
    const int place = y * layout.width + x;
    // Every combination of corners of three clips: at the start of frame 0
    // and at the end (the last row's tail) of frame 1.
    const int first = frame == 0 ? 0 : area - kCombinations;
    if (place >= first && place < first + kCombinations) {
      const int maximum = (1 << layout.bits) - 1, half = 1 << (layout.bits - 1);
      const int corners[kCorners] = {0, 1, half - 1, half, maximum - 1, maximum};
      int index = place - first;
      for (int i = 0; i < clip; ++i) index /= kCorners;
      return corners[index % kCorners];
    }
    return hashed(frame, 0, place);
  }
  int hashed(int frame, int plane, int place) const {
    const uint32_t seed = ((uint32_t(clip) * kFrames + uint32_t(frame)) * 3 + uint32_t(plane))
                          << 16;
    return int(mixed(seed | uint32_t(place)) & ((1u << layout.bits) - 1));
  }

  // Frame `frame` as Y4M stores it: Y, U, V, two-byte samples little-endian.
  std::string frameBytes(int frame) const {
    std::string bytes;
    const auto put = [&](int sample) { appendY4MSample(bytes, layout.bits, sample); };
    for (int y = 0; y < layout.height; ++y) {
      for (int x = 0; x < layout.width; ++x) put(luma(frame, x, y));
    }
    if (layout.chromaShiftX >= 0) {
      const int chroma =
          (layout.width >> layout.chromaShiftX) * (layout.height >> layout.chromaShiftY);
      for (int plane = 1; plane <= 2; ++plane) {
        for (int place = 0; place < chroma; ++place) put(hashed(frame, plane, place));
      }
    }
    return bytes;
  }

  std::string video(bool first) const {
    std::vector<std::string> frames;
    for (int n = 0; n < kFrames; ++n) frames.push_back(frameBytes(n));
    return y4mStream(headerOf(layout, first), frames);
  }

 private:
  static constexpr int kCorners = 6;
  static constexpr int kCombinations = kCorners * kCorners * kCorners;
  const Layout& layout;
  const int clip;
};

// Loads clips c0 (the first) to c<count - 1> from `paths`, the last first,
// and calls `function` on them with `integers`, in its argument order.
std::string scriptFor(const FunctionFacts& function, const std::vector<std::string>& paths,
                      const int* integers) {
  std::string script;
  for (int i = function.clipCount - 1; i >= 0; --i) {
    script += "c" + std::to_string(i) + " = Y4MSource(\"" + paths.at(size_t(i)) + "\")\n";
  }
  script += function.name;
  int clip = 0, integer = 0;
  for (const char* p = function.parameters; *p; ++p) {
    script += p == function.parameters ? "(" : ", ";
    script += *p == 'c' ? "c" + std::to_string(clip++) : std::to_string(integers[integer++]);
  }
  return script + ")";
}

TEST(RunnerConformance, EveryFunctionFollowsItsFormulaAtSeveralDepthsAndLayouts) {
  TemporaryFolder folder;
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(layout.tags);
    std::vector<Samples> clips;
    std::vector<std::string> paths;
    for (int i = 0; i < kMaxClips; ++i) {
      clips.emplace_back(layout, i);
      paths.push_back(
          folder.file(std::to_string(&layout - kLayouts) + "-" + std::to_string(i) + ".y4m"));
      writeFile(paths.back(), clips.back().video(i == 0));
    }
    const size_t lumaBytes =
        size_t(layout.width) * size_t(layout.height) * (layout.bits > 8 ? 2 : 1);
    for (const FunctionFacts& f : kFunctions) {
      Integers cases[kMaxDepthIntegerCases];
      const int caseCount = depthIntegerCasesFor(f, layout.bits, cases);
      for (int c = 0; c < caseCount; ++c) {
        const int* integers = cases[c].values;
        const std::string script = scriptFor(f, paths, integers);
        SCOPED_TRACE(script);
        const ProgramResult result = runQuorvant({"-e", script});
        ASSERT_EQ(result.status, 0) << result.err;
        const Y4MVideo video = parseY4M(result.out);
        EXPECT_EQ(video.header, headerOf(layout, true));
        ASSERT_EQ(video.frames.size(), size_t(kFrames));
        for (int n = 0; n < kFrames; ++n) {
          const std::string luma = video.luma(size_t(n));
          int wrong = 0;
          for (int y = 0; y < layout.height; ++y) {
            for (int x = 0; x < layout.width; ++x) {
              int samples[kMaxClips] = {};
              for (int i = 0; i < f.clipCount; ++i) samples[i] = clips[size_t(i)].luma(n, x, y);
              const int expected = f.formulaAt(layout.bits, samples, integers);
              const int actual = y4mSampleAt(luma, video.sampleBytes, size_t(y * layout.width + x));
              if (actual != expected && wrong++ == 0) {
                ADD_FAILURE() << "frame " << n << " row " << y << " column " << x << ": " << actual
                              << ", not " << expected;
              }
            }
          }
          EXPECT_EQ(wrong, 0) << "wrong luma samples in frame " << n;
          EXPECT_TRUE(video.frames[size_t(n)].substr(lumaBytes) ==
                      clips[0].frameBytes(n).substr(lumaBytes))
              << "frame " << n << " does not have the first clip's chroma";
        }
      }
    }
  }
}

// One clip at 8 bits among clips at 10 (or the other way round), each clip
// in turn: the call is refused, and nothing is written.
TEST(RunnerConformance, ClipsOfDifferentDepthsAreRefused) {
  TemporaryFolder folder;
  const Layout& eight = kLayouts[0];
  const Layout& ten = kLayouts[1];
  ASSERT_EQ(eight.width, ten.width);
  ASSERT_EQ(eight.height, ten.height);
  const std::string eightBits = folder.file("8.y4m"), tenBits = folder.file("10.y4m");
  writeFile(eightBits, Samples(eight, 0).video(true));
  writeFile(tenBits, Samples(ten, 1).video(true));
  for (const FunctionFacts& f : kFunctions) {
    if (f.clipCount < 2) continue;
    Integers cases[kMaxDepthIntegerCases];
    depthIntegerCasesFor(f, 10, cases);
    for (int odd = 0; odd < f.clipCount; ++odd) {
      std::vector<std::string> paths(size_t(f.clipCount), tenBits);
      paths[size_t(odd)] = eightBits;
      const std::string script = scriptFor(f, paths, cases[0].values);
      SCOPED_TRACE(script);
      const ProgramResult result = runQuorvant({"-e", script});
      EXPECT_EQ(result.status, 1);
      expectOneLineError(result, f.messages[kDepthsDiffer]);
      EXPECT_TRUE(result.out.empty());
    }
  }
}

}  // namespace
}  // namespace quorvant::test
