#include "runner/program.h"

#include <limits.h>
#include <sys/resource.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <new>
#include <optional>
#include <stdexcept>

#include "embedded_host/environment.h"
#include "embedded_host/frame.h"
#include "embedded_host/pixel_type.h"
#include "embedded_host/stream_clip.h"
#include "embedded_host/y4m_conversion.h"
#include "runner/frame_pipeline.h"
#include "runner/host_functions.h"
#include "runner/interrupts.h"
#include "runner/output_file.h"
#include "runner/progress.h"
#include "runner/script_evaluator.h"
#include "runner/script_source.h"
#include "y4m/writer.h"

namespace quorvant::runner {
namespace {

// A failure to report as one line, exit status 1.
class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string& what) : std::runtime_error(what) {}
};

// The reader of the output has gone (a closed pipe): the run ends quietly,
// successfully, at the first write that finds it gone.
struct ReaderGone {};

std::string folderOfExecutable() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return ".";
  const std::string executable(path, size_t(length));
  const size_t slash = executable.rfind('/');
  return slash == std::string::npos ? "." : executable.substr(0, slash);
}

std::string infoText(const VideoInfo& vi, int frames) {
  const double rate = vi.fps_denominator ? double(vi.fps_numerator) / vi.fps_denominator : 0.0;
  char text[256];
  std::snprintf(text, sizeof text,
                "width: %d\nheight: %d\npixel type: %s\nframes: %d\nframe rate: %u/%u (%.3f fps)\n",
                vi.width, vi.height, embedded::pixelTypeName(vi.pixel_type).c_str(), frames,
                vi.fps_numerator, vi.fps_denominator, rate);
  return text;
}

// The Y4M layout of the clip's frames; nothing for a clip Y4M cannot carry.
std::optional<y4m::Sampling> writtenSampling(const VideoInfo& vi) {
  const std::optional<embedded::PixelFormat> format = embedded::formatOf(vi.pixel_type);
  if (!format) return std::nullopt;
  const y4m::Sampling sampling = embedded::y4mSampling(*format);
  if (y4m::samplingOfChromaTag(y4m::chromaTag(sampling)) != sampling) return std::nullopt;
  const bool divides = vi.width % (1 << sampling.chromaShiftX()) == 0 &&
                       vi.height % (1 << sampling.chromaShiftY()) == 0;
  if (vi.width <= 0 || vi.height <= 0 || !divides || vi.fps_numerator == 0 ||
      vi.fps_denominator == 0) {
    return std::nullopt;
  }
  return sampling;
}

void checkWritable(const VideoInfo& vi) {
  if (writtenSampling(vi)) return;
  throw Failure("cannot write the clip as Y4M: it is " + embedded::pixelTypeName(vi.pixel_type) +
                " " + std::to_string(vi.width) + "x" + std::to_string(vi.height) + " at " +
                std::to_string(vi.fps_numerator) + "/" + std::to_string(vi.fps_denominator) +
                " fps; written are planar YUV 4:2:0, 4:2:2 and 4:4:4 of 8 to 16 bits, 4:1:1 of 8 "
                "and greyscale, of sizes their chroma divides");
}

// The frame's planes, after checking that they are the clip's size: only
// bytes within the frame's rows are read.
y4m::ConstPlanes planesOf(const PVideoFrame& frame, const y4m::Format& format, int n) {
  const std::string which = "frame " + std::to_string(n);
  if (!frame) throw std::runtime_error(which + ": the clip gave no frame");
  const embedded::Frame& planes = embedded::frameOf(frame);
  const auto fits = [&](int index, size_t rowBytes, int height) {
    const embedded::PlaneLayout& plane = planes.plane(index);
    return size_t(plane.rowBytes) == rowBytes && plane.height == height &&
           size_t(plane.pitch) >= rowBytes;
  };
  const bool chroma = format.sampling.hasChroma();
  if (!fits(0, format.lumaRowBytes(), format.height) ||
      (chroma && (!fits(1, format.chromaRowBytes(), format.chromaHeight()) ||
                  !fits(2, format.chromaRowBytes(), format.chromaHeight())))) {
    throw std::runtime_error(which + " is not laid out as the clip's " +
                             std::to_string(format.width) + "x" + std::to_string(format.height) +
                             " " + y4m::chromaTag(format.sampling) + " frames");
  }
  const auto plane = [&](int index) {
    return y4m::ConstPlane{planes.data(index), planes.plane(index).pitch};
  };
  return y4m::ConstPlanes{plane(0), plane(1), plane(2)};
}

