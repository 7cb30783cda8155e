// A luma operation as a VapourSynth filter: what its creator
// (hosts/vapoursynth/entry.cpp) fixed for one call, and the callbacks
// through which the host gets its frames and frees it. Every listed plane
// of an output frame is computed from the same plane of the input frames,
// row by row over exactly the plane's width; every other plane is the
// first clip's, passed on without a copy.
#ifndef QUORVANT_HOSTS_VAPOURSYNTH_FILTER_H
#define QUORVANT_HOSTS_VAPOURSYNTH_FILTER_H

#include "filters/function_table.h"
#include "filters/luma_call.h"
#include "interfaces/vapoursynth.h"

namespace quorvant {

// Fixed when the call is made and read-only afterwards, so that frames can
// be made on several threads at once.
struct VapourSynthFilter {
  LumaCall call;  // its function names the messages; the listed planes computed
  int inputCount;
  VSNode* inputs[kMaxClips];  // the first clip, then the others in the kernel's order
  int lastFrame[kMaxClips];   // requests past it ask for it
  int firstUse[kMaxClips];    // first index holding the same node: fetched once
  VSVideoInfo vi;             // the output's: the first clip's
};

// Whether two formats are the same: colour family, sample type, bits per
// sample and subsampling.
bool sameFormat(const VSVideoFormat& a, const VSVideoFormat& b);

// The callbacks for createVideoFilter2; the free callback also serves a
// creator that gives up before the node exists.
const VSFrame* VS_CALL getVapourSynthFrame(int n, int activationReason, void* instanceData,
                                           void** frameData, VSFrameContext* frameCtx, VSCore* core,
                                           const VSAPI* vsapi);
void VS_CALL freeVapourSynthFilter(void* instanceData, VSCore* core, const VSAPI* vsapi);

}  // namespace quorvant

#endif  // QUORVANT_HOSTS_VAPOURSYNTH_FILTER_H
