#include "filters/plane_walk.h"

#include <limits.h>

namespace quorvant {

WalkGeometry walkGeometry(int rowWidth, int pitch, int height) {
  WalkGeometry g;
  g.rowWidth = rowWidth > 0 ? rowWidth : 0;
  g.height = height > 0 ? height : 0;
  // Rounded up to 16 in 64 bits so that a width near the int limit cannot wrap.
  const long long rounded = (static_cast<long long>(g.rowWidth) + 15) & ~15LL;
  g.alignedWidth = rounded <= pitch ? static_cast<int>(rounded) : g.rowWidth;
  return g;
}

WalkGeometry fitGeometry(WalkGeometry g, int pitch, int rowWidth, int height) {
  if (height < g.height) g.height = height > 0 ? height : 0;
  const int width = rowWidth > 0 ? rowWidth : 0;
  if (width < g.rowWidth) {
    g.rowWidth = width;
    g.alignedWidth = width;
  }
  // Rows other than the last reach the aligned width; beyond a plane's
  // pitch that would be its next row, or nothing after its last one.
  if (g.alignedWidth > g.rowWidth && g.alignedWidth > pitch) g.alignedWidth = g.rowWidth;
  return g;
}

void walkPlanes(const PlaneKernel& kernel, const MutablePlaneView& output, const PlaneView* inputs,
                int inputCount, RowCover cover) {
  const PlaneView& first = inputs[0];
  WalkGeometry g = walkGeometry(first.rowWidth, first.pitch, first.height);
  if (cover == RowCover::exact) g.alignedWidth = g.rowWidth;
  for (int i = 1; i < inputCount; ++i) {
    g = fitGeometry(g, inputs[i].pitch, inputs[i].rowWidth, inputs[i].height);
  }
  g = fitGeometry(g, output.pitch, output.rowWidth, output.height);
  if (g.height <= 0) return;
  const int lastRowWidth = cover == RowCover::aligned ? g.alignedWidth : g.rowWidth;
  // An operation with fewer inputs gets the first one in their place; its
  // kernel does not read them. The row starts are kept here and each moves
  // by its own pitch: read through the views, they would be read again
  // after every call.
  const PlaneView& second = inputs[inputCount > 1 ? 1 : 0];
  const PlaneView& third = inputs[inputCount > 2 ? 2 : 0];
  uint8_t* out = output.data;
  const uint8_t* a = first.data;
  const uint8_t* b = second.data;
  const uint8_t* c = third.data;
  const ptrdiff_t outPitch = output.pitch, aPitch = first.pitch, bPitch = second.pitch,
                  cPitch = third.pitch;
  const int width = g.alignedWidth;
  // Widths in bytes become whole samples for the kernel.
  const int sampleShift = kernel.sampleBytes > 1 ? 1 : 0;
  // Rows covered over that width: all but the last, and the last too when
  // its width is the same.
  const int fullRows = lastRowWidth == width ? g.height : g.height - 1;
  // Where every plane's pitch is that width, those rows follow one another
  // without a gap in every plane, so one call covers many of them as one
  // run of bytes (as many as an int counts): the same bytes, without a call
  // and its set-up per row.
  const bool gapless =
      width > 0 && outPitch == width && aPitch == width && bPitch == width && cPitch == width;
  const int rowsPerCall = gapless ? INT_MAX / width : 1;
  for (int y = 0;;) {
    const int rows = y < fullRows ? (fullRows - y < rowsPerCall ? fullRows - y : rowsPerCall) : 1;
    const int bytes = y < fullRows ? rows * width : lastRowWidth;
    kernel.row(out, a, b, c, bytes >> sampleShift, kernel.amounts);
    y += rows;
    if (y >= g.height) break;
    out += rows * outPitch;
    a += rows * aPitch;
    b += rows * bPitch;
    c += rows * cPitch;
  }
}

}  // namespace quorvant
