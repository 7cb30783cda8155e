// Reading a Y4M stream whose bytes can be read at any offset (a regular
// file, bytes in memory): the frames are indexed once and then read in any
// order, by several threads at once. Host-free.
//
//   quorvant::y4m::IndexedReader reader(quorvant::y4m::memorySource(data, size));
//   std::vector<uint8_t> frame(reader.format().frameBytes());
//   for (int n = 0; n < reader.frameCount(); ++n)
//     reader.readFrame(n, quorvant::y4m::packedPlanes(reader.format(), frame.data()));
//
// The constructor and readFrame throw FormatError, whose text says what is
// wrong with the stream; nothing else is thrown for bad input.
#ifndef QUORVANT_Y4M_INDEXED_READER_H
#define QUORVANT_Y4M_INDEXED_READER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "y4m/format.h"
#include "y4m/planes.h"

namespace quorvant::y4m {

// Random access to the bytes of a stream.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual uint64_t size() const = 0;
  // Copies up to `count` bytes from `offset`; answers how many were copied,
  // fewer only at the end of the stream. Throws FormatError on a read error.
  virtual size_t readAt(uint64_t offset, uint8_t* into, size_t count) = 0;
};

// Bytes in memory, not copied: they must outlive the source.
std::unique_ptr<ByteSource> memorySource(const uint8_t* data, size_t size);
// An open regular file of `size` bytes, read with pread; the source closes it.
std::unique_ptr<ByteSource> fileSource(int fd, uint64_t size);

class IndexedReader {
 public:
  // Reads the stream header and indexes every frame (its header is checked
  // and its data skipped). Refuses a malformed or unsupported header, absurd
  // sizes, a stream without frames and a truncated last frame.
  explicit IndexedReader(std::unique_ptr<ByteSource> source);

  const Format& format() const { return streamFormat; }
  int frameCount() const { return int(frameOffsets.size()); }

  // Copies frame n (0 <= n < frameCount()) into the planes, row by row over
  // the format's widths. Reads at absolute offsets only, so several threads
  // may read frames at once.
  void readFrame(int n, const Planes& into) const;

 private:
  std::unique_ptr<ByteSource> source;
  Format streamFormat;
  std::vector<uint64_t> frameOffsets;  // where each frame's data begins
};

}  // namespace quorvant::y4m

#endif  // QUORVANT_Y4M_INDEXED_READER_H
