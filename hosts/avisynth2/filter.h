// The filter of every script function in the version-2 interface: the first
// clip (the base's `child`), the row's extra clips, and the call that a row
// of the function table and the script's arguments fix (filters/luma_call.h).
// GetFrame runs that call over the host's frames.
#ifndef QUORVANT_HOSTS_AVISYNTH2_FILTER_H
#define QUORVANT_HOSTS_AVISYNTH2_FILTER_H

#include "filters/function_table.h"
#include "filters/luma_call.h"
#include "interfaces/avisynth.h"
#include "kernels/instruction_set.h"

namespace quorvant {

class Avisynth2Filter : public GenericVideoFilter {
 public:
  // Takes the clips and amounts from the script call's arguments at the
  // row's positions, then runs the construction checks, raising the first
  // failure's message through the host; the kernel is the most capable form
  // that the processor has, up to `ceiling`.
  Avisynth2Filter(const ScriptFunction& function, const AVSValue& args, InstructionSet ceiling,
                  IScriptEnvironment* env);
  PVideoFrame AVS_STDCALL GetFrame(int n, IScriptEnvironment* env) override;

 private:
  friend class Avisynth2Frames;
  // In member order, released in reverse order; then the base's child.
  PClip extraClips[kMaxExtraClips];
  LumaCall call;
};

}  // namespace quorvant

#endif  // QUORVANT_HOSTS_AVISYNTH2_FILTER_H
