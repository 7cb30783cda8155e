// MergeChroma(clip luma, clip chroma): frame n has luma's Y plane and
// chroma's U and V planes, and luma's properties; the clip has luma's
// description. Puts one clip's colour on another's picture:
//
//   MergeChroma(Clamp(s, upper, lower, 8, 8), t)
//
// Both clips must be planar YUV of one layout and size (any subsampling,
// 8 to 16 bits), otherwise the call fails with "MergeChroma requires
// planar YUV.", "MergeChroma: bit depths do not match.", "MergeChroma:
// chroma subsamplings do not match.", "MergeChroma: widths do not match."
// or "MergeChroma: heights do not match.".
#ifndef QUORVANT_RUNNER_MERGE_CHROMA_H
#define QUORVANT_RUNNER_MERGE_CHROMA_H

#include "interfaces/avisynth.h"

namespace quorvant::runner {

// The creator, registered with parameters "cc".
AVSValue AVS_CDECL CreateMergeChroma(AVSValue args, void* userData, IScriptEnvironment* env);

}  // namespace quorvant::runner

#endif  // QUORVANT_RUNNER_MERGE_CHROMA_H
