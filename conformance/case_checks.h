// What every entry's driver says and checks alike about the cases, apart
// from any host interface: case names, the walked width of the output rows,
// a clip description, and the order of fetches and releases by clip id
// (1 for the first clip, in argument order).
#ifndef QUORVANT_CONFORMANCE_CASE_CHECKS_H
#define QUORVANT_CONFORMANCE_CASE_CHECKS_H

#include "base/c_runtime.h"
#include "conformance/case_list.h"
#include "conformance/facts.h"
#include "conformance/report.h"

namespace quorvant::test {

// ", integers 20 0" for a function that takes some.
Text integersText(const FunctionFacts& f, const Integers& integers);

// A worked value of the suite at 8 bits, as one at a depth.
DepthWorkedValue atEightBits(const WorkedValue& v);

// "Unsign(SubtractAndSign) of 200 100 is 228", and above 8 bits "... at 10
// bits of ..."; null functions when the facts have no such function (the
// case then fails).
Text workedValueName(const DepthWorkedValue& v, const FunctionFacts* f, const FunctionFacts* outer);

// "first, limit": the clips in the order in which the function fetches.
Text fetchOrderText(const FunctionFacts& f);

// The width that rows other than the last are written over: the row width
// rounded up to 16 when the pitch holds that, else the row width.
int alignedWidth(int width, int pitch);

// A clip description of either AviSynth interface (their fields have the
// same names): 25 frames a second, 10 frames.
template <class VideoInfo>
VideoInfo clipDescription(int width, int height, int pixelType) {
  VideoInfo vi;
  memset(&vi, 0, sizeof vi);
  vi.width = width;
  vi.height = height;
  vi.fps_numerator = 25;
  vi.fps_denominator = 1;
  vi.num_frames = 10;
  vi.pixel_type = pixelType;
  return vi;
}

// One get_frame fetched each clip once, in the function's order.
void checkFetchOrder(Report& report, const FunctionFacts& f, const int* ids, int count);

// Freeing the filter released its extra clips in reverse member order
// (their argument order), then the first clip.
void checkReleaseOrder(Report& report, const FunctionFacts& f, const int* ids, int count);

}  // namespace quorvant::test

#endif  // QUORVANT_CONFORMANCE_CASE_CHECKS_H
