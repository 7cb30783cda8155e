/*
 * Runs a call's construction checks in a fixed order and returns only the earliest failure's
 * message: the first clip's format, width and processor, then each other clip's size and depth.
 */
#include "filters/clip_checks.h"

namespace quorvant {

const char* checkClips(const ScriptFunction& function, const ClipDescription* clips,
                       const CheckRules& rules) {
  const CheckFailureMessages& failure = rules.messages;
  const ClipDescription& first = clips[0];
  if (!first.formatTaken) return failure.format;
  if (first.countedWidth < rules.minimumWidth) return failure.tooNarrow;
  if (!rules.cpuReported) return failure.missingCpu;
  // Starts at 1 and compares each clip with the first, so clips must hold inputCount(function)
  // entries.
  for (int i = 1; i < inputCount(function); ++i) {
    if (clips[i].width != first.width) return failure.widthsDiffer;
    if (clips[i].height != first.height) return failure.heightsDiffer;
    if (clips[i].bitsPerSample != first.bitsPerSample) return failure.depthsDiffer;
  }
  return nullptr;
}

}  // namespace quorvant
