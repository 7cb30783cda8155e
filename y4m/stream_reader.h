// Reading a Y4M stream once, in order, as it arrives (a pipe, a FIFO):
// nothing is read before it is asked for, and nothing is kept but a small
// buffer, so memory stays flat however long the stream. Host-free.
//
//   quorvant::y4m::StreamReader reader(quorvant::y4m::descriptorStream(fd));
//   std::vector<uint8_t> frame(reader.format().frameBytes());
//   while (reader.readFrame(quorvant::y4m::packedPlanes(reader.format(), frame.data()))) ...
//
// Faults are reported with FormatError, in the same words as IndexedReader.
#ifndef QUORVANT_Y4M_STREAM_READER_H
#define QUORVANT_Y4M_STREAM_READER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "y4m/format.h"
#include "y4m/header_lines.h"
#include "y4m/planes.h"

namespace quorvant::y4m {

// Bytes in order.
class ByteStream {
 public:
  virtual ~ByteStream() = default;
  // Reads up to `count` (> 0) bytes, waiting for at least one; answers how
  // many, 0 at the end of the stream. Throws FormatError on a read error.
  virtual size_t readSome(uint8_t* into, size_t count) = 0;
};

// Bytes in memory, not copied, given at most `chunk` bytes a read (as a
// pipe may give them).
std::unique_ptr<ByteStream> memoryStream(const uint8_t* data, size_t size, size_t chunk = SIZE_MAX);
// An open descriptor, read with read(2); the stream closes it.
std::unique_ptr<ByteStream> descriptorStream(int fd);

class StreamReader {
 public:
  // Reads the stream header, waiting for it. Throws FormatError.
  explicit StreamReader(std::unique_ptr<ByteStream> stream);

  const Format& format() const { return streamFormat; }
  // Frames read so far.
  int framesRead() const { return frames; }

  // Reads the next frame into the planes, row by row over the format's
  // widths (rows that fill their pitch are read straight into place).
  // Answers false when the stream ends where a frame would begin; throws
  // FormatError for a stream without frames and for a malformed or
  // truncated frame.
  bool readFrame(const Planes& into);

 private:
  LineEnd readLine(std::string& line);
  // Reads more of the stream into the buffer; answers how much (0 at the end).
  size_t fill();
  // Copies up to `count` bytes into `into`; answers how many (fewer only at
  // the end of the stream).
  size_t readBytes(uint8_t* into, size_t count);

  std::unique_ptr<ByteStream> stream;
  std::vector<uint8_t> buffer;
  size_t begin = 0;  // unread bytes: buffer[begin, end)
  size_t end = 0;
  uint64_t position = 0;  // where buffer[begin] lies in the stream
  Format streamFormat;
  int frames = 0;
};

}  // namespace quorvant::y4m

#endif  // QUORVANT_Y4M_STREAM_READER_H
