// The filter of every script function in the C plugin interface: what its
// creator (hosts/avisynth_c/entry.cpp) fixed, in its record's user_data,
// and the callbacks through which the host gets its frames and frees it.
// Each filter keeps its own state and shares only the read-only table of
// host functions.
#ifndef QUORVANT_HOSTS_AVISYNTH_C_FILTER_H
#define QUORVANT_HOSTS_AVISYNTH_C_FILTER_H

#include "filters/function_table.h"
#include "filters/luma_call.h"
#include "interfaces/avisynth_c.h"

namespace quorvant {

// The planes of a frame besides luma: U and V, alpha.
constexpr int kMaxOtherPlanes = 3;

// Fixed when the call is made and read-only afterwards, so that frames can
// be made on several threads at once.
struct AvisynthCFilter {
  const AvsCFunctions* host;             // outlives the filter
  int extraClipCount;                    // held so far
  AVS_Clip* extraClips[kMaxExtraClips];  // in member order, released in reverse
  LumaCall call;
  // The first clip's planes that a new frame gets from its frame.
  int otherPlanes[kMaxOtherPlanes];
  int otherPlaneCount;
};

// The callbacks in the filter's record.
AVS_VideoFrame* AVSC_CALL getAvisynthCFrame(AVS_FilterInfo* fi, int n);
int AVSC_CALL setAvisynthCCacheHints(AVS_FilterInfo* fi, int hints, int);
void AVSC_CALL freeAvisynthCFilter(AVS_FilterInfo* fi);

// Gives back the extra clips that the filter holds, in reverse member
// order, and its storage; also for a creator that gives up before the host
// holds the filter.
void deleteAvisynthCFilter(AvisynthCFilter* filter);

}  // namespace quorvant

#endif  // QUORVANT_HOSTS_AVISYNTH_C_FILTER_H
