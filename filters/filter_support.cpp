/*
 * Host-side helpers shared by the AviSynth filter classes. The construction checks raise the first
 * failing message through the host. chooseRowKernel picks a row kernel no wider than the host's
 * flags allow. The luma views wrap a host frame's Y plane for the walk. takeInPlaceOutput decides
 * whether a call writes into its source frame or into a new one.
 */
#include "filters/filter_support.h"

namespace quorvant {

void checkFirstClip(const VideoInfo& vi, int cpuFlag, const CheckMessages& messages,
                    IScriptEnvironment* env) {
  // ThrowError does not return, so only the first failing check's message reaches the script.
  if (!vi.IsYV12()) env->ThrowError(messages.notYv12);
  if (vi.RowSize() < 128) env->ThrowError(messages.tooNarrow);
  if (!(env->GetCPUFlags() & cpuFlag)) env->ThrowError(messages.missingCpu);
}

void checkExtraClip(const VideoInfo& vi, const PClip& extra, const CheckMessages& messages,
                    IScriptEnvironment* env) {
  const VideoInfo& other = extra->GetVideoInfo();
  if (other.width != vi.width) env->ThrowError(messages.widthsDiffer);
  if (other.height != vi.height) env->ThrowError(messages.heightsDiffer);
}

RowKernel chooseRowKernel(Operation operation, IScriptEnvironment* env) {
  // With SSE2 in the host's flags any form up to AVX2 may be chosen from the detected features;
  // without it the choice stops at MMX.
  const InstructionSet ceiling =
      (env->GetCPUFlags() & CPUF_SSE2) ? InstructionSet::avx2 : InstructionSet::mmx;
  return rowKernel(operation, chooseInstructionSet(detectProcessorFeatures(), ceiling));
}

PlaneView lumaReadView(const PVideoFrame& frame) {
  return PlaneView{frame->GetReadPtr(PLANAR_Y), frame->GetPitch(PLANAR_Y),
                   frame->GetRowSize(PLANAR_Y), frame->GetHeight(PLANAR_Y)};
}

MutablePlaneView lumaWriteView(const PVideoFrame& frame) {
  return MutablePlaneView{frame->GetWritePtr(PLANAR_Y), frame->GetPitch(PLANAR_Y),
                          frame->GetRowSize(PLANAR_Y), frame->GetHeight(PLANAR_Y)};
}

// On return, source is empty exactly when the result is the source frame itself; callers test it
// to choose their read view.
PVideoFrame takeInPlaceOutput(PVideoFrame& source, const VideoInfo& vi, IScriptEnvironment* env) {
  // Another holder shares the frame, so writing into it would change their pixels; source keeps
  // its handle for reading.
  if (!source->IsWritable()) return env->NewVideoFrame(vi, FRAME_ALIGN);
  PVideoFrame output = source;  // two handles for a moment ...
  source = PVideoFrame();       // ... and one again: the frame stays writable
  return output;
}

}  // namespace quorvant
