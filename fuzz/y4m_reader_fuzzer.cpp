// Fuzzes the Y4M readers with arbitrary bytes. A stream the indexed reader
// refuses must be refused with FormatError alone, and the stream reader
// (given the same bytes a few at a time, as a pipe gives them) must refuse
// it with the same message, before or at the same frame. A stream it
// accepts must be indexed within the bytes it has, read frame by frame into
// buffers of exactly the frame's size, give the same frames read in order,
// and survive a round trip: written out again and read back, it gives the
// same format (description included) and the same frames.
#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "y4m/indexed_reader.h"
#include "y4m/stream_reader.h"
#include "y4m/writer.h"

namespace quorvant::fuzz {
namespace {

using y4m::Format;
using y4m::IndexedReader;
using y4m::StreamReader;

// Bytes a pipe gives at a time in the stream reader's run: odd, so that
// headers and rows are cut everywhere.
constexpr size_t kPipeChunk = 7;

// A buffer of its own per frame, so that the sanitizer sees any byte
// written past the frame.
std::unique_ptr<uint8_t[]> frameBuffer(const Format& format) {
  return std::unique_ptr<uint8_t[]>(new uint8_t[format.frameBytes()]);
}

// Every frame of a stream, packed, one after another.
std::vector<uint8_t> readAllFrames(const IndexedReader& reader) {
  const size_t frameBytes = reader.format().frameBytes();
  std::vector<uint8_t> frames;
  for (int n = 0; n < reader.frameCount(); ++n) {
    const std::unique_ptr<uint8_t[]> frame = frameBuffer(reader.format());
    reader.readFrame(n, y4m::packedPlanes(reader.format(), frame.get()));
    frames.insert(frames.end(), frame.get(), frame.get() + frameBytes);
  }
  return frames;
}

// The same in order; the message of a refusal, if any.
std::optional<std::string> streamAllFrames(const uint8_t* data, size_t size,
                                           std::vector<uint8_t>& frames) {
  try {
    StreamReader reader(y4m::memoryStream(data, size, kPipeChunk));
    for (;;) {
      const std::unique_ptr<uint8_t[]> frame = frameBuffer(reader.format());
      if (!reader.readFrame(y4m::packedPlanes(reader.format(), frame.get()))) break;
      frames.insert(frames.end(), frame.get(), frame.get() + reader.format().frameBytes());
    }
  } catch (const y4m::FormatError& error) {
    return error.what();
  }
  return std::nullopt;
}

std::string writeStream(const Format& format, const std::vector<uint8_t>& frames) {
  y4m::StringSink sink;
  y4m::Y4MWriter writer(sink, format);
  for (size_t at = 0; at < frames.size(); at += format.frameBytes()) {
    std::vector<uint8_t> frame(frames.begin() + ptrdiff_t(at),
                               frames.begin() + ptrdiff_t(at + format.frameBytes()));
    writer.writeFrame(y4m::readOnly(y4m::packedPlanes(format, frame.data())));
  }
  return sink.bytes;
}

bool sameFormat(const Format& a, const Format& b) {
  return a.width == b.width && a.height == b.height && a.fpsNumerator == b.fpsNumerator &&
         a.fpsDenominator == b.fpsDenominator && a.sampling == b.sampling &&
         a.description == b.description;
}

void fuzzReaders(const uint8_t* data, size_t size) {
  std::vector<uint8_t> streamed;
  const std::optional<std::string> streamRefusal = streamAllFrames(data, size, streamed);
  std::unique_ptr<IndexedReader> reader;
  try {
    reader = std::make_unique<IndexedReader>(y4m::memorySource(data, size));
  } catch (const y4m::FormatError& error) {
    // Refused, as it should be, with a message: the stream reader says the
    // same, after the frames before the fault.
    QUORVANT_FUZZ_CHECK(streamRefusal && *streamRefusal == error.what(),
                        "indexed: \"%s\", streamed: \"%s\"", error.what(),
                        streamRefusal ? streamRefusal->c_str() : "accepted");
    return;
  }
  QUORVANT_FUZZ_CHECK(!streamRefusal, "the stream reader refused an accepted stream: %s",
                      streamRefusal->c_str());
  const Format format = reader->format();
  const y4m::Sampling& sampling = format.sampling;
  QUORVANT_FUZZ_CHECK(format.width > 0 && format.height > 0 &&
                          format.width % (1 << sampling.chromaShiftX()) == 0 &&
                          format.height % (1 << sampling.chromaShiftY()) == 0,
                      "accepted a frame size of %dx%d for chroma shifts %d, %d", format.width,
                      format.height, sampling.chromaShiftX(), sampling.chromaShiftY());
  QUORVANT_FUZZ_CHECK(sampling.bits == 8 || (sampling.bits >= 9 && sampling.bits <= 16),
                      "accepted samples of %d bits", sampling.bits);
  QUORVANT_FUZZ_CHECK(format.fpsNumerator > 0 && format.fpsDenominator > 0,
                      "accepted a frame rate of %u:%u", format.fpsNumerator, format.fpsDenominator);
  QUORVANT_FUZZ_CHECK(reader->frameCount() > 0, "accepted a stream without frames");
  // Each frame takes its data and at least "FRAME\n" from the input.
  QUORVANT_FUZZ_CHECK(uint64_t(reader->frameCount()) * (format.frameBytes() + 6) <= size,
                      "%d frames of %zu bytes indexed in %zu bytes", reader->frameCount(),
                      format.frameBytes(), size);

  const std::vector<uint8_t> frames = readAllFrames(*reader);
  QUORVANT_FUZZ_CHECK(streamed == frames, "the frames read in order differ");
  const std::string written = writeStream(format, frames);
  const IndexedReader again(
      y4m::memorySource(reinterpret_cast<const uint8_t*>(written.data()), written.size()));
  QUORVANT_FUZZ_CHECK(sameFormat(again.format(), format), "the format changed in a round trip: %s",
                      y4m::streamHeader(again.format()).c_str());
  QUORVANT_FUZZ_CHECK(again.frameCount() == reader->frameCount(),
                      "%d frames became %d in a round trip", reader->frameCount(),
                      again.frameCount());
  QUORVANT_FUZZ_CHECK(readAllFrames(again) == frames, "frames changed in a round trip");
}

}  // namespace
}  // namespace quorvant::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quorvant::fuzz::fuzzReaders(data, size);
  return 0;
}
