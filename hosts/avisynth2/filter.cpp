#include "hosts/avisynth2/filter.h"

#include "filters/clip_checks.h"
#include "hosts/avisynth/check_rules.h"

namespace quorvant {

// The version-2 interface's frames for one GetFrame call. Host calls that
// fail raise the host's error, which passes through the call.
class Avisynth2Frames {
 public:
  using Frame = PVideoFrame;

  Avisynth2Frames(Avisynth2Filter& filter, int n, IScriptEnvironment* env)
      : filter(filter), n(n), env(env) {}

  Frame fetch(int clip) {
    return (clip == 0 ? filter.child : filter.extraClips[clip - 1])->GetFrame(n, env);
  }
  bool writable(const Frame& first) { return first->IsWritable(); }
  // Its planes are as the host hands them out.
  Frame newFrame(const Frame&) { return env->NewVideoFrame(filter.vi, FRAME_ALIGN); }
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

namespace {

// Only the first clip's format counts: the classic YV12 test (I420 and any
// type carrying either's bits pass), and a row size that is the width only
// for exactly YV12 or I420.
ClipDescription describe(const VideoInfo& vi) {
  return ClipDescription{vi.IsYV12(), vi.RowSize(), vi.width, vi.height, 8};
}

}  // namespace

Avisynth2Filter::Avisynth2Filter(const ScriptFunction& function, const AVSValue& args,
                                 InstructionSet ceiling, IScriptEnvironment* env)
    : GenericVideoFilter(args[0].AsClip()),
      call(lumaCall(function, 8, ceiling, rowCoverOf(function.output), kLumaPlane,
                    [&args](int position) { return args[position].AsInt(); })) {
  ClipDescription clips[kMaxClips] = {describe(vi)};
  for (int i = 0; i < function.extraClipCount; ++i) {
    extraClips[i] = args[function.extraClips[i].position].AsClip();
    clips[i + 1] = describe(extraClips[i]->GetVideoInfo());
  }
  const CheckRules rules =
      avisynthCheckRules(AvisynthEntry::version2, function, env->GetCPUFlags());
  if (const char* failure = checkClips(function, clips, rules)) env->ThrowError(failure);
}

PVideoFrame Avisynth2Filter::GetFrame(int n, IScriptEnvironment* env) {
  Avisynth2Frames frames(*this, n, env);
  return computeFrame(call, frames);
}

}  // namespace quorvant
