// The construction checks' rules of the AviSynth entries (version 2 and C):
// a first clip whose counted width is at least 128, what the function
// requires of the processor among the host's flags, and the messages of
// the function's row. The entries differ in the message for a format (the
// version-2 entry takes YV12 alone) and, on ARM, for the processor (the C
// entry requires NEON there).
#ifndef QUORVANT_HOSTS_AVISYNTH_CHECK_RULES_H
#define QUORVANT_HOSTS_AVISYNTH_CHECK_RULES_H

#include "filters/clip_checks.h"
#include "filters/function_table.h"
#include "hosts/avisynth/cpu_flags.h"

namespace quorvant {

constexpr int kAvisynthMinimumWidth = 128;

// The rules for a call of `function` through `entry` under the host's flags.
constexpr CheckRules avisynthCheckRules(AvisynthEntry entry, const ScriptFunction& function,
                                        int cpuFlags, FlagFamily family = kHostFlagFamily) {
  const CheckMessages& messages = function.messages;
  const bool cEntry = entry == AvisynthEntry::c;
  return CheckRules{
      kAvisynthMinimumWidth,
      reportsRequiredCpu(entry, function, cpuFlags, family),
      {cEntry ? messages.notPlanarYuvOrY : messages.notYv12, messages.tooNarrow,
       cEntry && family == FlagFamily::arm ? messages.missingNeon : messages.missingCpu,
       messages.widthsDiffer, messages.heightsDiffer, messages.depthsDiffer}};
}

}  // namespace quorvant

#endif  // QUORVANT_HOSTS_AVISYNTH_CHECK_RULES_H
