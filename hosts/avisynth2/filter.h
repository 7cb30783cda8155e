// The filter of every script function in the version-2 interface: the first
// clip (the base's `child`), the row's extra clips, and the call that its
// creator (hosts/avisynth2/entry.cpp) fixes once the clips pass their
// checks. GetFrame runs that call over the host's frames.
#ifndef QUORVANT_HOSTS_AVISYNTH2_FILTER_H
#define QUORVANT_HOSTS_AVISYNTH2_FILTER_H

#include "filters/function_table.h"
#include "filters/luma_call.h"
#include "interfaces/avisynth.h"

namespace quorvant {

class Avisynth2Filter : public GenericVideoFilter {
 public:
  // Takes the clips from the script call's arguments at the row's positions.
  Avisynth2Filter(const ScriptFunction& function, const AVSValue& args);
  PVideoFrame AVS_STDCALL GetFrame(int n, IScriptEnvironment* env) override;

  // The description of a clip of the call (0: the first clip, then the
  // extra clips in member order).
  const VideoInfo& clipInfo(int clip);

  // Set by the creator before the host holds the filter.
  LumaCall call = {};

 private:
  friend class Avisynth2Frames;
  // In member order, released in reverse order; then the base's child.
  PClip extraClips[kMaxExtraClips];
};

}  // namespace quorvant

#endif  // QUORVANT_HOSTS_AVISYNTH2_FILTER_H
