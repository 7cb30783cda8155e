// The entry a VapourSynth host (API 4) calls once per core that loads the
// library: it names the plugin and registers the six functions in
// VapourSynth's conventions. The creator reads one call's arguments, checks
// its clips and planes, and makes the filter node.
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <new>

#include "filters/function_table.h"
#include "hosts/vapoursynth/filter.h"
#include "interfaces/vapoursynth.h"
#include "kernels/instruction_set.h"

namespace quorvant {
namespace {

constexpr char kIdentifier[] = "org.quorvant.quorvant";
constexpr char kNamespace[] = "quorvant";
constexpr int kPluginVersion = (QUORVANT_VERSION_MAJOR << 16) | QUORVANT_VERSION_MINOR;
constexpr char kReturnType[] = "clip:vnode;";
constexpr char kPlanes[] = "planes";

// Each script function's argument string in VapourSynth: argument i is the
// script's argument i of the function table (clips `vnode`, amounts `int`),
// then the optional list of planes.
struct VapourSynthArguments {
  const char* function;
  const char* arguments;
};
constexpr VapourSynthArguments kArguments[] = {
    {"SimpleAverage", "clipa:vnode;clipb:vnode;planes:int[]:opt;"},
    {"Clamp",
     "clip:vnode;upper:vnode;lower:vnode;upper_margin:int;lower_margin:int;planes:int[]:opt;"},
    {"ShiftedMinimum", "clip:vnode;shift:int;limit:vnode;planes:int[]:opt;"},
    {"SubtractAndSign", "clipa:vnode;clipb:vnode;planes:int[]:opt;"},
    {"Sign", "clip:vnode;planes:int[]:opt;"},
    {"Unsign", "clip:vnode;planes:int[]:opt;"},
};
constexpr char kPlanesArgument[] = "planes:int[]:opt;";

constexpr bool sameText(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

// The argument string of a row of the function table; null if it has none.
constexpr const char* argumentsOf(const ScriptFunction& function) {
  for (const VapourSynthArguments& entry : kArguments) {
    if (sameText(entry.function, function.name)) return entry.arguments;
  }
  return nullptr;
}

// Where item `position` of an argument string begins.
constexpr const char* argumentAt(const char* arguments, int position) {
  for (; position > 0 && *arguments; ++arguments) {
    if (*arguments == ';') --position;
  }
  return arguments;
}

// Whether item `position` has this type (the text between its first ':'
// and the next ':' or ';').
constexpr bool argumentHasType(const char* arguments, int position, const char* type) {
  const char* field = argumentAt(arguments, position);
  while (*field && *field != ':' && *field != ';') ++field;
  if (*field != ':') return false;
  for (++field; *type; ++field, ++type) {
    if (*field != *type) return false;
  }
  return *field == ':' || *field == ';';
}

// A clip at argument 0 and at each extra clip's position, an integer at each
// amount's, and the planes last.
constexpr bool argumentsFit(const ScriptFunction& function) {
  const char* arguments = argumentsOf(function);
  if (!arguments || !argumentHasType(arguments, 0, "vnode")) return false;
  for (int i = 0; i < function.extraClipCount; ++i) {
    if (!argumentHasType(arguments, function.extraClips[i].position, "vnode")) return false;
  }
  for (int i = 0; i < function.amountCount; ++i) {
    if (!argumentHasType(arguments, function.amounts[i].position, "int")) return false;
  }
  const int planes = 1 + function.extraClipCount + function.amountCount;
  return sameText(argumentAt(arguments, planes), kPlanesArgument);
}

constexpr bool everyFunctionHasFittingArguments() {
  for (const ScriptFunction& function : kScriptFunctions) {
    if (!argumentsFit(function)) return false;
  }
  return true;
}
static_assert(everyFunctionHasFittingArguments(),
              "a function's VapourSynth arguments do not fit its row of the function table");

// The name of argument `position`: its text before the first ':'.
struct ArgumentName {
  char text[32];
};
ArgumentName argumentName(const char* arguments, int position) {
  const char* item = argumentAt(arguments, position);
  ArgumentName name = {};
  size_t length = strcspn(item, ":;");
  if (length >= sizeof name.text) length = sizeof name.text - 1;
  memcpy(name.text, item, length);
  return name;
}

// Sets "<function>: <message>" as the call's error.
#if defined(__GNUC__)
__attribute__((format(printf, 4, 5)))
#endif
void callError(VSMap* out, const VSAPI* vsapi, const char* function, const char* format, ...) {
  char message[256];
  int length = snprintf(message, sizeof message, "%s: ", function);
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(message + length, sizeof message - size_t(length), format, arguments);
  va_end(arguments);
  vsapi->mapSetError(out, message);
}

// The filter of a call being made: given back with its node references
// when the call fails before the host holds it.
class PendingFilter {
 public:
  PendingFilter(VapourSynthFilter* filter, const VSAPI* vsapi) : filter(filter), vsapi(vsapi) {}
  ~PendingFilter() {
    if (filter) freeVapourSynthFilter(filter, nullptr, vsapi);
  }
  PendingFilter(const PendingFilter&) = delete;
  PendingFilter& operator=(const PendingFilter&) = delete;

  VapourSynthFilter* get() const { return filter; }
  VapourSynthFilter* operator->() const { return filter; }
  VapourSynthFilter* release() {
    VapourSynthFilter* held = filter;
    filter = nullptr;
    return held;
  }

 private:
  VapourSynthFilter* filter;
  const VSAPI* vsapi;
};

// Reads the clips in the kernel's order: false (with the call's error set)
// when one cannot be read or does not fit the first.
bool readClips(const ScriptFunction& function, const VSMap* in, VSMap* out, const VSAPI* vsapi,
               VapourSynthFilter& filter) {
  for (int i = 0; i < inputCount(function); ++i) {
    const int position = i == 0 ? 0 : function.extraClips[i - 1].position;
    const ArgumentName key = argumentName(argumentsOf(function), position);
    int error = peSuccess;
    VSNode* node = vsapi->mapGetNode(in, key.text, 0, &error);
    if (!node || error != peSuccess) {
      callError(out, vsapi, function.name, "argument %s cannot be read as a clip", key.text);
      return false;
    }
    filter.inputs[filter.inputCount++] = node;
  }
  const VSVideoInfo* clips[kMaxClips] = {};
  for (int i = 0; i < filter.inputCount; ++i) clips[i] = vsapi->getVideoInfo(filter.inputs[i]);
  if (const char* fault = clipsFault(function, clips)) {
    callError(out, vsapi, function.name, "%s", fault);
    return false;
  }
  filter.vi = *clips[0];
  for (int i = 0; i < filter.inputCount; ++i) {
    filter.lastFrame[i] = clips[i]->numFrames - 1;
    filter.firstUse[i] = i;
    for (int j = 0; j < i; ++j) {
      if (filter.inputs[j] == filter.inputs[i]) {
        filter.firstUse[i] = j;
        break;
      }
    }
  }
  return true;
}

// Reads the amounts (64-bit values) and makes the call of the first clip's
// sample size: its kernel, of the most capable form that the processor has,
// and its amounts, each the low bits of its value.
bool readCall(const ScriptFunction& function, const VSMap* in, VSMap* out, const VSAPI* vsapi,
              VapourSynthFilter& filter) {
  int64_t values[1 + kMaxExtraClips + kMaxAmounts] = {};
  for (int i = 0; i < function.amountCount; ++i) {
    const int position = function.amounts[i].position;
    const ArgumentName key = argumentName(argumentsOf(function), position);
    int error = peSuccess;
    values[position] = vsapi->mapGetInt(in, key.text, 0, &error);
    if (error != peSuccess) {
      callError(out, vsapi, function.name, "argument %s cannot be read as an integer", key.text);
      return false;
    }
  }
  filter.call = lumaCall(function, filter.vi.format.bitsPerSample, InstructionSet::avx2,
                         RowCover::exact, [&values](int position) { return values[position]; });
  return true;
}

// The planes to compute: plane 0 unless listed; each listed plane must
// exist and be listed once.
bool readPlanes(const ScriptFunction& function, const VSMap* in, VSMap* out, const VSAPI* vsapi,
                VapourSynthFilter& filter) {
  const int count = vsapi->mapNumElements(in, kPlanes);
  if (count < 0) return true;
  bool* computed = filter.call.computed;
  computed[0] = false;
  for (int i = 0; i < count; ++i) {
    int error = peSuccess;
    const int64_t plane = vsapi->mapGetInt(in, kPlanes, i, &error);
    if (error != peSuccess) {
      callError(out, vsapi, function.name, "argument planes cannot be read as integers");
      return false;
    }
    if (plane < 0 || plane >= filter.vi.format.numPlanes) {
      callError(out, vsapi, function.name, "plane index %lld is out of range", (long long)plane);
      return false;
    }
    if (computed[plane]) {
      callError(out, vsapi, function.name, "plane %lld is listed twice", (long long)plane);
      return false;
    }
    computed[plane] = true;
  }
  return true;
}

void VS_CALL createFilter(const VSMap* in, VSMap* out, void* userData, VSCore* core,
                          const VSAPI* vsapi) {
  const ScriptFunction& function = *static_cast<const ScriptFunction*>(userData);
  PendingFilter filter(new (std::nothrow) VapourSynthFilter(), vsapi);
  if (!filter.get()) {
    callError(out, vsapi, function.name, "out of memory");
    return;
  }
  filter->name = function.name;
  if (!readClips(function, in, out, vsapi, *filter.get()) ||
      !readCall(function, in, out, vsapi, *filter.get()) ||
      !readPlanes(function, in, out, vsapi, *filter.get())) {
    return;
  }

  // Output frame n needs frame n of every input: strictly spatial, unless an
  // input is shorter (its last frame then serves the rest).
  VSFilterDependency dependencies[kMaxClips];
  int dependencyCount = 0;
  for (int i = 0; i < filter->inputCount; ++i) {
    if (filter->firstUse[i] != i) continue;
    const bool spatial = filter->lastFrame[i] >= filter->vi.numFrames - 1;
    dependencies[dependencyCount++] = {filter->inputs[i], spatial ? rpStrictSpatial : rpGeneral};
  }
  VSNode* node = vsapi->createVideoFilter2(function.name, &filter->vi, getVapourSynthFrame,
                                           freeVapourSynthFilter, fmParallel, dependencies,
                                           dependencyCount, filter.get(), core);
  if (!node) {
    callError(out, vsapi, function.name, "the host did not create the filter");
    return;
  }
  filter.release();  // the node holds it now, and gives it back to freeVapourSynthFilter
  vsapi->mapConsumeNode(out, "clip", node, maAppend);
}

}  // namespace
}  // namespace quorvant

extern "C" __attribute__((visibility("default"))) void VS_CALL
VapourSynthPluginInit2(VSPlugin* plugin, const VSPLUGINAPI* vspapi) {
  using namespace quorvant;
  vspapi->configPlugin(kIdentifier, kNamespace, kPluginDescription, kPluginVersion,
                       VS_API_VERSION_4_0, 0, plugin);
  for (const ScriptFunction& function : kScriptFunctions) {
    vspapi->registerFunction(function.name, argumentsOf(function), kReturnType, createFilter,
                             const_cast<ScriptFunction*>(&function), plugin);
  }
}
