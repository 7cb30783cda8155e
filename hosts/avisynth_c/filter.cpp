#include "hosts/avisynth_c/filter.h"

#include "base/c_runtime.h"
#include "base/nothrow_new.h"
#include "filters/clip_checks.h"
#include "filters/frame_handle.h"
#include "filters/luma_call.h"
#include "hosts/avisynth/check_rules.h"
#include "hosts/avisynth/cpu_flags.h"

namespace quorvant {
namespace {

// Texts for failures that the real host never causes (it checks arguments
// against the parameter string, sets an error with every failed frame and
// hands out writable new frames). They must outlive the call that reports
// them, hence literals.
constexpr char kMissingArgument[] = "Quorvant: a clip argument is missing.";
constexpr char kInputFrameFailed[] = "Quorvant: an input clip gave no frame.";
constexpr char kFrameNotWritable[] = "Quorvant: the host's new frame cannot be written.";

// The planes of a frame besides luma: U and V, alpha.
constexpr int kMaxOtherPlanes = 3;

// One filter's state, in its record's user_data.
struct AvisynthCFilter {
  const AvsCFunctions* host;
  AVS_Clip* extraClips[kMaxExtraClips];  // in member order, released in reverse
  LumaCall call;
  // The first clip's planes that a new frame gets from its frame.
  int otherPlanes[kMaxOtherPlanes];
  int otherPlaneCount;
};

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

constexpr int kPlanes[kMaxPlanes] = {AVS_PLANAR_Y, AVS_PLANAR_U, AVS_PLANAR_V};

PlaneView planeView(const AvsCFunctions& host, const AVS_VideoFrame* frame, int plane) {
  return PlaneView{host.get_read_ptr_p(frame, plane), host.get_pitch_p(frame, plane),
                   host.get_row_size_p(frame, plane), host.get_height_p(frame, plane)};
}

// Copies a plane row by row, within both planes' rows.
void copyPlane(const PlaneView& from, const MutablePlaneView& to) {
  const int width = from.rowWidth < to.rowWidth ? from.rowWidth : to.rowWidth;
  const int height = from.height < to.height ? from.height : to.height;
  if (width <= 0) return;
  for (int y = 0; y < height; ++y) memcpy(to.row(y), from.row(y), size_t(width));
}

// Gives a frame that one get_frame call holds back to the host.
struct CFrameGiveBack {
  const AvsCFunctions* host;
  void operator()(AVS_VideoFrame* frame) const { host->release_video_frame(frame); }
};
using CFrame = FrameHandle<AVS_VideoFrame, CFrameGiveBack>;

// The C interface's frames for one get_frame call. Failures are recorded in
// the filter record's error. The luma plane's write address is asked for
// once, when the output frame is chosen: in place only when the host gives
// one, else a new frame, which then must give one.
class CFrames {
 public:
  using Frame = CFrame;

  CFrames(AVS_FilterInfo* fi, const AvisynthCFilter& filter, int n)
      : fi(fi), filter(filter), host(*filter.host), n(n) {}

  Frame fetch(int clip) {
    AVS_Clip* source = clip == 0 ? fi->child : filter.extraClips[clip - 1];
    AVS_VideoFrame* frame = host.get_frame(source, n);
    if (!frame) {
      const char* error = host.clip_get_error(source);
      fi->error = error ? error : kInputFrameFailed;
    }
    return Frame(frame, CFrameGiveBack{&host});
  }

  bool writable(const Frame& first) {
    if (!host.is_writable(first.get())) return false;
    outputLuma = host.get_write_ptr_p(first.get(), AVS_PLANAR_Y);
    return outputLuma != nullptr;
  }

  // The host hands new frames out with undefined chroma and alpha: they get
  // the first clip's, and its frame's properties where the host can copy
  // them.
  Frame newFrame(const Frame& first) {
    Frame output(host.new_video_frame_p_a
                     ? host.new_video_frame_p_a(fi->env, &fi->vi, first.get(), AVS_FRAME_ALIGN)
                     : host.new_video_frame_a(fi->env, &fi->vi, AVS_FRAME_ALIGN),
                 CFrameGiveBack{&host});
    if (!output) {
      fi->error = filter.call.function->messages.outOfMemory;
      return Frame();
    }
    outputLuma = host.get_write_ptr_p(output.get(), AVS_PLANAR_Y);
    if (!outputLuma) {
      fi->error = kFrameNotWritable;
      return Frame();
    }
    for (int i = 0; i < filter.otherPlaneCount; ++i) {
      const int plane = filter.otherPlanes[i];
      const PlaneView to = planeView(host, output.get(), plane);
      copyPlane(planeView(host, first.get(), plane),
                MutablePlaneView{host.get_write_ptr_p(output.get(), plane), to.pitch, to.rowWidth,
                                 to.height});
    }
    return output;
  }

