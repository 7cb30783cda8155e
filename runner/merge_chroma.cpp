#include "runner/merge_chroma.h"

#include <initializer_list>
#include <optional>

#include "embedded_host/environment.h"
#include "embedded_host/pixel_type.h"

namespace quorvant::runner {
namespace {

class MergeChroma : public GenericVideoFilter {
 public:
  MergeChroma(const PClip& luma, const PClip& chroma) : GenericVideoFilter(luma), chroma(chroma) {}

  // Writes into whichever frame this call alone holds, copying the fewest
  // bytes: the chroma planes into the luma frame, else the luma plane into
  // the chroma frame, else all three into a new frame.
  PVideoFrame AVS_STDCALL GetFrame(int n, IScriptEnvironment* env) override {
    PVideoFrame lumaFrame = child->GetFrame(n, env);
    PVideoFrame chromaFrame = chroma->GetFrame(n, env);
    if (lumaFrame->IsWritable()) {
      copyInto(lumaFrame, chromaFrame, {PLANAR_U, PLANAR_V}, env);
      return lumaFrame;
    }
    PVideoFrame merged;
    if (chromaFrame->IsWritable()) {
      merged = chromaFrame;
      chromaFrame = PVideoFrame();  // the merged frame's one handle
    } else {
      merged = env->NewVideoFrame(vi);
      copyInto(merged, chromaFrame, {PLANAR_U, PLANAR_V}, env);
    }
    copyInto(merged, lumaFrame, {PLANAR_Y}, env);
    embedded::setProperties(*merged.operator->(), embedded::propertiesOf(*lumaFrame.operator->()));
    return merged;
  }

 private:
  static void copyInto(const PVideoFrame& target, const PVideoFrame& source,
                       std::initializer_list<int> planes, IScriptEnvironment* env) {
    for (const int plane : planes) {
      env->BitBlt(target->GetWritePtr(plane), target->GetPitch(plane), source->GetReadPtr(plane),
                  source->GetPitch(plane), embedded::planeRowSize(*source.operator->(), plane),
                  embedded::planeHeight(*source.operator->(), plane));
    }
  }

  PClip chroma;
};

}  // namespace

AVSValue AVS_CDECL CreateMergeChroma(AVSValue args, void*, IScriptEnvironment* env) {
  const PClip luma = args[0].AsClip();
  const PClip chroma = args[1].AsClip();
  const VideoInfo& lumaInfo = luma->GetVideoInfo();
  const VideoInfo& chromaInfo = chroma->GetVideoInfo();
  const std::optional<embedded::PixelFormat> lumaLayout = embedded::formatOf(lumaInfo.pixel_type);
  const std::optional<embedded::PixelFormat> chromaLayout =
      embedded::formatOf(chromaInfo.pixel_type);
  if (!lumaLayout || !chromaLayout || !lumaLayout->hasChroma() || !chromaLayout->hasChroma()) {
    env->ThrowError("MergeChroma requires planar YUV.");
  }
  if (lumaLayout->bits != chromaLayout->bits)
    env->ThrowError("MergeChroma: bit depths do not match.");
  if (lumaLayout->subsampling != chromaLayout->subsampling) {
    env->ThrowError("MergeChroma: chroma subsamplings do not match.");
  }
  if (lumaInfo.width != chromaInfo.width) env->ThrowError("MergeChroma: widths do not match.");
  if (lumaInfo.height != chromaInfo.height) env->ThrowError("MergeChroma: heights do not match.");
  return AVSValue(new MergeChroma(luma, chroma));
}

}  // namespace quorvant::runner
