#include "embedded_host/y4m_source.h"

#include <memory>
#include <utility>

#include "embedded_host/stream_clip.h"
#include "y4m/indexed_reader.h"
#include "y4m/input.h"

namespace quorvant::embedded {
namespace {

// A file's frames, read on request (again when they are asked for again).
class IndexedClip : public Y4MClip {
 public:
  IndexedClip(Environment& env, std::unique_ptr<y4m::IndexedReader> reader, std::string prefix,
              int keptFrames)
      : Y4MClip(reader->format(), reader->frameCount()),
        env(env),
        reader(std::move(reader)),
        prefix(std::move(prefix)),
        kept(size_t(keptFrames > 0 ? keptFrames : 1)) {}

  bool streamed() const override { return false; }

  // Frame numbers outside the clip are clamped to its first or last frame.
  PVideoFrame AVS_STDCALL GetFrame(int n, IScriptEnvironment*) override {
    env.hostCall("GetFrame");
    n = n < 0 ? 0 : n >= vi.num_frames ? vi.num_frames - 1 : n;
    if (policy == FrameSharing::writable) return read(n);
    if (PVideoFrame frame = kept.find(n)) return frame;
    return kept.keep(n, read(n));
  }

 private:
  PVideoFrame read(int n) {
    PVideoFrame frame = env.newFrameToOverwrite(vi);
    try {
      reader->readFrame(n, planesToRead(frame));
    } catch (const y4m::FormatError& error) {
      throw ScriptError(prefix + error.what());
    }
    return frame;
  }

  Environment& env;
  const std::unique_ptr<const y4m::IndexedReader> reader;
  const std::string prefix;
  KeptFrames kept;  // shared: the last frames read
};

}  // namespace

VideoInfo y4mVideoInfo(const y4m::Format& format, int frames) {
  VideoInfo vi = videoInfo(format.width, format.height, frames);
  vi.fps_numerator = format.fpsNumerator;
  vi.fps_denominator = format.fpsDenominator;
  return vi;
}

y4m::Planes planesToRead(const PVideoFrame& frame) {
  const auto plane = [&](int which) {
    return y4m::Plane{frame->GetWritePtr(which), frame->GetPitch(which)};
  };
  return y4m::Planes{plane(PLANAR_Y), plane(PLANAR_U), plane(PLANAR_V)};
}

Y4MSourceClip openY4MSource(Environment& env, const std::string& path, int keptFrames) {
  const std::string prefix = "Y4MSource: " + path + ": ";
  Y4MSourceClip opened;
  try {
    y4m::Input input = y4m::openInput(path);
    if (input.file) {
      opened.source = new IndexedClip(
          env, std::make_unique<y4m::IndexedReader>(std::move(input.file)), prefix, keptFrames);
    } else {
      opened.source = new StreamClip(
          env, std::make_unique<y4m::StreamReader>(std::move(input.stream)), prefix, keptFrames);
    }
  } catch (const y4m::FormatError& error) {
    throw ScriptError(prefix + error.what());
  }
  opened.clip = opened.source;
  return opened;
}

}  // namespace quorvant::embedded
