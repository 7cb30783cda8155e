/*
 * The AviSynth Sign filter, an in-place walk over one clip. The constructor checks the clip and
 * fixes the row kernel; each frame is written into its source frame when only this call holds it.
 */
#include "filters/sign.h"

#include "filters/filter_support.h"
#include "filters/plane_walk.h"

namespace quorvant {

Sign::Sign(const PClip& child, IScriptEnvironment* env) : GenericVideoFilter(child) {
  // Without an extra clip, checkExtraClip is never called, so the width and height messages stay
  // null.
  static const CheckMessages messages = {"Sign requires YV12.",
                                         "Sign requires frame width at least 128.",
                                         "Sign requires MMX.", nullptr, nullptr};
  checkFirstClip(vi, CPUF_MMX, messages, env);
  row = chooseRowKernel(Operation::sign, env);
}

PVideoFrame Sign::GetFrame(int n, IScriptEnvironment* env) {
  PVideoFrame source = child->GetFrame(n, env);
  PVideoFrame output = takeInPlaceOutput(source, vi, env);
  const MutablePlaneView dst = lumaWriteView(output);
  // If source was emptied, output is that same frame and serves as the input.
  const PlaneView inputs[] = {source ? lumaReadView(source) : lumaReadView(output)};
  walkPlanes(row, dst, inputs, 1, RowAmounts{}, OutputFrame::inPlace);
  return output;
}

}  // namespace quorvant
