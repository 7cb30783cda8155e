// What the C-interface tests know of each script function, written from the
// functions' definitions rather than from the library: argument lists, the
// class named in its messages, its frame policy and its per-byte formula;
// and the output frame a call must give.
#ifndef QUORVANT_TESTS_C_HOST_C_FUNCTION_CASES_H
#define QUORVANT_TESTS_C_HOST_C_FUNCTION_CASES_H

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/c_host/c_test_host.h"

namespace quorvant::test::c_host {

// Loads the built library into a fresh host for every test, and checks when
// the test is over that nothing is held any more and no fault was seen.
class CEntryTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  Host host;
  std::string description;
};

struct FunctionCase {
  const char* name;       // script function
  const char* className;  // the class its messages name
  bool inPlace;           // written into the first clip's frame when it is writable
  int clipCount;
  // A script call's arguments: the clips in member order (first clip, then
  // the extra clips), amounts out of the 8-bit range (Clamp 265 and -243,
  // that is 9 and 13; ShiftedMinimum 293, that is 37).
  std::vector<Argument> (*arguments)(const std::vector<ClipValue>& clips);
  // The output byte from the input bytes at its index, in member order.
  uint8_t (*formula)(const uint8_t* in);
};

const std::vector<FunctionCase>& functionCases();
const FunctionCase& functionCase(const std::string& name);
std::string caseName(const ::testing::TestParamInfo<FunctionCase>& info);
void PrintTo(const FunctionCase& function, std::ostream* out);

// `count` source clips of one description, seeds 1 to count.
std::vector<ClipValue> sourceClips(Host& host, const AVS_VideoInfo& vi, int count,
                                   FramePolicy policy);

// The frame a call must answer from its inputs' frames (member order). In
// place: the first clip's frame with the walked luma bytes replaced. Else a
// new frame: the first clip's chroma rows over the host's new-frame bytes,
// and the walked luma bytes. Walked: bytes 0 to A - 1 of every row but the
// last (A: the row width rounded up to 16 when the pitch holds it), and of
// the last row bytes 0 to A - 1 for new-frame functions, 0 to W - 1 for the
// in-place ones.
FrameBytes expectedOutput(const FunctionCase& function, const std::vector<FrameBytes>& inputs,
                          bool writtenInPlace);

// Compares plane by plane, reporting each plane's first difference.
::testing::AssertionResult sameBytes(const FrameBytes& actual, const FrameBytes& expected);

}  // namespace quorvant::test::c_host

#endif  // QUORVANT_TESTS_C_HOST_C_FUNCTION_CASES_H
