// The entry a VapourSynth host (API 4) calls once per core that loads the
// library: it names the plugin and registers the function table's functions in
// VapourSynth's conventions. The creator reads one call's arguments, checks
// its clips and planes, and makes the filter node.
#include <stdint.h>

#include "base/export.h"
#include "base/message_text.h"
#include "base/nothrow_new.h"
#include "filters/clip_checks.h"
#include "filters/function_table.h"
#include "filters/luma_call.h"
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

// A function's argument string in VapourSynth: argument i is the script's
// argument i of its row, under the row's name for it (clips `vnode`,
// amounts `int`), then the optional list of planes.
using ArgumentString = MessageText<256>;
ArgumentString argumentString(const ScriptFunction& function) {
  ArgumentString arguments;
  for (int i = 0; function.parameters[i]; ++i) {
    arguments << argumentName(function, i) << ":"
              << (function.parameters[i] == 'c' ? "vnode" : "int") << ";";
  }
  arguments << kPlanes << ":int[]:opt;";
  return arguments;
}

// A call's error: "<function>: " and what follows.
using CallError = MessageText<256>;
CallError callError(const ScriptFunction& function) {
  CallError error;
  error << function.name << ": ";
  return error;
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

// A format the entry takes; a width that counts only for a clip of a
// constant size (the host says 0 for a size that varies), so that the
// minimum width of 1 refuses any other. The format must also hold together
// as VapourSynth's own do (one plane for GRAY, three for YUV; one byte a
// sample to 8 bits, two above), since the planes walked and the bytes of a
// row are taken from it.
ClipDescription describe(const VSVideoInfo& vi) {
  const VSVideoFormat& format = vi.format;
  const bool gray = format.colorFamily == cfGray;
  const bool taken = (gray || format.colorFamily == cfYUV) && format.numPlanes == (gray ? 1 : 3) &&
                     format.sampleType == stInteger && format.bitsPerSample >= 8 &&
                     format.bitsPerSample <= 16 &&
                     format.bytesPerSample == (format.bitsPerSample > 8 ? 2 : 1);
  const int countedWidth = vi.width > 0 && vi.height > 0 ? vi.width : 0;
  return ClipDescription{taken, countedWidth, vi.width, vi.height, format.bitsPerSample};
}

// No width minimum beyond a constant size (a width of 0 says that it
// varies), nothing required of the processor; formats are compared whole
// after the checks.
constexpr char kDifferentClips[] = "all clips must have the same format and dimensions";
constexpr char kVaryingSize[] = "only clips of constant dimensions are supported";
constexpr CheckRules kVapourSynthCheckRules = {
    1,
    true,
    {"only constant-format integer GRAY and YUV clips of 8 to 16 bits are supported", kVaryingSize,
     kVaryingSize, kDifferentClips, kDifferentClips, kDifferentClips}};

// Why the clips of a call of `function` cannot be taken (the text after
// "Name: "), or null: the first clip must be constant-format integer GRAY or
// YUV of 8 to 16 bits and a constant size, every other clip of its format
// and size.
// clips[0 .. inputCount(function)): the first clip, then the others.
const char* clipsFault(const ScriptFunction& function, const VSVideoInfo* const* clips) {
  ClipDescription descriptions[kMaxClips];
  for (int i = 0; i < inputCount(function); ++i) descriptions[i] = describe(*clips[i]);
  if (const char* failure = checkClips(function, descriptions, kVapourSynthCheckRules)) {
    return failure;
  }
  // Formats are compared whole, beyond what the checks compare.
  for (int i = 1; i < inputCount(function); ++i) {
    if (!sameFormat(clips[i]->format, clips[0]->format)) {
      return kDifferentClips;
    }
  }
  return nullptr;
}

// Reads the clips in the kernel's order: false (with the call's error set)
// when one cannot be read or does not fit the first.
bool readClips(const ScriptFunction& function, const VSMap* in, VSMap* out, const VSAPI* vsapi,
               VapourSynthFilter& filter) {
  for (int i = 0; i < inputCount(function); ++i) {
    const char* key = argumentName(function, i == 0 ? 0 : function.extraClips[i - 1].position);
    int error = peSuccess;
    VSNode* node = vsapi->mapGetNode(in, key, 0, &error);
    if (!node || error != peSuccess) {
      vsapi->mapSetError(
          out, (callError(function) << "argument " << key << " cannot be read as a clip").text());
      return false;
    }
    filter.inputs[filter.inputCount++] = node;
  }
  const VSVideoInfo* clips[kMaxClips] = {};
  for (int i = 0; i < filter.inputCount; ++i) clips[i] = vsapi->getVideoInfo(filter.inputs[i]);
  if (const char* fault = clipsFault(function, clips)) {
    vsapi->mapSetError(out, (callError(function) << fault).text());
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

// Reads the amounts (64-bit values), by argument position.
bool readAmounts(const ScriptFunction& function, const VSMap* in, VSMap* out, const VSAPI* vsapi,
                 int64_t* values) {
  for (int i = 0; i < function.amountCount; ++i) {
    const Operand& amount = function.amounts[i];
    int error = peSuccess;
    values[amount.position] = vsapi->mapGetInt(in, amount.name, 0, &error);
    if (error != peSuccess) {
      vsapi->mapSetError(out, (callError(function)
                               << "argument " << amount.name << " cannot be read as an integer")
                                  .text());
      return false;
    }
  }
  return true;
}

// Reads the planes to compute: plane 0 unless listed; each listed plane
// must be one of the first clip's `planeCount` and be listed once.
bool readPlanes(const ScriptFunction& function, const VSMap* in, VSMap* out, const VSAPI* vsapi,
                int planeCount, ComputedPlanes& computed) {
  const int count = vsapi->mapNumElements(in, kPlanes);
  if (count < 0) return true;
  computed.plane[0] = false;
  for (int i = 0; i < count; ++i) {
    int error = peSuccess;
    const int64_t plane = vsapi->mapGetInt(in, kPlanes, i, &error);
    if (error != peSuccess) {
      vsapi->mapSetError(
          out, (callError(function) << "argument planes cannot be read as integers").text());
      return false;
    }
    if (plane < 0 || plane >= planeCount) {
      vsapi->mapSetError(
          out,
          (callError(function) << "plane index " << (long long)plane << " is out of range").text());
      return false;
    }
    if (computed.plane[plane]) {
      vsapi->mapSetError(
          out, (callError(function) << "plane " << (long long)plane << " is listed twice").text());
      return false;
    }
    computed.plane[plane] = true;
  }
  return true;
}

void VS_CALL createFilter(const VSMap* in, VSMap* out, void* userData, VSCore* core,
                          const VSAPI* vsapi) {
  const ScriptFunction& function = *static_cast<const ScriptFunction*>(userData);
  PendingFilter filter(new (std::nothrow) VapourSynthFilter(), vsapi);
  if (!filter.get()) {
    vsapi->mapSetError(out, (callError(function) << "out of memory").text());
    return;
  }
  int64_t amounts[kMaxArguments] = {};
  ComputedPlanes planes = kLumaPlane;
  if (!readClips(function, in, out, vsapi, *filter.get()) ||
      !readAmounts(function, in, out, vsapi, amounts) ||
      !readPlanes(function, in, out, vsapi, filter->vi.format.numPlanes, planes)) {
    return;
  }
  // The call of the first clip's sample size: its kernel, of the most
  // capable form that the processor has, and its amounts, each the low bits
  // of its value.
  filter->call =
      lumaCall(function, filter->vi.format.bitsPerSample, kEveryInstructionSet, RowCover::exact,
               planes, [&amounts](int position) { return amounts[position]; });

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
    vsapi->mapSetError(out, (callError(function) << "the host did not create the filter").text());
    return;
  }
  filter.release();  // the node holds it now, and gives it back to freeVapourSynthFilter
  vsapi->mapConsumeNode(out, "clip", node, maAppend);
}

}  // namespace
}  // namespace quorvant

extern "C" QUORVANT_EXPORT void VS_CALL VapourSynthPluginInit2(VSPlugin* plugin,
                                                               const VSPLUGINAPI* vspapi) {
  using namespace quorvant;
  vspapi->configPlugin(kIdentifier, kNamespace, kPluginDescription, kPluginVersion,
                       VS_API_VERSION_4_0, 0, plugin);
  for (const ScriptFunction& function : kScriptFunctions) {
    vspapi->registerFunction(function.name, argumentString(function).text(), kReturnType,
                             createFilter, const_cast<ScriptFunction*>(&function), plugin);
  }
}
