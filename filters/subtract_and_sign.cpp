/*
 * Builds a filter that combines the luma of two clips, writing into the first clip's frame where
 * it can. The constructor checks both clips and picks a row kernel once. GetFrame takes its output
 * from takeInPlaceOutput, then walks the luma with that kernel.
 */
#include "filters/subtract_and_sign.h"

#include "filters/filter_support.h"
#include "filters/plane_walk.h"

namespace quorvant {

SubtractAndSign::SubtractAndSign(const PClip& child, const PClip& secondClip,
                                 IScriptEnvironment* env)
    : GenericVideoFilter(child), second(secondClip) {
  static const CheckMessages messages = {
      "SubtractAndSign requires YV12.", "SubtractAndSign requires frame width at least 128.",
      "SubtractAndSign requires MMX.", "SubtractAndSign: widths do not match.",
      "SubtractAndSign: heights do not match."};
  checkFirstClip(vi, CPUF_MMX, messages, env);
  checkExtraClip(vi, second, messages, env);
  row = chooseRowKernel(Operation::subtractAndSign, env);
}

PVideoFrame SubtractAndSign::GetFrame(int n, IScriptEnvironment* env) {
  const PVideoFrame secondFrame = second->GetFrame(n, env);
  PVideoFrame source = child->GetFrame(n, env);
  PVideoFrame output = takeInPlaceOutput(source, vi, env);
  const MutablePlaneView dst = lumaWriteView(output);
  // When source tests false after takeInPlaceOutput, the output itself is read as input 0, so the
  // walk reads and writes one plane.
  const PlaneView inputs[] = {source ? lumaReadView(source) : lumaReadView(output),
                              lumaReadView(secondFrame)};
  walkPlanes(row, dst, inputs, 2, RowAmounts{}, OutputFrame::inPlace);
  return output;
}

}  // namespace quorvant
