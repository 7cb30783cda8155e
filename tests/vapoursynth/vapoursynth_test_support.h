// Shared pieces of the VapourSynth entry's tests: the fixture that loads the
// built library into our own host and checks at the end that everything was
// given back, handles that give back nodes and frames, formats, pattern
// clips, plane captures, and calls of the functions in VapourSynth's terms
// over the conformance suite's facts (conformance/facts.h).
#ifndef QUORVANT_TESTS_VAPOURSYNTH_VAPOURSYNTH_TEST_SUPPORT_H
#define QUORVANT_TESTS_VAPOURSYNTH_VAPOURSYNTH_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "conformance/case_list.h"
#include "conformance/facts.h"
#include "tests/vapoursynth/vapoursynth_host.h"

namespace quorvant::test {

struct NodeRelease {
  const VSAPI* api;
  void operator()(VSNode* node) const { api->freeNode(node); }
};
struct FrameRelease {
  const VSAPI* api;
  void operator()(const VSFrame* frame) const { api->freeFrame(frame); }
};
using Node = std::unique_ptr<VSNode, NodeRelease>;
using Frame = std::unique_ptr<const VSFrame, FrameRelease>;

// A format as the host describes it.
VSVideoFormat videoFormat(int colorFamily, int sampleType, int bitsPerSample, int subSamplingW,
                          int subSamplingH);
VSVideoFormat gray8();
VSVideoFormat yuv420p8();

// A format of VapourSynth's with the layout's fields (integer samples).
VSVideoFormat videoFormat(const SampleLayout& layout);

// One plane of a frame: its address, its width in samples, and its bytes
// row by row over its width, then what lies between the width and the
// stride of each row but the last.
struct PlaneBytes {
  const uint8_t* address = nullptr;
  int width = 0;
  int height = 0;
  int sampleBytes = 1;
  std::vector<uint8_t> rows;
  std::vector<uint8_t> padding;

  // Sample i of the rows (two bytes, little-endian, above 8 bits).
  int sample(size_t i) const;
};

// A call's arguments: the clips and the script integers, each in argument
// order, put in the script's order under VapourSynth's names (the facts').
Arguments scriptArguments(const FunctionFacts& function, const std::vector<VSNode*>& clips,
                          const int* integers);
// The script integers of a case that does not choose its own: the
// suite's first integer case of the function.
const int* firstIntegers(const FunctionFacts& function);

// For tests over every function.
std::string functionName(const ::testing::TestParamInfo<FunctionFacts>& info);
void PrintTo(const FunctionFacts& function, std::ostream* out);

// The library under test: the one named by QUORVANT_PLUGIN (the Windows
// build of these tests runs under Wine against the DLL it names), else the
// one this build made.
std::string pluginPath();

// Loads the built library into a fresh host; at the end every node and
// frame must have been given back, no plane copied on write.
class VapourSynthTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  Node own(VSNode* node) { return Node(node, NodeRelease{host.api()}); }

  // A clip of pattern frames (`seed` tells clips apart); strideSlack widens
  // its stride beyond the host's usual one.
  Node patternClip(const VSVideoFormat& format, int width, int height, int frames, uint32_t seed,
                   int strideSlack = 0);
  Node clipOf(const VSVideoFormat& format, int width, int height, int frames, PlaneFill fill);
  Node describedClip(const VSVideoInfo& vi) { return own(host.describedClip(vi)); }

  // A call that must succeed, and one that must fail (its message).
  Node call(const std::string& function, const Arguments& arguments);
  std::string callError(const std::string& function, const Arguments& arguments);
  // A call of the function over these clips with its first integers.
  Node call(const FunctionFacts& function, const std::vector<VSNode*>& clips);

  // A frame that must be produced.
  Frame frame(int n, VSNode* node);
  PlaneBytes plane(const VSFrame* frame, int p) const;

  // The function's output plane from its inputs' planes (argument order),
  // whose samples have `bits` bits.
  static std::vector<uint8_t> expectedPlane(const FunctionFacts& function, const int* integers,
                                            const std::vector<PlaneBytes>& inputs, int bits = 8);

  VapourSynthHost host;
};

}  // namespace quorvant::test

#endif  // QUORVANT_TESTS_VAPOURSYNTH_VAPOURSYNTH_TEST_SUPPORT_H
