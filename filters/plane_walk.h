// The walk: how an operation's row kernel visits the planes of one call.
// The first input's plane sets the geometry; the cover says over which width
// each row is computed. Row kernels compute each sample from the input
// samples at its own index, so the order in which a row is covered does not
// change what is written; the walk only sets which bytes are.
#ifndef QUORVANT_FILTERS_PLANE_WALK_H
#define QUORVANT_FILTERS_PLANE_WALK_H

#include "filters/plane_view.h"
#include "kernels/row_kernels.h"

namespace quorvant {

// Over which width the rows of a plane are computed (widths in bytes):
//  - alignedButLast: rows 0 to H - 2 over the aligned width A, the last row
//    over exactly the row width W (a frame may end there): for output
//    written into the first clip's frame when only the call holds it;
//  - aligned: every row over A: for output always into a new frame;
//  - exact: every row over W.
enum class RowCover { alignedButLast, aligned, exact };

// The operation of one filter, fixed when the filter is made: the row
// kernel in the form chosen for this processor and sample size, the bytes
// of one sample (1 or 2) and the call's amounts.
struct PlaneKernel {
  RowKernel row;
  int sampleBytes;
  RowAmounts amounts;
};

struct WalkGeometry {
  int rowWidth;      // W: bytes of samples in a row
  int alignedWidth;  // A: W rounded up to 16 when the pitch holds that, else W
  int height;        // H: rows
};

// Geometry of a plane; negative widths and heights count as 0.
WalkGeometry walkGeometry(int rowWidth, int pitch, int height);

// Limits the geometry to what another plane of the call holds, so that a
// plane smaller than the first is never read or written past its rows:
// rows beyond its height are skipped, and when its row width is below W or
// its pitch below A, the widths shrink to what it holds. A plane of the
// same size changes nothing.
WalkGeometry fitGeometry(WalkGeometry geometry, int pitch, int rowWidth, int height);

// Writes `output` from inputs[0 .. inputCount) (1 to 3, in the operation's
// order; the output may be inputs[0] itself) with the kernel, each row over
// the width that `cover` gives it (in whole samples). No row when H is 0.
// Where every plane's pitch is the covered width, rows follow one another
// without a gap and one call of the row kernel covers many of them.
void walkPlanes(const PlaneKernel& kernel, const MutablePlaneView& output, const PlaneView* inputs,
                int inputCount, RowCover cover);

}  // namespace quorvant

#endif  // QUORVANT_FILTERS_PLANE_WALK_H
