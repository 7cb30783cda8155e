// The construction checks of a script call, on a description of its clips
// that each host makes from its own, under the rules of the host's entry,
// which also give the message of each failure.
#ifndef QUORVANT_FILTERS_CLIP_CHECKS_H
#define QUORVANT_FILTERS_CLIP_CHECKS_H

#include "filters/function_table.h"

namespace quorvant {

// One clip of a call, as its host describes it.
struct ClipDescription {
  bool formatTaken;  // the host's verdict: its entry takes this format
  int countedWidth;  // the width the minimum-width rule counts
  int width;
  int height;
  int bitsPerSample;  // 0 where the host's description names no depth the entry knows
};

// A host entry's message for each check, in check order.
struct CheckFailureMessages {
  const char* format;
  const char* tooNarrow;
  const char* missingCpu;
  const char* widthsDiffer;
  const char* heightsDiffer;
  const char* depthsDiffer;
};

// What a host's entry requires besides a format it takes and equal sizes,
// and what it says when a check fails.
struct CheckRules {
  int minimumWidth;  // of the first clip's counted width
  bool cpuReported;  // the host reports what the function requires of the processor
  CheckFailureMessages messages;
};

// The message of the first failing check of a call of `function` over
// clips[0 .. inputCount(function)) (the first clip, then the extra clips in
// member order), or null when every check passes. In this order: the first
// clip's format, its counted width, the processor; then for each other clip
// its width, its height, then its bits per sample.
const char* checkClips(const ScriptFunction& function, const ClipDescription* clips,
                       const CheckRules& rules);

}  // namespace quorvant

#endif  // QUORVANT_FILTERS_CLIP_CHECKS_H