// The output's stream header: the clip's size, rate and layout, and the
// description (interlacing, aspect, chroma siting, colour range) that its
// first frame carries from its source; without one, progressive of
// unknown aspect.
y4m::Format outputFormat(const VideoInfo& vi, const PVideoFrame& first) {
  y4m::Format format;
  format.width = vi.width;
  format.height = vi.height;
  format.fpsNumerator = vi.fps_numerator;
  format.fpsDenominator = vi.fps_denominator;
  format.sampling = *writtenSampling(vi);
  const std::shared_ptr<const embedded::FrameProperties> properties =
      first ? embedded::frameOf(first).properties() : nullptr;
  if (properties) {
    format.description = embedded::y4mDescription(*properties);
  } else {
    format.description.interlacing = "p";
    format.description.aspect = "0:0";
    format.description.chroma = y4m::chromaTag(format.sampling);
  }
  return format;
}

// What --frames asked for and how many frames the clip has.
std::string rangeFailure(const FrameRange& asked, int frames) {
  std::string text = "--frames " + std::to_string(asked.first);
  if (!asked.last) {
    text += "-";
  } else if (*asked.last != asked.first) {
    text += "-" + std::to_string(*asked.last);
  }
  return text + ": the clip has " +
         (frames > 0 ? std::to_string(frames) + " frames (0-" + std::to_string(frames - 1) + ")"
                     : std::string("no frames"));
}

// The frames a run covers, once the clip's length is known.
struct Span {
  FrameRange range;  // last: none when the clip's length is that of a stream
  // The stream whose length the clip has, if it has one's: its frames end
  // where the stream ends.
  embedded::StreamClip* stream;
};

Span spanOf(const Options& options, const VideoInfo& vi, embedded::StreamClip* stream) {
  Span span{options.frames.value_or(FrameRange{}), stream};
  if (stream) return span;
  if (!span.range.last) span.range.last = vi.num_frames - 1;
  if (span.range.first >= vi.num_frames || *span.range.last >= vi.num_frames) {
    throw Failure(rangeFailure(options.frames.value_or(FrameRange{}), vi.num_frames));
  }
  return span;
}

// A stream ended at frame `end`: fine unless the range wanted more.
void checkStreamEnd(const Options& options, const Span& span, int end) {
  const FrameRange& range = span.range;
  if (end <= range.first || (range.last && *range.last >= end)) {
    throw Failure(rangeFailure(options.frames.value_or(FrameRange{}), end));
  }
}

// A write that failed: the reader gone (EPIPE) ends the run quietly, any
// other failure is one.
[[noreturn]] void writeFailed(const y4m::WriteError& error, const std::string& untouched) {
  if (error.error == EPIPE) throw ReaderGone{};
  throw Failure(error.what() + untouched);
}

void writeText(const OutputFile& output, const std::string& text) {
  y4m::DescriptorSink sink(output.descriptor());
  const iovec piece{const_cast<char*>(text.data()), text.size()};
  try {
    sink.write(&piece, 1);
  } catch (const y4m::WriteError& error) {
    writeFailed(error, "");
  }
}

class Run {
 public:
  Run(const Options& options, Interrupts& interrupts)
      : options(options),
        script(readScript(options)),
        output(options.output, interrupts),
        threads(options.threads.value_or(std::min(availableProcessors(), kMaxThreads))),
        host(env, script.folder, 2 * framesInFlight(threads)) {}

  int execute() {
    // New frames get neutral grey chroma, so that the output does not
    // depend on which buffer the pool reused, whatever a filter leaves
    // unwritten; their luma is what the filters write.
    env.setFrameFill(embedded::FrameFill{std::nullopt, 128});
    host.addAll();
    loadPlugin();
    clip = evaluate();
    const VideoInfo vi = clip->GetVideoInfo();
    const Span span = spanOf(options, vi, lengthStream);
    if (options.info) {
      writeText(output, infoText(vi, countFrames(span)));
      output.commit();
      return kSuccess;
    }
    writeFrames(vi, span);
    if (options.poolStats) printPoolStats();
    return kSuccess;
  }

 private:
  void loadPlugin() {
    const std::optional<std::string> plugin =
        options.plugin ? pluginPath("", *options.plugin) : defaultPluginPath();
    if (!plugin) return;
    try {
      env.loadPlugin(*plugin, embedded::PluginEntry::cInterfaceFirst);
    } catch (const std::exception& error) {
      throw Failure(error.what());
    }
  }

  PClip evaluate() {
    AVSValue result;
    script::Evaluator evaluator(env);
    try {
      result = evaluator.run(script::parseScript(script.text));
    } catch (const script::LocatedError& error) {
      std::string message = error.what();
      if (message.rfind("there is no", 0) == 0 && !env.findFunction("Sign")) {
        message += " (no plugin is loaded: use --plugin PATH or LoadPlugin)";
      }
      throw Failure(script.name + ":" + std::to_string(error.where.line) + ":" +
                    std::to_string(error.where.column) + ": " + message);
    }
    if (!result.IsClip()) {
      throw Failure(script.name + ": the script's value, last, is not a clip");
    }
    const PClip value = result.AsClip();
    lengthSource = evaluator.filterGraph().lengthSource(value);
    lengthStream = dynamic_cast<embedded::StreamClip*>(lengthSource.operator->());
    return value;
  }

