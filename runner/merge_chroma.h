// MergeChroma(clip luma, clip chroma): frame n has luma's Y plane and
// chroma's U and V planes; the clip has luma's description. Puts the colour
// back on a filter's new frames, whose chroma the host hands out grey:
//
//   MergeChroma(Clamp(s, upper, lower, 8, 8), s)
//
// Both clips must be YV12 (or I420) of one size, otherwise the call fails
// with "MergeChroma requires YV12.", "MergeChroma: widths do not match." or
// "MergeChroma: heights do not match.".
#ifndef QUORVANT_RUNNER_MERGE_CHROMA_H
#define QUORVANT_RUNNER_MERGE_CHROMA_H

#include "interfaces/avisynth.h"

namespace quorvant::runner {

// The creator, registered with parameters "cc".
AVSValue AVS_CDECL CreateMergeChroma(AVSValue args, void* userData, IScriptEnvironment* env);

}  // namespace quorvant::runner

#endif  // QUORVANT_RUNNER_MERGE_CHROMA_H
