/*
 * The AviSynth ShiftedMinimum filter. The constructor checks the first clip and the limit clip,
 * then fixes the row kernel once. Each frame fetches the limit frame before the source, so that
 * the source handle is the call's only one when takeInPlaceOutput decides whether to write into
 * it.
 */
#include "filters/shifted_minimum.h"

#include "filters/filter_support.h"
#include "filters/plane_walk.h"

namespace quorvant {

ShiftedMinimum::ShiftedMinimum(const PClip& child, uint8_t shiftAmount, const PClip& limitClip,
                               IScriptEnvironment* env)
    : GenericVideoFilter(child), shift(shiftAmount), limit(limitClip) {
  static const CheckMessages messages = {
      "ShiftedMinimum requires YV12.", "ShiftedMinimum requires frame width at least 128.",
      "ShiftedMinimum requires MMX.", "ShiftedMinimum: widths do not match.",
      "ShiftedMinimum: heights do not match."};
  checkFirstClip(vi, CPUF_MMX, messages, env);
  checkExtraClip(vi, limit, messages, env);
  row = chooseRowKernel(Operation::shiftedMinimum, env);
}

PVideoFrame ShiftedMinimum::GetFrame(int n, IScriptEnvironment* env) {
  // Fetched first so that no later handle of this call shares the source frame.
  const PVideoFrame limitFrame = limit->GetFrame(n, env);
  PVideoFrame source = child->GetFrame(n, env);
  PVideoFrame output = takeInPlaceOutput(source, vi, env);
  const MutablePlaneView dst = lumaWriteView(output);
  // An emptied source means the output is the source frame, so the kernel reads and writes the
  // same bytes.
  const PlaneView inputs[] = {source ? lumaReadView(source) : lumaReadView(output),
                              lumaReadView(limitFrame)};
  walkPlanes(row, dst, inputs, 2, RowAmounts{shift, 0}, OutputFrame::inPlace);
  return output;
}

}  // namespace quorvant