  // Computes the frames of the span on the worker threads and hands each to
  // `deliver` in order; answers the frame after the last one delivered. A
  // frame that fails becomes a Failure "frame N: why", unless it lies past
  // the end of the stream whose length the clip has: the run ends there.
  int computeFrames(const Span& span, const std::function<void(int, const PVideoFrame&)>& deliver,
                    const std::string& untouched) {
    const auto pastTheEnd = [&](int n) {
      const std::optional<int> end = span.stream->end();
      return end && n >= *end;
    };
    int next = span.range.first;
    try {
      next = computeInOrder(
          clip, &env, span.range.first, span.range.last, threads,
          [&](int n, const PVideoFrame& frame) {
            deliver(n, frame);
            next = n + 1;
            return true;
          },
          span.stream ? PastTheEnd(pastTheEnd) : PastTheEnd());
    } catch (const Failure&) {
      throw;
    } catch (const ReaderGone&) {
      throw;
    } catch (const y4m::WriteError& error) {
      writeFailed(error, untouched);
    } catch (const std::bad_alloc&) {
      throw Failure("frame " + std::to_string(next) + ": out of memory" + untouched);
    } catch (const std::exception& error) {
      if (!span.stream || !pastTheEnd(next)) {
        throw Failure("frame " + std::to_string(next) + ": " + error.what() + untouched);
      }
    }
    // Short of the range's last frame, only where the stream ended.
    if (span.stream && (!span.range.last || next <= *span.range.last)) {
      checkStreamEnd(options, span, next);
    }
    return next;
  }

  int countFrames(const Span& span) {
    if (!span.stream) return *span.range.last - span.range.first + 1;
    const int end = computeFrames(
        span, [](int, const PVideoFrame&) {}, "");
    return end - span.range.first;
  }

  void writeFrames(const VideoInfo& vi, const Span& span) {
    checkWritable(vi);
    const bool showProgress =
        !options.quiet && !output.isStandardOutput() && ::isatty(STDERR_FILENO);
    const int total = span.range.last ? *span.range.last - span.range.first + 1 : 0;
    Progress progress(showProgress ? stderr : nullptr, total);
    // What a failure adds: the target keeps its old content, or stays absent.
    const std::string untouched =
        output.replacesTarget() ? " (" + options.output + " was not written)" : "";
    try {
      y4m::DescriptorSink sink(output.descriptor());
      // The header goes out with the first frame, which carries the
      // picture's description.
      std::optional<y4m::Y4MWriter> writer;
      std::optional<y4m::Format> format;
      computeFrames(
          span,
          [&](int n, const PVideoFrame& frame) {
            if (!writer) {
              format = outputFormat(vi, frame);
              writer.emplace(sink, *format);
            }
            y4m::ConstPlanes planes;
            try {
              planes = planesOf(frame, *format, n);
            } catch (const std::runtime_error& error) {
              throw Failure(error.what() + untouched);
            }
            writer->writeFrame(planes);
            progress.frameDone();
          },
          untouched);
      try {
        output.commit();
      } catch (const std::runtime_error& error) {
        throw Failure(error.what() + untouched);
      }
    } catch (...) {
      progress.abandon();
      throw;
    }
    progress.finish();
  }

  // One line: "pool: F frames (f in use), B buffers (b in use), peak memory K KiB".
  void printPoolStats() {
    const embedded::FramePoolStats pool = env.poolStats();
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::fprintf(stderr,
                 "pool: %zu frames (%zu in use), %zu buffers (%zu in use), peak memory %ld KiB\n",
                 pool.frames, pool.framesInUse, pool.buffers, pool.buffersInUse, usage.ru_maxrss);
  }

  const Options& options;
  const ScriptSource script;
  OutputFile output;
  const int threads;
  // Dropped in reverse order: the clip (whose code may live in a plugin)
  // and the script's sources before the environment.
  embedded::Environment env;
  ScriptHost host;
  PClip clip;
  // The clip whose frame count `clip` has, and the same when it is a stream.
  PClip lengthSource;
  embedded::StreamClip* lengthStream = nullptr;
};

}  // namespace

std::optional<std::string> defaultPluginPath() {
  const std::string folder = folderOfExecutable();
  for (const std::string& candidate :
       {folder + "/libquorvant.so", folder + "/../lib/avisynth/libquorvant.so"}) {
    if (::access(candidate.c_str(), R_OK) == 0) return candidate;
  }
  return std::nullopt;
}

int runProgram(const Options& options) {
  if (!options.info && options.output == "-" && ::isatty(STDOUT_FILENO)) {
    std::fprintf(stderr,
                 "quorvant: standard output is a terminal: write the video with -o FILE or "
                 "into a pipe\n");
    return kUsageError;
  }
  Interrupts interrupts;
  try {
    Run run(options, interrupts);
    return run.execute();
  } catch (const ReaderGone&) {
    return kSuccess;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "quorvant: out of memory\n");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "quorvant: %s\n", error.what());
  }
  return kFailure;
}

}  // namespace quorvant::runner
