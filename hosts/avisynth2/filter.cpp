/*
 * Runs each filter's fixed call over the version-2 host's frames. GetFrame wraps one frame request
 * in an Avisynth2Frames, through which computeFrame fetches the inputs, tests writability, asks
 * for a new frame and views the luma plane. The constructor only takes the clips from the
 * arguments; clipInfo exposes their descriptions so that the creator can check them before it sets
 * call.
 */
#include "hosts/avisynth2/filter.h"

namespace quorvant {

// The version-2 interface's frames for one GetFrame call. Host calls that
// fail raise the host's error, which passes through the call.
class Avisynth2Frames {
 public:
  using Frame = PVideoFrame;

  Avisynth2Frames(Avisynth2Filter& filter, int n, IScriptEnvironment* env)
      : filter(filter), n(n), env(env) {}

  Frame fetch(int clip) {
    // Clip 0 is the base's child and clip k is extraClips[k - 1], so clip 2 reads extraClips[1].
    return (clip == 0 ? filter.child : filter.extraClips[clip - 1])->GetFrame(n, env);
  }
  bool writable(const Frame& first) { return first->IsWritable(); }
  // Its planes are as the host hands them out.
  Frame newFrame(const Frame&) { return env->NewVideoFrame(filter.vi, FRAME_ALIGN); }
  // The plane index is ignored here and in writeView: every view is of PLANAR_Y.
  PlaneView readView(const Frame& frame, int) {
    return PlaneView{frame->GetReadPtr(PLANAR_Y), frame->GetPitch(PLANAR_Y),
                     frame->GetRowSize(PLANAR_Y), frame->GetHeight(PLANAR_Y)};
  }
  MutablePlaneView writeView(Frame& frame, int) {
    return MutablePlaneView{frame->GetWritePtr(PLANAR_Y), frame->GetPitch(PLANAR_Y),
                            frame->GetRowSize(PLANAR_Y), frame->GetHeight(PLANAR_Y)};
  }
  void planeUnreachable() {
    env->ThrowError("Quorvant: a frame of the host has no address for its luma plane.");
  }

 private:
  Avisynth2Filter& filter;
  const int n;
  IScriptEnvironment* const env;
};

Avisynth2Filter::Avisynth2Filter(const ScriptFunction& function, const AVSValue& args)
    : GenericVideoFilter(args[0].AsClip()) {
  for (int i = 0; i < function.extraClipCount; ++i) {
    extraClips[i] = args[function.extraClips[i].position].AsClip();
  }
}

const VideoInfo& Avisynth2Filter::clipInfo(int clip) {
  return clip == 0 ? vi : extraClips[clip - 1]->GetVideoInfo();
}

PVideoFrame Avisynth2Filter::GetFrame(int n, IScriptEnvironment* env) {
  Avisynth2Frames frames(*this, n, env);
  return computeFrame(call, frames);
}

}  // namespace quorvant
