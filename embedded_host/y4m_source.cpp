/*
 * Opens a Y4M path as a clip. openY4MSource first checks that the sample layout has a host pixel
 * type. It then builds an IndexedClip for a regular file or a StreamClip for anything else, and
 * turns each y4m::FormatError into a ScriptError with the path prefix. Both clips derive from
 * Y4MClip, which fixes the VideoInfo and makes one properties object that newFrame attaches to
 * every frame.
 */
#include "embedded_host/y4m_source.h"

#include <memory>
#include <utility>

#include "embedded_host/frame.h"
#include "embedded_host/pixel_type.h"
#include "embedded_host/stream_clip.h"
#include "embedded_host/y4m_conversion.h"
#include "y4m/indexed_reader.h"
#include "y4m/input.h"

namespace quorvant::embedded {
namespace {

VideoInfo videoInfoOf(const y4m::Format& format, int frames) {
  VideoInfo vi =
      videoInfo(format.width, format.height, frames,
                pixelTypeOf(hostFormat(format.sampling)).value_or(VideoInfo::CS_UNKNOWN));
  vi.fps_numerator = format.fpsNumerator;
  vi.fps_denominator = format.fpsDenominator;
  return vi;
}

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

  // Frame numbers outside the clip are clamped to its first or last frame.
  PVideoFrame AVS_STDCALL GetFrame(int n, IScriptEnvironment*) override {
    env.hostCall("GetFrame");
    // With 100 frames, -3 reads frame 0 and 250 reads frame 99.
    n = n < 0 ? 0 : n >= vi.num_frames ? vi.num_frames - 1 : n;
    // Writable frames are never shared, so each request reads a fresh frame from the file and
    // nothing is kept.
    if (sharing() == FrameSharing::writable) return read(n);
    if (PVideoFrame frame = kept.find(n)) return frame;
    // On a miss the frame is read, and kept.keep's result is returned.
    return kept.keep(n, read(n));
  }

 private:
  PVideoFrame read(int n) {
    PVideoFrame frame = newFrame(env);
    try {
      reader->readFrame(n, planesToRead(frame));
    } catch (const y4m::FormatError& error) {
      // For example, "Y4MSource: clip.y4m: " followed by the reader's message.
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

Y4MClip::Y4MClip(const y4m::Format& format, int frames)
    : CountedSource(videoInfoOf(format, frames)),
      properties(std::make_shared<const FrameProperties>(hostProperties(format))) {}

PVideoFrame Y4MClip::newFrame(Environment& env) const {
  PVideoFrame frame = env.newFrameToOverwrite(vi);
  frameOf(frame).setProperties(properties);
  return frame;
}

y4m::Planes planesToRead(const PVideoFrame& frame) {
  const Frame& planes = frameOf(frame);
  const auto plane = [&](int index) {
    return y4m::Plane{planes.data(index), planes.plane(index).pitch};
  };
  return y4m::Planes{plane(0), plane(1), plane(2)};
}

PClip openY4MSource(Environment& env, const std::string& path, int keptFrames) {
  const std::string prefix = "Y4MSource: " + path + ": ";
  try {
    y4m::Input input = y4m::openInput(path);
    const auto usable = [&](const y4m::Format& format) {
      // Returns quietly when a pixel type exists; otherwise refuses the stream before any clip is
      // made.
      if (pixelTypeOf(hostFormat(format.sampling))) return;
      throw ScriptError(prefix + std::to_string(format.sampling.bits) +
                        "-bit samples have no pixel type here (8, 10, 12, 14 and 16 bits have)");
    };
    // A file present in input means an indexable regular file; otherwise the stream is read in
    // order.
    if (input.file) {
      auto reader = std::make_unique<y4m::IndexedReader>(std::move(input.file));
      usable(reader->format());
      return new IndexedClip(env, std::move(reader), prefix, keptFrames);
    }
    auto reader = std::make_unique<y4m::StreamReader>(std::move(input.stream));
    usable(reader->format());
    return new StreamClip(env, std::move(reader), prefix, keptFrames);
  } catch (const y4m::FormatError& error) {
    throw ScriptError(prefix + error.what());
  }
}

}  // namespace quorvant::embedded
