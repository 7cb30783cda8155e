/*
 * Implements the MergeChroma script filter. The creator checks that both clips are planar YUV of
 * equal bit depth, subsampling, width and height, then builds a filter whose child, and so whose
 * description, is the luma clip. Each frame fetches frame n from both clips and writes into
 * whichever one this call alone holds, so at most one side's planes are copied. The result always
 * carries the luma frame's properties.
 */
#include "runner/merge_chroma.h"

#include <initializer_list>
#include <optional>

#include "embedded_host/frame.h"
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
    // The luma frame already carries luma's properties, so only U and V are copied in.
    if (lumaFrame->IsWritable()) {
      copyInto(lumaFrame, chromaFrame, {1, 2}, env);
      return lumaFrame;
    }
    PVideoFrame merged;
    if (chromaFrame->IsWritable()) {
      merged = chromaFrame;
      chromaFrame = PVideoFrame();  // the merged frame's one handle
    } else {
      // vi is luma's description; the creator's checks make it the chroma clip's layout too.
      merged = env->NewVideoFrame(vi);
      copyInto(merged, chromaFrame, {1, 2}, env);
    }
    copyInto(merged, lumaFrame, {0}, env);
    // `merged` came from the chroma frame or is new, so its properties are replaced with luma's.
    embedded::frameOf(merged).setProperties(embedded::frameOf(lumaFrame).properties());
    return merged;
  }

 private:
  // Planes 0 (Y), 1 (U), 2 (V) of `source` into those of `target`.
  static void copyInto(const PVideoFrame& target, const PVideoFrame& source,
                       std::initializer_list<int> planes, IScriptEnvironment* env) {
    const embedded::Frame& from = embedded::frameOf(source);
    const embedded::Frame& to = embedded::frameOf(target);
    for (const int index : planes) {
      // Row bytes and height are taken from the source plane; the creator's equal size, depth and
      // subsampling make them fit the target's plane.
      const embedded::PlaneLayout& plane = from.plane(index);
      env->BitBlt(to.data(index), to.plane(index).pitch, from.data(index), plane.pitch,
                  plane.rowBytes, plane.height);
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
  // formatOf gives nothing for pixel types it does not know, and hasChroma is false for greyscale,
  // so both are refused here.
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
  // The filter holds both clips through PClip handles, keeping them alive as long as it lives.
  return AVSValue(new MergeChroma(luma, chroma));
}

}  // namespace quorvant::runner
