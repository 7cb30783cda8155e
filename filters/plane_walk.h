// The walk: how an operation's row kernel visits the planes of one call.
// The first input's plane sets the geometry; every row but the last is
// covered over the aligned width, the last over the width that the frame
// policy sets. Row kernels compute each byte from the input bytes at its own
// index, so the order in which a row is covered does not change what is
// written; the walk only sets which bytes are.
#ifndef QUORVANT_FILTERS_PLANE_WALK_H
#define QUORVANT_FILTERS_PLANE_WALK_H

#include "filters/plane_view.h"
#include "kernels/row_kernels.h"

namespace quorvant {

// How a function chooses its output frame, which also sets its fetch order
// and its last row:
//  - inPlace: the first clip's frame itself when only the call holds it,
//    else a new frame. The extra clips' frames are fetched first, the first
//    clip's last, so that no handle of the call but one holds it when the
//    choice is made. The last row is written over exactly the row width:
//    the first clip's frame may end there.
//  - newFrame: always a new frame. The first clip's frame is fetched first,
//    then the extra clips' in member order. Every row is written over the
//    aligned width.
enum class OutputFrame { inPlace, newFrame };

struct WalkGeometry {
  int rowWidth;      // W: bytes of luma in a row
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
// order; the output may be inputs[0] itself) with `row`: rows 0 to H - 2
// over A, row H - 1 over W (inPlace) or A (newFrame). No row when H is 0.
// Where every plane's pitch is A, rows follow one another without a gap
// and one call of `row` covers many of them.
void walkPlanes(RowKernel row, const MutablePlaneView& output, const PlaneView* inputs,
                int inputCount, RowAmounts amounts, OutputFrame policy);

}  // namespace quorvant

#endif  // QUORVANT_FILTERS_PLANE_WALK_H
