// A luma operation as a VapourSynth filter: what one call fixes, the checks
// of its clips, and the callbacks through which the host gets its frames.
// Every listed plane of an output frame is computed from the same plane of
// the input frames, row by row over exactly the plane's width; every other
// plane is the first clip's, passed on without a copy.
#ifndef QUORVANT_HOSTS_VAPOURSYNTH_FILTER_H
#define QUORVANT_HOSTS_VAPOURSYNTH_FILTER_H

#include <stdint.h>

#include "filters/function_table.h"
#include "interfaces/vapoursynth.h"
#include "kernels/row_kernels.h"

namespace quorvant {

constexpr int kMaxVapourSynthPlanes = 3;

// Fixed when the call is made and read-only afterwards, so that frames can
// be made on several threads at once.
struct VapourSynthFilter {
  const char* name;    // the function's, for messages
  RowKernel row;       // the operation's, in the form chosen for this processor
  RowAmounts amounts;  // the 8-bit amounts, in the kernel's order
  int inputCount;
  VSNode* inputs[kMaxClips];  // the first clip, then the others in the kernel's order
  int lastFrame[kMaxClips];   // requests past it ask for it
  int firstUse[kMaxClips];    // first index holding the same node: fetched once
  bool computed[kMaxVapourSynthPlanes];
  VSVideoInfo vi;  // the output's: the first clip's
};

// Why a clip cannot be a call's first clip (the text after "Name: "), or
// null: constant-format 8-bit integer GRAY or YUV of constant size only.
const char* firstClipFault(const VSVideoInfo& vi);

// Format (as the host compares formats), width and height equal.
bool sameFormatAndDimensions(const VSVideoInfo& a, const VSVideoInfo& b);

// The callbacks for createVideoFilter2; the free callback also serves a
// creator that gives up before the node exists.
const VSFrame* VS_CALL getVapourSynthFrame(int n, int activationReason, void* instanceData,
                                           void** frameData, VSFrameContext* frameCtx, VSCore* core,
                                           const VSAPI* vsapi);
void VS_CALL freeVapourSynthFilter(void* instanceData, VSCore* core, const VSAPI* vsapi);

}  // namespace quorvant

#endif  // QUORVANT_HOSTS_VAPOURSYNTH_FILTER_H
