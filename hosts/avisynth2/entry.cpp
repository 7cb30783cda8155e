// The entry the host calls once after loading the library: it registers the
// script functions of the function table and answers the description. Each
// operation has one creator, which builds its filter from a script call.
#include "base/export.h"
#include "base/nothrow_new.h"
#include "filters/function_table.h"
#include "hosts/avisynth/cpu_flags.h"
#include "hosts/avisynth2/filter.h"
#include "interfaces/avisynth.h"

namespace quorvant {
namespace {

// Builds the operation's filter and hands it to the host as a clip value
// holding one reference. Without storage it raises the out-of-memory message
// before reading any argument (handing the host an empty clip would report
// the failure as success); a failing check gives the storage back.
template <Operation operation>
AVSValue AVS_CDECL CreateAvisynth2Filter(AVSValue args, void*, IScriptEnvironment* env) {
  const ScriptFunction& function = functionOf(operation);
  IClip* filter = new (std::nothrow) Avisynth2Filter(
      function, args, instructionSetCeiling(AvisynthEntry::version2, env->GetCPUFlags()), env);
  if (!filter) {
    env->ThrowError(function.messages.outOfMemory);
    return AVSValue();
  }
  return AVSValue(filter);
}

// One creator per operation, from the list of operations: Sign and Unsign
// share theirs.
#define QUORVANT_CREATOR(name, extra) CreateAvisynth2Filter<Operation::name>,
constexpr ApplyFunc kCreators[kOperationCount] = {QUORVANT_OPERATIONS(QUORVANT_CREATOR, )};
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
