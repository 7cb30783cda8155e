#include "filters/plane_walk.h"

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

void walkPlanes(RowKernel row, const MutablePlaneView& output, const PlaneView* inputs,
                int inputCount, RowAmounts amounts, OutputFrame policy) {
  const PlaneView& first = inputs[0];
  WalkGeometry g = walkGeometry(first.rowWidth, first.pitch, first.height);
  for (int i = 1; i < inputCount; ++i) {
    g = fitGeometry(g, inputs[i].pitch, inputs[i].rowWidth, inputs[i].height);
  }
  g = fitGeometry(g, output.pitch, output.rowWidth, output.height);
  const int lastRowWidth = policy == OutputFrame::inPlace ? g.rowWidth : g.alignedWidth;
  // An operation with fewer inputs gets the first one in their place; its
  // kernel does not read them.
  const PlaneView& second = inputs[inputCount > 1 ? 1 : 0];
  const PlaneView& third = inputs[inputCount > 2 ? 2 : 0];
  for (int y = 0; y < g.height; ++y) {
    const int width = y + 1 < g.height ? g.alignedWidth : lastRowWidth;
    row(output.row(y), first.row(y), second.row(y), third.row(y), width, amounts);
  }
}

}  // namespace quorvant
