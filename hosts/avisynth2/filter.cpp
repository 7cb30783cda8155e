#include "hosts/avisynth2/filter.h"

#include "filters/plane_walk.h"
#include "hosts/avisynth2/construction_checks.h"

namespace quorvant {
namespace {

PlaneView lumaReadView(const PVideoFrame& frame) {
  return PlaneView{frame->GetReadPtr(PLANAR_Y), frame->GetPitch(PLANAR_Y),
                   frame->GetRowSize(PLANAR_Y), frame->GetHeight(PLANAR_Y)};
}

// Asks the frame for its write address once; the frame must be writable.
MutablePlaneView lumaWriteView(const PVideoFrame& frame) {
  return MutablePlaneView{frame->GetWritePtr(PLANAR_Y), frame->GetPitch(PLANAR_Y),
                          frame->GetRowSize(PLANAR_Y), frame->GetHeight(PLANAR_Y)};
}

}  // namespace

Avisynth2Filter::Avisynth2Filter(const ScriptFunction& scriptFunction, const AVSValue& args,
                                 InstructionSet ceiling, IScriptEnvironment* env)
    : GenericVideoFilter(args[0].AsClip()), function(scriptFunction) {
  for (int i = 0; i < function.extraClipCount; ++i) {
    extraClips[i] = args[function.extraClips[i].position].AsClip();
  }
  const RowAmounts amounts =
      rowAmounts(function, 8, [&args](int position) { return args[position].AsInt(); });

  checkFirstClip(vi, function.cpuFlag, function.messages, env);
  for (int i = 0; i < function.extraClipCount; ++i) {
    checkExtraClip(vi, extraClips[i], function.messages, env);
  }
  kernel = PlaneKernel{rowKernelForProcessor(function.operation, ceiling, 1), 1, amounts};
}

PVideoFrame Avisynth2Filter::GetFrame(int n, IScriptEnvironment* env) {
  const int clipCount = 1 + function.extraClipCount;
  // The i-th fetch's frame; none past the clip count.
  auto fetch = [&](int i) {
    if (i >= clipCount) return PVideoFrame();
    const int clip = fetchedClip(function, i);
    return (clip == 0 ? child : extraClips[clip - 1])->GetFrame(n, env);
  };
  static_assert(kMaxClips == 3, "one fetch per clip");
  // In fetch order, and released in reverse order on every way out.
  const PVideoFrame frames[kMaxClips] = {fetch(0), fetch(1), fetch(2)};

  PlaneView inputs[kMaxClips];
  int sourceAt = 0;
  for (int i = 0; i < clipCount; ++i) {
    const int clip = fetchedClip(function, i);
    inputs[clip] = lumaReadView(frames[i]);
    if (clip == 0) sourceAt = i;
  }
  const PVideoFrame& source = frames[sourceAt];
  const bool inPlace = function.output == OutputFrame::inPlace && source->IsWritable();
  const PVideoFrame created = inPlace ? PVideoFrame() : env->NewVideoFrame(vi, FRAME_ALIGN);
  const PVideoFrame& output = inPlace ? source : created;
  walkPlanes(kernel, lumaWriteView(output), inputs, clipCount, rowCoverOf(function.output));
  return output;
}

}  // namespace quorvant
