// The version-2 interface's entry, which the host calls once after loading
// the library: it registers the script functions of the function table and
// answers the description. Each operation has one creator, which makes the
// filter of a script call: its clips, their checks, the call.
#include "base/export.h"
#include "base/nothrow_new.h"
#include "filters/clip_checks.h"
#include "filters/function_table.h"
#include "filters/luma_call.h"
#include "hosts/avisynth/check_rules.h"
#include "hosts/avisynth/cpu_flags.h"
#include "hosts/avisynth2/filter.h"
#include "interfaces/avisynth.h"

namespace quorvant {
namespace {

// Only the first clip's format counts: the classic YV12 test (I420 and any
// type carrying either's bits pass), and a row size that is the width only
// for exactly YV12 or I420.
ClipDescription describe(const VideoInfo& vi) {
  return ClipDescription{vi.IsYV12(), vi.RowSize(), vi.width, vi.height, 8};
}

// Makes the operation's filter and hands it to the host as a clip value
// holding one reference. Without storage it raises the out-of-memory
// message before reading any argument (handing the host an empty clip would
// report the failure as success). The clips come from the script call's
// arguments at the row's positions; the first failing check raises its
// message, giving the filter back. Then the call: its kernel the most
// capable form that the processor has under the host's flags, its amounts
// from the arguments.
template <Operation operation>
AVSValue AVS_CDECL CreateAvisynth2Filter(AVSValue args, void*, IScriptEnvironment* env) {
  const ScriptFunction& function = functionOf(operation);
  Avisynth2Filter* created = new (std::nothrow) Avisynth2Filter(function, args);
  if (!created) {
    env->ThrowError(function.messages.outOfMemory);
    return AVSValue();
  }
  const PClip filter(created);
  ClipDescription clips[kMaxClips] = {};
  for (int i = 0; i < inputCount(function); ++i) clips[i] = describe(created->clipInfo(i));
  const int cpuFlags = env->GetCPUFlags();
  const CheckRules rules = avisynthCheckRules(AvisynthEntry::version2, function, cpuFlags);
  if (const char* failure = checkClips(function, clips, rules)) {
    env->ThrowError(failure);
    return AVSValue();
  }
  created->call = lumaCall(function, 8, instructionSetCeiling(AvisynthEntry::version2, cpuFlags),
                           rowCoverOf(function.output), kLumaPlane,
                           [&args](int position) { return args[position].AsInt(); });
  return AVSValue(filter);
}

// One creator per operation, from the list of operations: Sign and Unsign
// share theirs.
#define QUORVANT_CREATOR(name) CreateAvisynth2Filter<Operation::name>,
constexpr ApplyFunc kCreators[kOperationCount] = {QUORVANT_OPERATIONS(QUORVANT_CREATOR)};
#undef QUORVANT_CREATOR

}  // namespace
}  // namespace quorvant

extern "C" QUORVANT_EXPORT const char* AVS_STDCALL AvisynthPluginInit2(IScriptEnvironment* env) {
  using namespace quorvant;
  for (const ScriptFunction& function : kScriptFunctions) {
    env->AddFunction(function.name, function.parameters, kCreators[int(function.operation)], 0);
  }
  return kPluginDescription;
}
