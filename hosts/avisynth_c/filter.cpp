#include "hosts/avisynth_c/filter.h"

#include <string.h>

#include "base/nothrow_new.h"
#include "filters/cpu_flags.h"
#include "filters/plane_walk.h"
#include "kernels/row_kernels.h"

namespace quorvant {
namespace {

// Texts for failures that the real host never causes (it checks arguments
// against the parameter string, sets an error with every failed frame and
// hands out writable new frames). They must outlive the call that reports
// them, hence literals.
constexpr char kMissingArgument[] = "Quorvant: a clip argument is missing.";
constexpr char kInputFrameFailed[] = "Quorvant: an input clip gave no frame.";
constexpr char kFrameNotWritable[] = "Quorvant: the host's new frame cannot be written.";

// One filter's state, in its record's user_data.
struct AvisynthCFilter {
  const AvsCFunctions* host;
  const ScriptFunction* function;
  AVS_Clip* extraClips[kMaxExtraClips];  // in member order, released in reverse
  PlaneKernel kernel;
};

AVS_Value errorValue(const char* message) {
  AVS_Value value = {AVS_TYPE_ERROR, 0, {nullptr}};
  value.d.string = message;
  return value;
}

// The checks of the version-2 entry on the first clip's description, in its
// order: the classic YV12 test (I420 and any type carrying either's bits
// pass), a row of at least 128 bytes (width counts only for exactly YV12 or
// I420), the function's CPU flag. Answers the first failure's message.
const char* firstClipFailure(const AVS_VideoInfo& vi, int cpuFlags,
                             const ScriptFunction& function) {
  const unsigned type = unsigned(vi.pixel_type);
  const bool yv12 = (type & AVS_CS_YV12) == AVS_CS_YV12 || (type & AVS_CS_I420) == AVS_CS_I420;
  if (!yv12) return function.messages.notYv12;
  const int rowSize = (type == AVS_CS_YV12 || type == AVS_CS_I420) ? vi.width : 0;
  if (rowSize < 128) return function.messages.tooNarrow;
  if (!(cpuFlags & function.cpuFlag)) return function.messages.missingCpu;
  return nullptr;
}

const char* extraClipFailure(const AVS_VideoInfo& vi, const AVS_VideoInfo& extra,
                             const ScriptFunction& function) {
  if (extra.width != vi.width) return function.messages.widthsDiffer;
  if (extra.height != vi.height) return function.messages.heightsDiffer;
  return nullptr;
}

PlaneView planeView(const AvsCFunctions& host, const AVS_VideoFrame* frame, int plane) {
  return PlaneView{host.get_read_ptr_p(frame, plane), host.get_pitch_p(frame, plane),
                   host.get_row_size_p(frame, plane), host.get_height_p(frame, plane)};
}

// The frames one get_frame call holds; released in reverse order on every
// way out but the frame handed to the host.
class CallFrames {
 public:
  explicit CallFrames(const AvsCFunctions& host) : host(host) {}
  ~CallFrames() {
    for (int i = count - 1; i >= 0; --i) {
      if (frames[i] != handedOut) host.release_video_frame(frames[i]);
    }
  }
  CallFrames(const CallFrames&) = delete;
  CallFrames& operator=(const CallFrames&) = delete;

  AVS_VideoFrame* hold(AVS_VideoFrame* frame) { return frames[count++] = frame; }
  AVS_VideoFrame* handOut(AVS_VideoFrame* frame) { return handedOut = frame; }

