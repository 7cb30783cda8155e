// The construction checks of a script call, on a description of its clips
// that each host makes from its own: the kind of the first failing check,
// which each host turns into its own message.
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

// What a host's entry requires besides a format it takes and equal sizes.
struct CheckRules {
  int minimumWidth;      // of the first clip's counted width
  bool cpuFlagRequired;  // the function's CPU flag among the host's
};

// The AviSynth interfaces' entries (version 2 and C): a first clip whose
// row is at least 128 bytes, and the function's CPU flag.
inline constexpr CheckRules kAvisynthCheckRules = {128, true};

// In check order.
enum class ClipFault {
  none,
  format,
  tooNarrow,
  missingCpu,
  widthsDiffer,
  heightsDiffer,
  depthsDiffer
};

// The first failing check of a call of `function` over
// clips[0 .. inputCount(function)) (the first clip, then the extra clips in
// member order), in this order: the first clip's format, its counted width,
// the CPU flag; then for each other clip its width, its height, then its
// bits per sample.
ClipFault checkClips(const ScriptFunction& function, const ClipDescription* clips, int cpuFlags,
                     CheckRules rules);

// The AviSynth interfaces' message for a fault (for a format: the version-2
// entry's); null for none.
const char* messageOf(const CheckMessages& messages, ClipFault fault);

}  // namespace quorvant

#endif  // QUORVANT_FILTERS_CLIP_CHECKS_H
