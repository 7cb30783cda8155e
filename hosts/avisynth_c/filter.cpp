#include "hosts/avisynth_c/filter.h"

#include "base/c_runtime.h"
#include "filters/frame_handle.h"

namespace quorvant {
namespace {

// Texts for failures that the real host never causes (it sets an error with
// every failed frame and hands out writable new frames). They must outlive
// the call that reports them, hence literals.
constexpr char kInputFrameFailed[] = "Quorvant: an input clip gave no frame.";
constexpr char kFrameNotWritable[] = "Quorvant: the host's new frame cannot be written.";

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

}  // namespace

AVS_VideoFrame* AVSC_CALL getAvisynthCFrame(AVS_FilterInfo* fi, int n) {
  const AvisynthCFilter& filter = *static_cast<const AvisynthCFilter*>(fi->user_data);
  CFrames frames(fi, filter, n);
  return computeFrame(filter.call, frames).release();
}

// Multi-instance: the host makes one filter per thread and calls each from
// one thread at a time, so no error text or environment is shared. The
// contract check (and every other hint) is answered 0.
int AVSC_CALL setAvisynthCCacheHints(AVS_FilterInfo*, int hints, int) {
  return hints == AVS_CACHE_GET_MTMODE ? AVS_MT_MULTI_INSTANCE : 0;
}

void deleteAvisynthCFilter(AvisynthCFilter* filter) {
  for (int i = filter->extraClipCount - 1; i >= 0; --i)
    filter->host->release_clip(filter->extraClips[i]);
  delete filter;
}

// The host drops the stored first clip after this.
void AVSC_CALL freeAvisynthCFilter(AVS_FilterInfo* fi) {
  deleteAvisynthCFilter(static_cast<AvisynthCFilter*>(fi->user_data));
  fi->user_data = nullptr;
}

}  // namespace quorvant
