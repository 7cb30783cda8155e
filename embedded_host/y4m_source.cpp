#include "embedded_host/y4m_source.h"

#include <memory>
#include <utility>

#include "embedded_host/source_clip.h"
#include "embedded_host/stream_clip.h"
#include "y4m/indexed_reader.h"
#include "y4m/input.h"

namespace quorvant::host {
namespace {

// A file's frames, read on request into frames held only by the caller.
class IndexedClip : public HostSource {
 public:
  IndexedClip(Environment& env, std::unique_ptr<y4m::IndexedReader> reader, std::string prefix)
      : HostSource(y4mVideoInfo(reader->format(), reader->frameCount())),
        env(env),
        reader(std::move(reader)),
        prefix(std::move(prefix)) {}

  // Frame numbers outside the clip are clamped to its first or last frame.
  PVideoFrame AVS_STDCALL GetFrame(int n, IScriptEnvironment*) override {
    env.hostCall("GetFrame");
    n = n < 0 ? 0 : n >= vi.num_frames ? vi.num_frames - 1 : n;
    PVideoFrame frame = env.newFrameToOverwrite(vi);
    const auto plane = [&](int which) {
      return y4m::Plane{frame->GetWritePtr(which), frame->GetPitch(which)};
    };
    try {
      reader->readFrame(n, y4m::Planes{plane(PLANAR_Y), plane(PLANAR_U), plane(PLANAR_V)});
    } catch (const y4m::FormatError& error) {
      throw ScriptError(prefix + error.what());
    }
    return frame;
  }

 private:
  Environment& env;
  const std::unique_ptr<const y4m::IndexedReader> reader;
  const std::string prefix;
};

}  // namespace

VideoInfo y4mVideoInfo(const y4m::Format& format, int frames) {
  VideoInfo vi = videoInfo(format.width, format.height, frames);
  vi.fps_numerator = format.fpsNumerator;
  vi.fps_denominator = format.fpsDenominator;
  return vi;
}

Y4MSourceClip openY4MSource(Environment& env, const std::string& path, int keptFrames) {
  const std::string prefix = "Y4MSource: " + path + ": ";
  Y4MSourceClip opened;
  try {
    y4m::Input input = y4m::openInput(path);
    if (input.file) {
      auto reader = std::make_unique<y4m::IndexedReader>(std::move(input.file));
      opened.format = reader->format();
      opened.clip = new IndexedClip(env, std::move(reader), prefix);
    } else {
      auto reader = std::make_unique<y4m::StreamReader>(std::move(input.stream));
      opened.format = reader->format();
      opened.clip = new StreamClip(env, std::move(reader), prefix, keptFrames);
      opened.streamed = true;
    }
  } catch (const y4m::FormatError& error) {
    throw ScriptError(prefix + error.what());
  }
  return opened;
}

}  // namespace quorvant::host
