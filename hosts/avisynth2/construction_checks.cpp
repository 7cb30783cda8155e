/*
 * Checks a filter's first clip (YV12 test, row size, the host's CPU flag) and an extra clip's
 * frame size against it, raising each failure through the host environment's ThrowError.
 */
#include "hosts/avisynth2/construction_checks.h"

namespace quorvant {

void checkFirstClip(const VideoInfo& vi, int cpuFlag, const CheckMessages& messages,
                    IScriptEnvironment* env) {
  if (!vi.IsYV12()) env->ThrowError(messages.notYv12);
  // RowSize counts bytes; for YV12's 8-bit luma a width of 128 gives exactly 128.
  if (vi.RowSize() < 128) env->ThrowError(messages.tooNarrow);
  if (!(env->GetCPUFlags() & cpuFlag)) env->ThrowError(messages.missingCpu);
}

void checkExtraClip(const VideoInfo& vi, const PClip& extra, const CheckMessages& messages,
                    IScriptEnvironment* env) {
  const VideoInfo& other = extra->GetVideoInfo();
  if (other.width != vi.width) env->ThrowError(messages.widthsDiffer);
  if (other.height != vi.height) env->ThrowError(messages.heightsDiffer);
}

}  // namespace quorvant
