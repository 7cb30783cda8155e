// The C plugin interface's entry, which AviSynth+ looks for before the
// version-2 one: it finds the host's functions, registers the script
// functions of the table and answers the description. The same in every
// build: on 32-bit Windows it is __stdcall, exported as
// _avisynth_c_plugin_init@4, the name that host looks for first. The
// creator makes the filter of a script call: its clips, their checks, the
// call.
#include "base/export.h"
#include "base/nothrow_new.h"
#include "base/once.h"
#include "filters/clip_checks.h"
#include "filters/function_table.h"
#include "filters/luma_call.h"
#include "hosts/avisynth/check_rules.h"
#include "hosts/avisynth/cpu_flags.h"
#include "hosts/avisynth_c/filter.h"
#include "hosts/avisynth_c/host_lookup.h"
#include "interfaces/avisynth_c.h"

namespace quorvant {
namespace {

// What a call lacks when the real host never lets it (it checks arguments
// against the parameter string). It must outlive the call that reports it,
// hence a literal.
constexpr char kMissingArgument[] = "Quorvant: a clip argument is missing.";

AVS_Value errorValue(const char* message) {
  AVS_Value value = {AVS_TYPE_ERROR, 0, {nullptr}};
  value.d.string = message;
  return value;
}

// The bits of a sample by the pixel type's sample-bits field; 0 for a field
// that names none of 8, 10, 12, 14 and 16 (32-bit float among them).
int sampleBits(unsigned type) {
  switch ((type >> AVS_CS_SAMPLE_BITS_SHIFT) & AVS_CS_SAMPLE_BITS_MASK) {
    case 0:
      return 8;
    case 5:
      return 10;
    case 6:
      return 12;
    case 7:
      return 14;
    case 1:
      return 16;
    default:
      return 0;
  }
}

// A subsampling field the host knows: none, by 2 or by 4.
constexpr bool knownSubsampling(unsigned type, unsigned shift) {
  const unsigned field = (type >> shift) & AVS_CS_SUB_MASK;
  return field == 3 || field == 0 || field == 1;
}

constexpr bool greyscale(unsigned type) {
  return (type & (AVS_CS_PLANAR | AVS_CS_INTERLEAVED | AVS_CS_YUV)) ==
         (AVS_CS_PLANAR | AVS_CS_INTERLEAVED | AVS_CS_YUV);
}

// Taken: planar, not RGB, YUV (greyscale Y among it) or YUVA, each
// subsampling known, one plane order at most, integer samples of 8 to 16
// bits. The width counts in pixels, whatever a sample's size.
ClipDescription describe(const AVS_VideoInfo& vi) {
  const unsigned type = unsigned(vi.pixel_type);
  const int bits = sampleBits(type);
  const bool taken = (type & AVS_CS_PLANAR) && !(type & AVS_CS_BGR) &&
                     (type & (AVS_CS_YUV | AVS_CS_YUVA)) &&
                     knownSubsampling(type, AVS_CS_SUB_WIDTH_SHIFT) &&
                     knownSubsampling(type, AVS_CS_SUB_HEIGHT_SHIFT) &&
                     (type & (AVS_CS_UPLANEFIRST | AVS_CS_VPLANEFIRST)) !=
                         (AVS_CS_UPLANEFIRST | AVS_CS_VPLANEFIRST) &&
                     bits != 0;
  return ClipDescription{taken, vi.width, vi.width, vi.height, bits};
}

// The planes a taken format has besides luma: U and V unless greyscale,
// and alpha for YUVA. Answers how many.
int otherPlanesOf(unsigned type, int* planes) {
  int count = 0;
  if (!greyscale(type)) {
    planes[count++] = AVS_PLANAR_U;
    planes[count++] = AVS_PLANAR_V;
  }
  if (type & AVS_CS_YUVA) planes[count++] = AVS_PLANAR_A;
  return count;
}

// Makes the filter of a script call of `function` and answers the host a
// clip value holding one reference to it, or an error value with one of
// the row's messages. The first clip must be planar YUV, YUVA or Y of 8,
// 10, 12, 14 or 16 bits; then come the version-2 entry's checks, each extra
// clip's bit depth after its height (on ARM the host must report NEON, for
// every function). Then the call: its kernel the most capable form that
// the processor has under the host's flags, its amounts from the
// arguments. A failed call keeps no reference.
AVS_Value createFilter(const AvsCFunctions& host, const ScriptFunction& function,
                       AVS_ScriptEnvironment* env, AVS_Value args) {
  AvisynthCFilter* filter = new (std::nothrow) AvisynthCFilter{&host, 0, {}, {}, {}, 0};
  if (!filter) return errorValue(function.messages.outOfMemory);
  if (args.type != AVS_TYPE_ARRAY || args.array_size < argumentCount(function)) {
    delete filter;
    return errorValue(kMissingArgument);
  }
  const AVS_Value* arg = args.d.array;

  // The first clip is held only for the checks: the host's filter record
  // keeps its own reference.
  AVS_Clip* first = host.take_clip(arg[0], env);
  int& taken = filter->extraClipCount;  // given back with the filter
  while (first && taken < function.extraClipCount) {
    AVS_Clip* extra = host.take_clip(arg[function.extraClips[taken].position], env);
    if (!extra) break;
    filter->extraClips[taken++] = extra;
  }

  const int cpuFlags = host.get_cpu_flags(env);
  const char* failure = kMissingArgument;
  ClipDescription clips[kMaxClips] = {};
  if (first && taken == function.extraClipCount) {
    clips[0] = describe(*host.get_video_info(first));
    for (int i = 0; i < taken; ++i)
      clips[i + 1] = describe(*host.get_video_info(filter->extraClips[i]));
    failure = checkClips(function, clips, avisynthCheckRules(AvisynthEntry::c, function, cpuFlags));
  }
  AVS_FilterInfo* fi = nullptr;
  AVS_Clip* clip = failure ? nullptr : host.new_c_filter(env, &fi, arg[0], 1);
  if (first) host.release_clip(first);
  if (!clip) {
    deleteAvisynthCFilter(filter);
    return errorValue(failure ? failure : function.messages.outOfMemory);
  }

  filter->call =
      lumaCall(function, clips[0].bitsPerSample, instructionSetCeiling(AvisynthEntry::c, cpuFlags),
               rowCoverOf(function.output), kLumaPlane,
               [arg](int position) { return arg[position].d.integer; });
  filter->otherPlaneCount = otherPlanesOf(unsigned(fi->vi.pixel_type), filter->otherPlanes);
  fi->user_data = filter;
  fi->get_frame = getAvisynthCFrame;
  fi->set_cache_hints = setAvisynthCCacheHints;
  fi->free_filter = freeAvisynthCFilter;
  AVS_Value result = {AVS_TYPE_VOID, 0, {nullptr}};
  host.set_to_clip(&result, clip);
  host.release_clip(clip);
  return result;
}

// What a creator is registered with: the host's functions and its row.
struct CRegistration {
  const AvsCFunctions* host;
  const ScriptFunction* function;
};

// The host's functions, found by the first entry call, and one registration
// per row pointing at them. The host calls creators and filters from any
// thread long after the entry's environment is gone, and the interface tells
// a plugin neither when an environment ends nor when the library is
// unloaded, so this lives as long as the library and is read-only once made.
// Made once, even when two environments load the library at the same time
// (on Windows too, whose builds guard no static's initialization: the table
// is zero until its Once fills it).
struct CEntryTable {
  Once made;
  bool found;
  AvsCFunctions host;
  CRegistration registrations[kScriptFunctionCount];
};

const CEntryTable& entryTable(const void* addressInHost) {
  static CEntryTable table;
  table.made.run([addressInHost] {
    table.found = findAvsCFunctions(addressInHost, table.host);
    for (int i = 0; i < kScriptFunctionCount; ++i) {
      table.registrations[i] = CRegistration{&table.host, &kScriptFunctions[i]};
    }
  });
  return table;
}

AVS_Value AVSC_CALL CreateAvisynthCFilter(AVS_ScriptEnvironment* env, AVS_Value args,
                                          void* userData) {
  const CRegistration& registration = *static_cast<const CRegistration*>(userData);
  return createFilter(*registration.host, *registration.function, env, args);
}

}  // namespace
}  // namespace quorvant

// The host called this entry from its own library, so the return address
// tells where to find its functions. Without them nothing is registered.
extern "C" QUORVANT_EXPORT const char* AVSC_CALL
avisynth_c_plugin_init(AVS_ScriptEnvironment* env) {
  using namespace quorvant;
  const CEntryTable& table = entryTable(__builtin_return_address(0));
  if (table.found) {
    for (const CRegistration& registration : table.registrations) {
      table.host.add_function(env, registration.function->name, registration.function->parameters,
                              CreateAvisynthCFilter, const_cast<CRegistration*>(&registration));
    }
  }
  return kPluginDescription;
}
