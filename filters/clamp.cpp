/*
 * Builds the Clamp filter. The constructor checks the main clip and both bound clips against one
 * set of messages, then picks the clamp row kernel. GetFrame fetches frame n from all three clips
 * and walks their luma rows into a new frame, handing the two margins to the kernel.
 */
#include "filters/clamp.h"

#include "filters/filter_support.h"
#include "filters/plane_walk.h"

namespace quorvant {

Clamp::Clamp(const PClip& child, const PClip& upperClip, const PClip& lowerClip,
             uint8_t upperAmount, uint8_t lowerAmount, IScriptEnvironment* env)
    : GenericVideoFilter(child),
      upper(upperClip),
      lower(lowerClip),
      upperMargin(upperAmount),
      lowerMargin(lowerAmount) {
  static const CheckMessages messages = {
      "Clamp requires YV12.", "Clamp requires frame width at least 128.", "Clamp requires SSE.",
      "Clamp: widths do not match.", "Clamp: heights do not match."};
  // Only the first clip is checked for the CPU flag; the bound clips need only match its size.
  checkFirstClip(vi, CPUF_SSE, messages, env);
  checkExtraClip(vi, upper, messages, env);
  checkExtraClip(vi, lower, messages, env);
  row = chooseRowKernel(Operation::clamp, env);
}

PVideoFrame Clamp::GetFrame(int n, IScriptEnvironment* env) {
  const PVideoFrame source = child->GetFrame(n, env);
  const PVideoFrame upperFrame = upper->GetFrame(n, env);
  const PVideoFrame lowerFrame = lower->GetFrame(n, env);
  PVideoFrame output = env->NewVideoFrame(vi, FRAME_ALIGN);
  // The order source, upper, lower is the order the kernel reads its inputs in, and 3 is their
  // count.
  const PlaneView inputs[] = {lumaReadView(source), lumaReadView(upperFrame),
                              lumaReadView(lowerFrame)};
  walkPlanes(row, lumaWriteView(output), inputs, 3, RowAmounts{upperMargin, lowerMargin},
             OutputFrame::newFrame);
  return output;
}

}  // namespace quorvant
