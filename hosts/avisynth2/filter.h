// The filter of every script function, driven by its row of the function
// table: the first clip (the base's `child`) and the row's extra clips and
// 8-bit amounts, the construction checks, and GetFrame, which fetches the
// frames in the row's order, chooses the output frame by its policy and
// walks the luma planes with the operation's kernel, chosen once here.
#ifndef QUORVANT_HOSTS_AVISYNTH2_FILTER_H
#define QUORVANT_HOSTS_AVISYNTH2_FILTER_H

#include "filters/function_table.h"
#include "interfaces/avisynth.h"
#include "kernels/row_kernels.h"

namespace quorvant {

class Avisynth2Filter : public GenericVideoFilter {
 public:
  // Takes the clips and amounts from the script call's arguments at the
  // row's positions, then runs the construction checks; the kernel is the
  // most capable form that the processor has, up to `ceiling`.
  Avisynth2Filter(const ScriptFunction& function, const AVSValue& args, InstructionSet ceiling,
                  IScriptEnvironment* env);
  PVideoFrame AVS_STDCALL GetFrame(int n, IScriptEnvironment* env) override;

 private:
  const ScriptFunction& function;
  // In member order, released in reverse order; then the base's child.
  PClip extraClips[kMaxExtraClips];
  PlaneKernel kernel;
};

}  // namespace quorvant

#endif  // QUORVANT_HOSTS_AVISYNTH2_FILTER_H
