// Writing a Y4M stream: the header once, then each frame as "FRAME\n" and
// its planes, handed to the sink straight from the frame's rows (no copy
// into a buffer of our own). Host-free.
#ifndef QUORVANT_Y4M_WRITER_H
#define QUORVANT_Y4M_WRITER_H

#include <sys/uio.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "y4m/format.h"
#include "y4m/planes.h"

namespace quorvant::y4m {

// A write that failed; `error` is the system's errno (EPIPE when the reader
// has gone).
class WriteError : public std::runtime_error {
 public:
  explicit WriteError(int error);
  int error;
};

// Where the bytes go.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes all the pieces, in order. Throws WriteError.
  virtual void write(const iovec* pieces, size_t count) = 0;
};

// Writes to an open descriptor that the caller keeps, with writev(2).
class DescriptorSink : public ByteSink {
 public:
  explicit DescriptorSink(int fd) : fd(fd) {}
  void write(const iovec* pieces, size_t count) override;

 private:
  int fd;
  // The pieces of the write in progress, as far as they are not yet written;
  // a member, so that its room serves every frame.
  std::vector<iovec> rest;
};

// Appends to a string.
class StringSink : public ByteSink {
 public:
  void write(const iovec* pieces, size_t count) override;
  std::string bytes;
};

class Y4MWriter {
 public:
  // Writes the stream header. Throws WriteError.
  Y4MWriter(ByteSink& sink, const Format& format);
  // Writes one frame, row by row over the format's widths. Throws WriteError.
  void writeFrame(const ConstPlanes& planes);

 private:
  ByteSink& sink;
  Format format;
  std::vector<iovec> pieces;
};

}  // namespace quorvant::y4m

#endif  // QUORVANT_Y4M_WRITER_H
