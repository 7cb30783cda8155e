#include "filters/clip_checks.h"

namespace quorvant {

ClipFault checkClips(const ScriptFunction& function, const ClipDescription* clips, int cpuFlags,
                     CheckRules rules) {
  const ClipDescription& first = clips[0];
  if (!first.formatTaken) return ClipFault::format;
  if (first.countedWidth < rules.minimumWidth) return ClipFault::tooNarrow;
  if (rules.cpuFlagRequired && !(cpuFlags & function.cpuFlag)) return ClipFault::missingCpu;
  for (int i = 1; i < inputCount(function); ++i) {
    if (clips[i].width != first.width) return ClipFault::widthsDiffer;
    if (clips[i].height != first.height) return ClipFault::heightsDiffer;
    if (clips[i].bitsPerSample != first.bitsPerSample) return ClipFault::depthsDiffer;
  }
  return ClipFault::none;
}

const char* messageOf(const CheckMessages& messages, ClipFault fault) {
  switch (fault) {
    case ClipFault::none:
      return nullptr;
    case ClipFault::format:
      return messages.notYv12;
    case ClipFault::tooNarrow:
      return messages.tooNarrow;
    case ClipFault::missingCpu:
      return messages.missingCpu;
    case ClipFault::widthsDiffer:
      return messages.widthsDiffer;
    case ClipFault::heightsDiffer:
      return messages.heightsDiffer;
    case ClipFault::depthsDiffer:
      return messages.depthsDiffer;
  }
  return nullptr;
}

}  // namespace quorvant
