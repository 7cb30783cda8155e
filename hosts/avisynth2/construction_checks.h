// The checks every filter runs when it is constructed, each raising its
// message through the host; the first failure is the only one reported.
#ifndef QUORVANT_HOSTS_AVISYNTH2_CONSTRUCTION_CHECKS_H
#define QUORVANT_HOSTS_AVISYNTH2_CONSTRUCTION_CHECKS_H

#include "filters/function_table.h"
#include "interfaces/avisynth.h"

namespace quorvant {

// Pixel type YV12 or I420, row size at least 128, the host reports cpuFlag.
void checkFirstClip(const VideoInfo& vi, int cpuFlag, const CheckMessages& messages,
                    IScriptEnvironment* env);

// The extra clip's width, then its height, must equal the first clip's.
void checkExtraClip(const VideoInfo& vi, const PClip& extra, const CheckMessages& messages,
                    IScriptEnvironment* env);

}  // namespace quorvant

#endif  // QUORVANT_HOSTS_AVISYNTH2_CONSTRUCTION_CHECKS_H
