// What the C-interface tests share, over our host of the C interface
// (conformance/avisynth_c/test_host.h): a fixture that loads the built
// library into a fresh host and checks afterwards that nothing is held and
// no fault was seen; the host's answers in the tests' terms (arguments, a
// frame's bytes copied out, the logs as lists); script calls built from the
// conformance suite's facts; and the output frame that a call must give.
#ifndef QUORVANT_TESTS_C_HOST_C_ENTRY_SUPPORT_H
#define QUORVANT_TESTS_C_HOST_C_ENTRY_SUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conformance/avisynth_c/test_host.h"
#include "conformance/case_list.h"
#include "conformance/facts.h"

namespace quorvant::test::c_host {

using avsc::CallResult;
using avsc::ClipValue;
using avsc::FrameSharing;
using avsc::Host;
using avsc::HostCounts;
using avsc::kNewFrameByte;
using avsc::kPlaneY;
using avsc::pattern8;
using avsc::PluginEntry;
using avsc::Registration;
using avsc::sourceByte;
using avsc::SourcePattern;
using avsc::sourceProperties;

class CEntryTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  const PluginEntry plugin = avsc::loadPlugin(QUORVANT_PLUGIN_PATH);
  Host host{plugin};
  std::string description;  // the entry's answer
};

// A clip's description (default: planar 4:2:0, 8 bits).
AVS_VideoInfo videoInfo(int width, int height, int frames, unsigned pixelType = AVS_CS_YV12);

// One plane of a frame over its whole pitch and height (all sizes in
// bytes); a plane the frame does not have is 0 by 0 with pitch 0.
struct PlaneBytes {
  int pitch = 0;
  int rowSize = 0;
  int height = 0;
  std::vector<uint8_t> bytes;

  uint8_t at(int x, int y) const { return bytes[size_t(y) * size_t(pitch) + size_t(x)]; }
  uint8_t& at(int x, int y) { return bytes[size_t(y) * size_t(pitch) + size_t(x)]; }
};

struct FrameBytes {
  PlaneBytes y, u, v, a;
  bool operator==(const FrameBytes& other) const;
};

// A frame request's answer, the frame given back at once: its bytes, its
// property map (a token, 0 for none) and the id of the source clip that
// made it (0 for a new frame of the host); or the error text it failed
// with.
struct CapturedFrame {
  bool ok = false;
  FrameBytes bytes;
  long properties = 0;
  int madeBy = 0;
  std::string error;
};
CapturedFrame captureFrame(Host& host, const ClipValue& clip, int n);

// A script argument: a clip (borrowed from the caller for the call) or an
// integer.
struct Argument {
  Argument(const ClipValue& clip) : value(clip.get()) {}
  Argument(int integer) : value{AVS_TYPE_INT, 0, {nullptr}} { value.d.integer = integer; }
  AVS_Value value;
};

// Calls a registered function as a script would.
CallResult call(Host& host, const char* name, const std::vector<Argument>& args);

// The clip ids of one of the host's logs, in order.
std::vector<int> logged(const avsc::ClipLog& log);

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

// `count` source clips of one description, ids 1 to count, their luma
// hashed.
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
// id `id`: luma samples hashed within 0 to 2^bits - 1, or over every
// two-byte value; chroma and alpha bytes hashed; frame n's properties
// sourceProperties(id, n).
ClipValue depthClip(Host& host, const PixelFormat& format, const Geometry& g, int id,
                    SampleRange range, FrameSharing policy);
// The same with every luma sample `value`.
ClipValue constantDepthClip(Host& host, const PixelFormat& format, const Geometry& g, int id,
                            int value, FrameSharing policy);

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
