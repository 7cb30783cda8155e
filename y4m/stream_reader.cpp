/*
 * Reads a Y4M stream in one pass from a ByteStream, through a 64 KiB buffer whose unread bytes are
 * buffer[begin, end). readLine gathers header lines from the buffer, calling fill for more.
 * readBytes drains the buffer, then reads the rest of a frame either straight into the caller's
 * memory or through fill. The constructor consumes the stream header and each readFrame one frame,
 * while `position` tracks the stream offset of the next unread byte for messages.
 */
#include "y4m/stream_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace quorvant::y4m {
namespace {

constexpr size_t kBufferBytes = size_t(1) << 16;
// With a buffer this large, a line's first kMaxHeaderLine bytes always fit once fill has slid the
// unread bytes down.
static_assert(kBufferBytes >= 2 * kMaxHeaderLine, "a header line must fit the buffer");

class MemoryStream : public ByteStream {
 public:
  MemoryStream(const uint8_t* bytes, size_t count, size_t chunk)
      : bytes(bytes), count(count), chunk(chunk) {}
  size_t readSome(uint8_t* into, size_t wanted) override {
    const size_t given = std::min({wanted, count - at, chunk});
    if (given == 0) return 0;
    std::memcpy(into, bytes + at, given);
    at += given;
    return given;
  }

 private:
  const uint8_t* bytes;
  size_t count;
  size_t chunk;
  size_t at = 0;
};

class DescriptorStream : public ByteStream {
 public:
  explicit DescriptorStream(int fd) : fd(fd) {}
  ~DescriptorStream() override { ::close(fd); }
  DescriptorStream(const DescriptorStream&) = delete;
  DescriptorStream& operator=(const DescriptorStream&) = delete;

  size_t readSome(uint8_t* into, size_t wanted) override {
    for (;;) {
      // 0 means the end of the input; EINTR is retried and any other error is thrown.
      const ssize_t got = ::read(fd, into, wanted);
      if (got >= 0) return size_t(got);
      if (errno != EINTR) throw FormatError(std::string("read error: ") + std::strerror(errno));
    }
  }

 private:
  int fd;
};

}  // namespace

std::unique_ptr<ByteStream> memoryStream(const uint8_t* data, size_t size, size_t chunk) {
  // A chunk of 0 would make every read return 0 and look like the end of the stream, so it is
  // raised to 1.
  return std::make_unique<MemoryStream>(data, size, std::max<size_t>(chunk, 1));
}

std::unique_ptr<ByteStream> descriptorStream(int fd) {
  return std::make_unique<DescriptorStream>(fd);
}

StreamReader::StreamReader(std::unique_ptr<ByteStream> byteStream)
    : stream(std::move(byteStream)), buffer(kBufferBytes) {
  std::string line;
  const LineEnd headerEnd = readLine(line);
  streamFormat = checkStreamHeaderLine(line, headerEnd);
}

size_t StreamReader::fill() {
  // An empty buffer restarts at 0 so that all of it is free, and a buffer filled to its end slides
  // its unread bytes to the front. Both callers come here only with no unread bytes or fewer than
  // kMaxHeaderLine, so room is always left for readSome, which needs a count above 0.
  if (begin == end) {
    begin = end = 0;
  } else if (end == buffer.size()) {
    std::memmove(buffer.data(), buffer.data() + begin, end - begin);
    end -= begin;
    begin = 0;
  }
  const size_t got = stream->readSome(buffer.data() + end, buffer.size() - end);
  end += got;
  return got;
}

LineEnd StreamReader::readLine(std::string& line) {
  size_t scanned = 0;
  for (;;) {
    // Only the first kMaxHeaderLine unread bytes are searched. `scanned` counts those already
    // searched, relative to begin, so it stays valid when fill slides the bytes and each pass
    // searches only new ones.
    const size_t available = std::min(end - begin, kMaxHeaderLine);
    const void* newline = std::memchr(buffer.data() + begin + scanned, '\n', available - scanned);
    if (newline) {
      const size_t length = size_t(static_cast<const uint8_t*>(newline) - buffer.data()) - begin;
      line.assign(reinterpret_cast<const char*>(buffer.data() + begin), length);
      begin += length + 1;
      position += length + 1;
      return LineEnd::newline;
    }
    scanned = available;
    const char* start = reinterpret_cast<const char*>(buffer.data() + begin);
    // kMaxHeaderLine bytes with no '\n' give tooLong, and the bytes are left unread.
    if (available == kMaxHeaderLine) {
      line.assign(start, kMaxHeaderLine);
      return LineEnd::tooLong;
    }
    // Input that ends mid-line gives its remainder with endOfInput, also unconsumed; an empty line
    // here means the input ended exactly where a line would start.
    if (fill() == 0) {
      line.assign(reinterpret_cast<const char*>(buffer.data() + begin), end - begin);
      return LineEnd::endOfInput;
    }
  }
}

size_t StreamReader::readBytes(uint8_t* into, size_t count) {
  size_t got = std::min(count, end - begin);
  std::memcpy(into, buffer.data() + begin, got);
  begin += got;
  while (got < count) {
    const size_t wanted = count - got;
    size_t step;
    // Each pass begins with the buffer drained, so a read straight into `into` keeps stream order.
    // A remainder of 32 KiB or more skips the copy, while less goes through fill to avoid many
    // small reads.
    if (wanted >= buffer.size() / 2) {  // large: straight into place
      step = stream->readSome(into + got, wanted);
    } else {
      if (fill() == 0) break;
      step = std::min(wanted, end - begin);
      std::memcpy(into + got, buffer.data() + begin, step);
      begin += step;
    }
    if (step == 0) break;
    got += step;
  }
  position += got;
  return got;
}

bool StreamReader::readFrame(const Planes& into) {
  // The offset of the frame header, taken before it is read, for the error message.
  const uint64_t offset = position;
  std::string line;
  const LineEnd lineEnd = readLine(line);
  // Input that ends cleanly where a header would begin is the normal end, unless no frame came at
  // all.
  if (lineEnd == LineEnd::endOfInput && line.empty()) {
    if (frames == 0) throw FormatError("the stream has no frames");
    return false;
  }
  if (frames == INT_MAX) {
    throw FormatError("too many frames (more than " + std::to_string(INT_MAX) + ")");
  }
  checkFrameHeaderLine(line, lineEnd, frames, offset);
  uint64_t got = 0;
  const bool whole = forEachRun(streamFormat, into, [&](uint8_t* bytes, size_t count) {
    const size_t read = readBytes(bytes, count);
    got += read;
    return read == count;
  });
  // `got` counts the bytes copied before the stream ended, as in "truncated: frame 3 has 1000 of
  // 3110400 bytes"; `frames` counts only whole frames.
  if (!whole) throw truncatedFrame(frames, got, streamFormat.frameBytes());
  ++frames;
  return true;
}

}  // namespace quorvant::y4m
