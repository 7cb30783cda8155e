// The conformance suite's black-box cases (conformance/case_list.h) through
// the VapourSynth entry: each function's output over the suite's geometries
// and script integers, its worked values, and its expressions. Here every
// plane can be computed, so the cases run on YUV420P8 clips with every
// plane listed, and every plane follows the formulas.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "conformance/case_list.h"
#include "tests/pattern_byte.h"
#include "tests/vapoursynth/vapoursynth_test_support.h"

namespace quorvant::test {
namespace {

const std::vector<int64_t> kEveryPlane = {0, 1, 2};

class VapourSynthConformanceTest : public VapourSynthTest {
 protected:
  // Source `index` of a case: the suite's column and row patterns on the
  // geometry that covers every pair of bytes, well-mixed bytes elsewhere.
  Node source(const Geometry& g, int index) {
    const bool everyPair = coversEveryPair(g) && index < 2;
    return clipOf(yuv420p8(), g.width, g.height, 1, [index, everyPair](int n, int p, int x, int y) {
      if (everyPair && p == 0) return uint8_t(index == 0 ? x : y);
      return patternByte(uint32_t(index + 1) ^ (uint32_t(p) << 8), n, x, y);
    });
  }

  // Every plane of frame 0 of `output` against `expected` of the sources'
  // bytes at the same place.
  void checkPlanes(VSNode* output, const std::vector<VSNode*>& sources,
                   const std::function<uint8_t(const uint8_t*)>& expected) {
    Frame result = frame(0, output);
    std::vector<Frame> inputs;
    for (VSNode* clip : sources) inputs.push_back(frame(0, clip));
    for (int p = 0; p < 3; ++p) {
      const PlaneBytes actual = plane(result.get(), p);
      std::vector<PlaneBytes> in;
      for (const Frame& input : inputs) in.push_back(plane(input.get(), p));
      for (size_t i = 0; i < actual.rows.size(); ++i) {
        uint8_t bytes[kMaxClips] = {};
        for (size_t k = 0; k < in.size(); ++k) bytes[k] = in[k].rows[i];
        ASSERT_EQ(actual.rows[i], expected(bytes))
            << "plane " << p << " byte " << i % size_t(actual.width) << ", "
            << i / size_t(actual.width);
      }
    }
  }
};

TEST_F(VapourSynthConformanceTest, OutputsFollowTheFormulasOnEveryGeometryWithEveryInteger) {
  for (const FunctionFacts& function : kFunctions) {
    const Integers* integers = nullptr;
    const int integerCount = integerCasesFor(function, &integers);
    for (int g = 0; g < kGeometryCount; ++g) {
      const Geometry& geometry = kGeometries[g];
      std::vector<Node> sources;
      std::vector<VSNode*> clips;
      for (int i = 0; i < function.clipCount; ++i) {
        sources.push_back(source(geometry, i));
        clips.push_back(sources.back().get());
      }
      for (int c = 0; c < integerCount; ++c) {
        const int* values = integers[c].values;
        SCOPED_TRACE(::testing::Message()
                     << function.name << " " << geometry.width << "x" << geometry.height
                     << " integers " << values[0] << ", " << values[1]);
        Node output =
            call(function.name,
                 scriptArguments(function, clips, values).integers("planes", kEveryPlane));
        checkPlanes(output.get(), clips,
                    [&](const uint8_t* in) { return function.formula(in, values); });
      }
    }
  }
}

// Clips whose every byte is one value give one known byte everywhere.
TEST_F(VapourSynthConformanceTest, WorkedValues) {
  for (int v = 0; v < kWorkedValueCount; ++v) {
    const WorkedValue& worked = kWorkedValues[v];
    const FunctionFacts& function = *functionNamed(worked.function);
    SCOPED_TRACE(::testing::Message() << (worked.outer ? worked.outer : "") << " "
                                      << worked.function << " worked value " << v);
    std::vector<Node> sources;
    std::vector<VSNode*> clips;
    for (int i = 0; i < function.clipCount; ++i) {
      const uint8_t value = worked.clips[i];
      sources.push_back(clipOf(yuv420p8(), 9, 5, 1, [value](int, int, int, int) { return value; }));
      clips.push_back(sources.back().get());
    }
    Node output = call(
        function.name,
        scriptArguments(function, clips, worked.integers.values).integers("planes", kEveryPlane));
    if (worked.outer) {
      output = call(worked.outer,
                    Arguments().clip("clip", output.get()).integers("planes", kEveryPlane));
    }
    checkPlanes(output.get(), {}, [&](const uint8_t*) { return worked.output; });
  }
}

// Chains of calls whose every output byte follows from the sources' bytes.
TEST_F(VapourSynthConformanceTest, Expressions) {
  std::vector<const Geometry*> geometries;
  for (int g = 0; g < kShortGeometryCount; ++g) geometries.push_back(&kGeometries[g]);
  geometries.push_back(&kGeometries[kGeometryCount - 1]);
  for (int e = 0; e < kExpressionCount; ++e) {
    const Expression& expression = kExpressions[e];
    for (const Geometry* geometry : geometries) {
      SCOPED_TRACE(::testing::Message()
                   << expression.text << " on " << geometry->width << "x" << geometry->height);
      std::vector<Node> sources;
      std::vector<VSNode*> sourceClips;
      for (int i = 0; i < expression.sourceCount; ++i) {
        sources.push_back(source(*geometry, i));
        sourceClips.push_back(sources.back().get());
      }
      std::vector<Node> results;
      for (int c = 0; c < expression.callCount; ++c) {
        const Call& step = expression.calls[c];
        const FunctionFacts& function = *functionNamed(step.function);
        std::vector<VSNode*> clips;
        std::vector<int> integers;
        for (int a = 0; a < step.argumentCount; ++a) {
          const Argument& argument = step.arguments[a];
          if (argument.kind == Argument::integer) {
            integers.push_back(argument.value);
          } else {
            clips.push_back(argument.kind == Argument::source
                                ? sourceClips[size_t(argument.value)]
                                : results[size_t(argument.value)].get());
          }
        }
        results.push_back(call(
            function.name,
            scriptArguments(function, clips, integers.data()).integers("planes", kEveryPlane)));
      }
      checkPlanes(results.back().get(), sourceClips, expression.expected);
    }
  }
}

}  // namespace
}  // namespace quorvant::test
