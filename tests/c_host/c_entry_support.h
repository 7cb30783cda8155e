// What the C-interface tests share: a fixture that loads the built library
// into a fresh host of our own and checks afterwards that nothing is held and
// no fault was seen; script calls built from the conformance suite's facts;
// and the output frame that a call must give.
#ifndef QUORVANT_TESTS_C_HOST_C_ENTRY_SUPPORT_H
#define QUORVANT_TESTS_C_HOST_C_ENTRY_SUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conformance/case_list.h"
#include "conformance/facts.h"
#include "tests/c_host/c_test_host.h"

namespace quorvant::test::c_host {

class CEntryTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  Host host;
  std::string description;
};

// Integers for the functions that take some: Clamp's margins, ShiftedMinimum's
// shift (the rest is ignored).
constexpr Integers kSomeIntegers = {{9, 13}};

// A script call's arguments in the order of the function's parameter string:
// the clips and the integers, each in argument order.
std::vector<Argument> argumentsFor(const FunctionFacts& function,
                                   const std::vector<ClipValue>& clips,
                                   const Integers& integers = kSomeIntegers);

// Calls the expression's functions in turn on the sources; answers the last
// call's clip, or none (with a test failure) when a call fails.
ClipValue buildExpression(Host& host, const Expression& expression,
                          const std::vector<ClipValue>& sources);

// `count` source clips of one description, seeds 1 to count, named by
// their seed.
std::vector<ClipValue> sourceClips(Host& host, const AVS_VideoInfo& vi, int count,
                                   FrameSharing policy);

// The frame a call must answer from its inputs' frames (argument order). In
// place: the first clip's frame with the walked luma bytes replaced. Else a
// new frame: the first clip's chroma rows over the host's new-frame bytes,
// and the walked luma bytes. Walked: bytes 0 to A - 1 of every row but the
// last (A: the row width rounded up to 16 when the pitch holds it), and of
// the last row bytes 0 to A - 1, or 0 to W - 1 for functions that may write
// in place.
FrameBytes expectedOutput(const FunctionFacts& function, const std::vector<FrameBytes>& inputs,
                          const Integers& integers, bool writtenInPlace);

// Compares plane by plane, reporting each plane's first difference.
::testing::AssertionResult sameBytes(const FrameBytes& actual, const FrameBytes& expected);

}  // namespace quorvant::test::c_host

#endif  // QUORVANT_TESTS_C_HOST_C_ENTRY_SUPPORT_H