  PlaneView readView(const Frame& frame, int plane) {
    return planeView(host, frame.get(), kPlanes[plane]);
  }
  // The output's luma plane, at the address asked for when it was chosen.
  MutablePlaneView writeView(Frame& frame, int) {
    const PlaneView luma = planeView(host, frame.get(), AVS_PLANAR_Y);
    return MutablePlaneView{outputLuma, luma.pitch, luma.rowWidth, luma.height};
  }
  void planeUnreachable() { fi->error = kFrameNotWritable; }

 private:
  AVS_FilterInfo* const fi;
  const AvisynthCFilter& filter;
  const AvsCFunctions& host;
  const int n;
  uint8_t* outputLuma = nullptr;
};

AVS_VideoFrame* AVSC_CALL getFrame(AVS_FilterInfo* fi, int n) {
  const AvisynthCFilter& filter = *static_cast<const AvisynthCFilter*>(fi->user_data);
  CFrames frames(fi, filter, n);
  return computeFrame(filter.call, frames).release();
}

// Multi-instance: the host makes one filter per thread and calls each from
// one thread at a time, so no error text or environment is shared. The
// contract check (and every other hint) is answered 0.
int AVSC_CALL setCacheHints(AVS_FilterInfo*, int hints, int) {
  return hints == AVS_CACHE_GET_MTMODE ? AVS_MT_MULTI_INSTANCE : 0;
}

void releaseExtraClips(const AvsCFunctions& host, AvisynthCFilter& filter, int count) {
  for (int i = count - 1; i >= 0; --i) host.release_clip(filter.extraClips[i]);
}

// The host drops the stored first clip after this.
void AVSC_CALL freeFilter(AVS_FilterInfo* fi) {
  AvisynthCFilter* filter = static_cast<AvisynthCFilter*>(fi->user_data);
  releaseExtraClips(*filter->host, *filter, filter->call.function->extraClipCount);
  delete filter;
  fi->user_data = nullptr;
}

}  // namespace

AVS_Value createAvisynthCFilter(const AvsCFunctions& host, const ScriptFunction& function,
                                AVS_ScriptEnvironment* env, AVS_Value args) {
  AvisynthCFilter* filter = new (std::nothrow) AvisynthCFilter{&host, {}, {}, {}, 0};
  if (!filter) return errorValue(function.messages.outOfMemory);
  const int argumentCount = inputCount(function) + function.amountCount;
  if (args.type != AVS_TYPE_ARRAY || args.array_size < argumentCount) {
    delete filter;
    return errorValue(kMissingArgument);
  }
  const AVS_Value* arg = args.d.array;

  // The first clip is held only for the checks: the host's filter record
  // keeps its own reference.
  AVS_Clip* first = host.take_clip(arg[0], env);
  int taken = 0;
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
    releaseExtraClips(host, *filter, taken);
    delete filter;
    return errorValue(failure ? failure : function.messages.outOfMemory);
  }

  filter->call =
      lumaCall(function, clips[0].bitsPerSample, instructionSetCeiling(AvisynthEntry::c, cpuFlags),
               rowCoverOf(function.output), kLumaPlane,
               [arg](int position) { return arg[position].d.integer; });
  filter->otherPlaneCount = otherPlanesOf(unsigned(fi->vi.pixel_type), filter->otherPlanes);
  fi->user_data = filter;
  fi->get_frame = getFrame;
  fi->set_cache_hints = setCacheHints;
  fi->free_filter = freeFilter;
  AVS_Value result = {AVS_TYPE_VOID, 0, {nullptr}};
  host.set_to_clip(&result, clip);
  host.release_clip(clip);
  return result;
}

}  // namespace quorvant
