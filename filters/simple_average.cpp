/*
 * Builds a filter that averages the luma of two clips into a newly allocated frame. The
 * constructor checks both clips and picks a row kernel once, and each GetFrame walks frame n of
 * both clips with that kernel.
 */
#include "filters/simple_average.h"

#include "filters/filter_support.h"
#include "filters/plane_walk.h"

namespace quorvant {

SimpleAverage::SimpleAverage(const PClip& child, const PClip& secondClip, IScriptEnvironment* env)
    : GenericVideoFilter(child), second(secondClip) {
  static const CheckMessages messages = {
      "SimpleAverage requires YV12.", "SimpleAverage requires frame width at least 128.",
      "SimpleAverage requires MMX.", "SimpleAverage: widths do not match.",
      "SimpleAverage: heights do not match."};
  checkFirstClip(vi, CPUF_MMX, messages, env);
  checkExtraClip(vi, second, messages, env);
  row = chooseRowKernel(Operation::simpleAverage, env);
}

PVideoFrame SimpleAverage::GetFrame(int n, IScriptEnvironment* env) {
  const PVideoFrame source = child->GetFrame(n, env);
  const PVideoFrame secondFrame = second->GetFrame(n, env);
  PVideoFrame output = env->NewVideoFrame(vi, FRAME_ALIGN);
  // The child's luma is input 0 and the second clip's is input 1, and the count of 2 passed to
  // walkPlanes must match this array.
  const PlaneView inputs[] = {lumaReadView(source), lumaReadView(secondFrame)};
  walkPlanes(row, lumaWriteView(output), inputs, 2, RowAmounts{}, OutputFrame::newFrame);
  return output;
}

}  // namespace quorvant
