/*
 * Indexes a Y4M stream held in a random-access ByteSource, then reads its frames by offset. The
 * constructor parses the stream header at offset 0. It then walks from frame header to frame
 * header, checking each one, recording where its data starts and jumping over frameBytes() bytes.
 * readFrame later uses only that index and positioned reads, with no shared cursor, which lets
 * several threads call it at once.
 */
#include "y4m/indexed_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "y4m/header_lines.h"

namespace quorvant::y4m {
namespace {

// Frame headers are nearly always "FRAME\n": look at a few bytes first.
constexpr size_t kFirstLook = 64;

class MemorySource : public ByteSource {
 public:
  MemorySource(const uint8_t* bytes, size_t count) : bytes(bytes), count(count) {}
  uint64_t size() const override { return count; }
  size_t readAt(uint64_t offset, uint8_t* into, size_t wanted) override {
    if (offset >= count) return 0;
    const size_t available = std::min(wanted, size_t(count - offset));
    std::memcpy(into, bytes + offset, available);
    return available;
  }

 private:
  const uint8_t* bytes;
  size_t count;
};

class FileSource : public ByteSource {
 public:
  FileSource(int fd, uint64_t length) : fd(fd), length(length) {}
  // The source owns the descriptor; copying is deleted so that it is closed only once.
  ~FileSource() override { ::close(fd); }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  uint64_t size() const override { return length; }
  size_t readAt(uint64_t offset, uint8_t* into, size_t wanted) override {
    size_t done = 0;
    while (done < wanted) {
      // pread may return fewer bytes than asked, so the loop carries on from where it stopped; 0
      // means the end of the file and ends the loop short.
      const ssize_t got = ::pread(fd, into + done, wanted - done, off_t(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throw FormatError(std::string("read error: ") + std::strerror(errno));
      if (got == 0) break;
      done += size_t(got);
    }
    return done;
  }

 private:
  int fd;
  uint64_t length;
};

// Reads the line that starts at `offset` into `line` (without its '\n'); when
// there is no end of line, `line` holds what was read.
LineEnd readLine(ByteSource& source, uint64_t offset, std::string& line) {
  // The first pass reads kFirstLook bytes; only a line with no '\n' in them is read again from the
  // same offset, kMaxHeaderLine bytes at once.
  for (size_t look = kFirstLook;; look = kMaxHeaderLine) {
    line.resize(look);
    const size_t got = source.readAt(offset, reinterpret_cast<uint8_t*>(line.data()), look);
    const size_t end = line.find('\n');
    // A '\n' beyond `got` would lie in bytes not read this time, so only one within them counts;
    // npos fails the test too.
    if (end < got) {
      line.resize(end);
      return LineEnd::newline;
    }
    line.resize(got);
    if (got < look) return LineEnd::endOfInput;
    if (look == kMaxHeaderLine) return LineEnd::tooLong;
  }
}

}  // namespace

std::unique_ptr<ByteSource> memorySource(const uint8_t* data, size_t size) {
  return std::make_unique<MemorySource>(data, size);
}

std::unique_ptr<ByteSource> fileSource(int fd, uint64_t size) {
  return std::make_unique<FileSource>(fd, size);
}

IndexedReader::IndexedReader(std::unique_ptr<ByteSource> byteSource)
    : source(std::move(byteSource)) {
  std::string line;
  const LineEnd headerEnd = readLine(*source, 0, line);
  streamFormat = checkStreamHeaderLine(line, headerEnd);
  const uint64_t total = source->size();
  const uint64_t frameBytes = streamFormat.frameBytes();
  // checkStreamHeaderLine throws unless the line ended at '\n', so the first frame header starts
  // one byte past the line.
  uint64_t offset = line.size() + 1;
  while (offset < total) {
    const int frame = frameCount();
    // frameCount() is an int, so indexing stops before it would overflow.
    if (frame == INT_MAX) {
      throw FormatError("too many frames (more than " + std::to_string(INT_MAX) + ")");
    }
    const LineEnd end = readLine(*source, offset, line);
    checkFrameHeaderLine(line, end, frame, offset);
    const uint64_t dataStart = offset + line.size() + 1;
    // This cannot wrap, because checkFrameHeaderLine has thrown unless this header's '\n' lay
    // within the input, so dataStart <= total.
    const uint64_t available = total - dataStart;
    if (available < frameBytes) throw truncatedFrame(frame, available, frameBytes);
    frameOffsets.push_back(dataStart);
    // Example: 1920x1080 8-bit 4:2:0 has frameBytes 1920*1080 + 2*960*540 = 3110400, so "FRAME\n"
    // at offset o gives data at o + 6 and the next header at o + 3110406; the loop ends when
    // offset reaches total exactly.
    offset = dataStart + frameBytes;
  }
  if (frameOffsets.empty()) throw FormatError("the stream has no frames");
}

void IndexedReader::readFrame(int n, const Planes& into) const {
  if (n < 0 || n >= frameCount()) {
    throw FormatError("frame " + std::to_string(n) + " does not exist (the stream has " +
                      std::to_string(frameCount()) + ")");
  }
  // A local cursor, so that calls for other frames do not disturb one another.
  uint64_t offset = frameOffsets[size_t(n)];
  const bool whole = forEachRun(streamFormat, into, [&](uint8_t* bytes, size_t count) {
    const size_t got = source->readAt(offset, bytes, count);
    offset += got;
    // A short read means the input now holds fewer bytes than were indexed; forEachRun then stops
    // at once.
    return got == count;
  });
  if (!whole) {
    throw FormatError("frame " + std::to_string(n) +
                      " is cut short (the input changed after it was opened?)");
  }
}

}  // namespace quorvant::y4m
