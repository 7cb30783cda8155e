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

// The frame a call must answer from its inputs' frames (argument order),
// whose samples have `bits` bits. In place: the first clip's frame with the
// walked luma bytes replaced. Else a new frame: the first clip's chroma and
// alpha rows over the host's new-frame bytes, and the walked luma bytes.
// Walked: bytes 0 to A - 1 of every row but the last (A: the row size W in
// bytes rounded up to 16 when the pitch holds it), and of the last row bytes
// 0 to A - 1, or 0 to W - 1 for functions that may write in place.
FrameBytes expectedOutput(const FunctionFacts& function, const std::vector<FrameBytes>& inputs,
                          const Integers& integers, bool writtenInPlace, int bits = 8);

// Sample x (two bytes, little-endian, above 8 bits) of row y of a plane.
int sampleAt(const PlaneBytes& plane, int bits, int x, int y);

// A source clip of `format` on the geometry (its pitch counted in samples),
// seed `id`: luma samples well mixed within 0 to 2^bits - 1, or over every
// two-byte value; chroma and alpha bytes well mixed; frame properties
// `_Matrix` = id and `QuorvantSource` = id.
ClipValue depthClip(Host& host, const PixelFormat& format, const Geometry& g, int id,
                    SampleRange range, FrameSharing policy);
// The same with every luma sample `value`.
ClipValue constantDepthClip(Host& host, const PixelFormat& format, const Geometry& g, int id,
                            int value, FrameSharing policy);
// The properties of depthClip `id`'s frames.
FrameProperties depthClipProperties(int id);

// Frame 5 of the function over depth clips 1, 2, 3 of the format: every
// byte of every plane, the frame written (the first clip's in place, else a
// new one), the first clip's properties on it (on a new frame only where the
// host offers avs_new_video_frame_p_a), and shared sources left as they were.
void checkDepthOutput(Host& host, const FunctionFacts& function, const PixelFormat& format,
                      const Geometry& g, SampleRange range, FrameSharing policy,
                      const Integers& integers);

// Compares plane by plane, reporting each plane's first difference.
::testing::AssertionResult sameBytes(const FrameBytes& actual, const FrameBytes& expected);

}  // namespace quorvant::test::c_host

#endif  // QUORVANT_TESTS_C_HOST_C_ENTRY_SUPPORT_H