 private:
  const AvsCFunctions& host;
  AVS_VideoFrame* frames[kMaxClips + 1] = {};
  int count = 0;
  AVS_VideoFrame* handedOut = nullptr;
};

// Copies a chroma plane row by row, within both planes' rows.
void copyPlane(const PlaneView& from, const MutablePlaneView& to) {
  const int width = from.rowWidth < to.rowWidth ? from.rowWidth : to.rowWidth;
  const int height = from.height < to.height ? from.height : to.height;
  if (width <= 0) return;
  for (int y = 0; y < height; ++y) memcpy(to.row(y), from.row(y), size_t(width));
}

AVS_VideoFrame* getFrame(AVS_FilterInfo* fi, int n) {
  const AvisynthCFilter& filter = *static_cast<const AvisynthCFilter*>(fi->user_data);
  const AvsCFunctions& host = *filter.host;
  const ScriptFunction& function = *filter.function;
  const int clipCount = 1 + function.extraClipCount;
  CallFrames taken(host);

  // Fetch in the row's order; inputs and frames by clip (0: the first clip).
  AVS_VideoFrame* frames[kMaxClips] = {};
  PlaneView inputs[kMaxClips];
  for (int i = 0; i < clipCount; ++i) {
    const int clip = fetchedClip(function, i);
    AVS_Clip* source = clip == 0 ? fi->child : filter.extraClips[clip - 1];
    AVS_VideoFrame* frame = host.get_frame(source, n);
    if (!frame) {
      const char* error = host.clip_get_error(source);
      fi->error = error ? error : kInputFrameFailed;
      return nullptr;
    }
    frames[clip] = taken.hold(frame);
    inputs[clip] = planeView(host, frame, AVS_PLANAR_Y);
  }

  // In place into the first clip's frame when the row allows it and only
  // this call holds that frame; else a new frame with the first clip's
  // chroma, since the host hands new frames out with undefined chroma.
  AVS_VideoFrame* output = nullptr;
  uint8_t* luma = nullptr;
  if (function.output == OutputFrame::inPlace && host.is_writable(frames[0])) {
    luma = host.get_write_ptr_p(frames[0], AVS_PLANAR_Y);
    if (luma) output = frames[0];
  }
  if (!output) {
    output = host.new_video_frame_a(fi->env, &fi->vi, AVS_FRAME_ALIGN);
    if (!output) {
      fi->error = function.messages.outOfMemory;
      return nullptr;
    }
    taken.hold(output);
    luma = host.get_write_ptr_p(output, AVS_PLANAR_Y);
    if (!luma) {
      fi->error = kFrameNotWritable;
      return nullptr;
    }
    static constexpr int kChromaPlanes[] = {AVS_PLANAR_U, AVS_PLANAR_V};
    for (int plane : kChromaPlanes) {
      const PlaneView chroma = planeView(host, output, plane);
      copyPlane(planeView(host, frames[0], plane),
                MutablePlaneView{host.get_write_ptr_p(output, plane), chroma.pitch, chroma.rowWidth,
                                 chroma.height});
    }
  }
  const PlaneView out = planeView(host, output, AVS_PLANAR_Y);
  walkPlanes(filter.kernel, MutablePlaneView{luma, out.pitch, out.rowWidth, out.height}, inputs,
             clipCount, rowCoverOf(function.output));
  return taken.handOut(output);
}

// Multi-instance: the host makes one filter per thread and calls each from
// one thread at a time, so no error text or environment is shared. The
// contract check (and every other hint) is answered 0.
int setCacheHints(AVS_FilterInfo*, int hints, int) {
  return hints == AVS_CACHE_GET_MTMODE ? AVS_MT_MULTI_INSTANCE : 0;
}

void releaseExtraClips(const AvsCFunctions& host, AvisynthCFilter& filter, int count) {
  for (int i = count - 1; i >= 0; --i) host.release_clip(filter.extraClips[i]);
}

// The host drops the stored first clip after this.
void freeFilter(AVS_FilterInfo* fi) {
  AvisynthCFilter* filter = static_cast<AvisynthCFilter*>(fi->user_data);
  releaseExtraClips(*filter->host, *filter, filter->function->extraClipCount);
  delete filter;
  fi->user_data = nullptr;
}

}  // namespace

AVS_Value createAvisynthCFilter(const AvsCFunctions& host, const ScriptFunction& function,
                                AVS_ScriptEnvironment* env, AVS_Value args) {
  AvisynthCFilter* filter = new (std::nothrow) AvisynthCFilter{&host, &function, {}, {}};
  if (!filter) return errorValue(function.messages.outOfMemory);
  const int argumentCount = 1 + function.extraClipCount + function.amountCount;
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
  const RowAmounts amounts =
      rowAmounts(function, 8, [arg](int position) { return arg[position].d.integer; });

  const int cpuFlags = host.get_cpu_flags(env);
  const char* failure = kMissingArgument;
  if (first && taken == function.extraClipCount) {
    const AVS_VideoInfo& vi = *host.get_video_info(first);
    failure = firstClipFailure(vi, cpuFlags, function);
    for (int i = 0; !failure && i < function.extraClipCount; ++i) {
      failure = extraClipFailure(vi, *host.get_video_info(filter->extraClips[i]), function);
    }
  }
  AVS_FilterInfo* fi = nullptr;
  AVS_Clip* clip = failure ? nullptr : host.new_c_filter(env, &fi, arg[0], 1);
  if (first) host.release_clip(first);
  if (!clip) {
    releaseExtraClips(host, *filter, taken);
    delete filter;
    return errorValue(failure ? failure : function.messages.outOfMemory);
  }

  filter->kernel = PlaneKernel{
      rowKernelForProcessor(function.operation, instructionSetCeiling(cpuFlags), 1), 1, amounts};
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
