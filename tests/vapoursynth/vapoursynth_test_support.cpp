/*
 * Helpers for the VapourSynth fixture: formats, argument lists built from the conformance facts,
 * source clips, calls, frames, plane captures and expected planes computed from the facts'
 * formula. Every node and frame the host hands back is wrapped in a Node or Frame handle that
 * frees it through the host's API. TearDown relies on this when it checks that nothing is still
 * live. A test typically loads the plugin in SetUp, makes clips and calls a function. It then
 * takes frames, captures planes with plane() and compares their rows with expectedPlane().
 */
#include "tests/vapoursynth/vapoursynth_test_support.h"

#include <cstdlib>

#include "conformance/case_list.h"
#include "tests/pattern_byte.h"

namespace quorvant::test {

VSVideoFormat videoFormat(int colorFamily, int sampleType, int bitsPerSample, int subSamplingW,
                          int subSamplingH) {
  // Byte width by depth: 8 bits gives 1, 10 or 16 gives 2, anything above 16 gives 4.
  const int bytesPerSample = bitsPerSample <= 8 ? 1 : bitsPerSample <= 16 ? 2 : 4;
  // The last field is 1 for gray and 3 for every other family.
  return VSVideoFormat{colorFamily,
                       sampleType,
                       bitsPerSample,
                       bytesPerSample,
                       subSamplingW,
                       subSamplingH,
                       colorFamily == cfGray ? 1 : 3};
}

VSVideoFormat videoFormat(const SampleLayout& layout) {
  // The layout only chooses between gray and YUV, and samples are always integers.
  return videoFormat(layout.greyscale ? cfGray : cfYUV, stInteger, layout.bits, layout.chromaShiftX,
                     layout.chromaShiftY);
}

int PlaneBytes::sample(size_t i) const {
  if (sampleBytes == 1) return rows[i];
  // Any width other than 1 is read as two bytes, low byte first: bytes 0x34, 0x02 give 0x234 =
  // 564.
  return rows[2 * i] | rows[2 * i + 1] << 8;
}

VSVideoFormat gray8() { return videoFormat(cfGray, stInteger, 8, 0, 0); }
VSVideoFormat yuv420p8() { return videoFormat(cfYUV, stInteger, 8, 1, 1); }

Arguments scriptArguments(const FunctionFacts& function, const std::vector<VSNode*>& clips,
                          const int* integers) {
  Arguments arguments;
  size_t clip = 0;
  size_t integer = 0;
  // parameters ends at a zero character. Each 'c' takes the next clip and any other letter the
  // next integer, so "cci" uses clips[0], clips[1] and integers[0].
  for (size_t i = 0; function.parameters[i]; ++i) {
    if (function.parameters[i] == 'c') {
      arguments.clip(function.vapourSynthNames[i], clips[clip++]);
    } else {
      arguments.integer(function.vapourSynthNames[i], integers[integer++]);
    }
  }
  return arguments;
}

const int* firstIntegers(const FunctionFacts& function) {
  const Integers* cases = nullptr;
  integerCasesFor(function, &cases);
  // Only the first case's values are used.
  return cases[0].values;
}

std::string functionName(const ::testing::TestParamInfo<FunctionFacts>& info) {
  return info.param.name;
}

void PrintTo(const FunctionFacts& function, std::ostream* out) { *out << function.name; }

std::string pluginPath() {
  // The environment variable wins over the compiled-in path; with neither, the path is empty.
  if (const char* path = std::getenv("QUORVANT_PLUGIN")) return path;
#if defined(QUORVANT_PLUGIN_PATH)
  return QUORVANT_PLUGIN_PATH;
#else
  return "";
#endif
}

// An empty string means the plugin loaded; anything else stops the test here.
void VapourSynthTest::SetUp() { ASSERT_EQ(host.loadPlugin(pluginPath()), ""); }

void VapourSynthTest::TearDown() {
  // Handles held in the test body are destroyed by now, so any count above zero is a reference
  // never released.
  EXPECT_EQ(host.liveNodes(), 0) << "node references not given back";
  EXPECT_EQ(host.liveFrames(), 0) << "frame references not given back";
  EXPECT_EQ(host.copiesOnWrite(), 0) << "a write pointer was asked for on a shared plane";
}

Node VapourSynthTest::patternClip(const VSVideoFormat& format, int width, int height, int frames,
                                  uint32_t seed, int strideSlack) {
  SourceClipDescription clip{format,
                             width,
                             height,
                             frames,
                             [seed](int n, int p, int x, int y) {
                               // The plane index is mixed into bits 8 and up, so each plane
                               // differs: seed 5 on plane 2 gives 0x205.
                               return patternByte(seed ^ (uint32_t(p) << 8), n, x, y);
                             },
                             strideSlack};
  return own(host.sourceClip(clip));
}

Node VapourSynthTest::clipOf(const VSVideoFormat& format, int width, int height, int frames,
                             PlaneFill fill) {
  return own(host.sourceClip({format, width, height, frames, std::move(fill), 0}));
}

Node VapourSynthTest::call(const std::string& function, const Arguments& arguments) {
  VapourSynthHost::CallResult result = host.call(function, arguments);
  EXPECT_EQ(result.error, "") << function;
  return own(result.clip);
}

std::string VapourSynthTest::callError(const std::string& function, const Arguments& arguments) {
  VapourSynthHost::CallResult result = host.call(function, arguments);
  EXPECT_EQ(result.clip, nullptr) << function << " made a clip";
  // Owning an unexpected clip releases it, so the leak checks in TearDown still hold when the call
  // wrongly succeeds.
  own(result.clip);
  return result.error;
}

Node VapourSynthTest::call(const FunctionFacts& function, const std::vector<VSNode*>& clips) {
  return call(function.name, scriptArguments(function, clips, firstIntegers(function)));
}

Frame VapourSynthTest::frame(int n, VSNode* node) {
  std::string error;
  const VSFrame* made = host.getFrame(n, node, &error);
  // A missing frame is recorded with the host's message, and the returned handle then holds null.
  EXPECT_NE(made, nullptr) << "frame " << n << ": " << error;
  return Frame(made, FrameRelease{host.api()});
}

PlaneBytes VapourSynthTest::plane(const VSFrame* frame, int p) const {
  const VSAPI* api = host.api();
  PlaneBytes bytes;
  bytes.address = api->getReadPtr(frame, p);
  bytes.width = api->getFrameWidth(frame, p);
  bytes.height = api->getFrameHeight(frame, p);
  bytes.sampleBytes = api->getVideoFrameFormat(frame)->bytesPerSample;
  const ptrdiff_t stride = api->getStride(frame, p);
  // Without a read pointer only the sizes are filled in, and rows stays empty.
  if (!bytes.address) return bytes;
  const int rowBytes = bytes.width * bytes.sampleBytes;
  for (int y = 0; y < bytes.height; ++y) {
    const uint8_t* row = bytes.address + stride * y;
    bytes.rows.insert(bytes.rows.end(), row, row + rowBytes);
    // Padding gets height-1 runs of stride-rowBytes bytes: width 6, stride 16, height 3 gives 18
    // row bytes and 20 padding bytes.
    if (y + 1 < bytes.height)
      bytes.padding.insert(bytes.padding.end(), row + rowBytes, row + stride);
  }
  return bytes;
}

std::vector<uint8_t> VapourSynthTest::expectedPlane(const FunctionFacts& function,
                                                    const int* integers,
                                                    const std::vector<PlaneBytes>& inputs,
                                                    int bits) {
  const int sampleBytes = bytesPerSampleAt(bits);
  // Sized from the first input, so every input must have as many row bytes.
  std::vector<uint8_t> expected(inputs[0].rows.size());
  for (size_t i = 0; i < expected.size() / size_t(sampleBytes); ++i) {
    // Slots beyond the number of inputs stay 0.
    int in[kMaxClips] = {};
    for (size_t k = 0; k < inputs.size(); ++k) in[k] = inputs[k].sample(i);
    const int sample = function.formulaAt(bits, in, integers);
    for (int b = 0; b < sampleBytes; ++b) {
      // Low byte first, matching sample(): 564 at 10 bits is written as 0x34, 0x02.
      expected[i * size_t(sampleBytes) + size_t(b)] = uint8_t(sample >> (8 * b));
    }
  }
  return expected;
}

}  // namespace quorvant::test
