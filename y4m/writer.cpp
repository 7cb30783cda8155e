/*
 * Writes Y4M output through a ByteSink: the constructor sends the stream header, and writeFrame
 * hands the sink "FRAME\n" and pointers to the frame's rows as one list of iovecs. DescriptorSink
 * turns such a list into writev calls and resumes after partial writes, while StringSink appends
 * it to a string.
 */
#include "y4m/writer.h"

#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quorvant::y4m {
namespace {

constexpr char kFrameHeader[] = "FRAME\n";

}  // namespace

WriteError::WriteError(int error)
    : std::runtime_error(std::string("write error: ") + std::strerror(error)), error(error) {}

void DescriptorSink::write(const iovec* pieces, size_t count) {
  rest.assign(pieces, pieces + count);
  size_t first = 0;
  while (first < rest.size()) {
    // writev takes at most IOV_MAX pieces a call, so longer lists go in batches.
    const int batch = int(std::min<size_t>(rest.size() - first, IOV_MAX));
    const ssize_t written = ::writev(fd, rest.data() + first, batch);
    if (written < 0) {
      if (errno == EINTR) continue;
      throw WriteError(errno);
    }
    // Step over what was written; a piece written in part keeps its rest.
    size_t done = size_t(written);
    while (first < rest.size() && done >= rest[first].iov_len) done -= rest[first++].iov_len;
    // Example: pieces of 6, 100 and 50 bytes with 60 written skip the first, and the second
    // resumes at its 55th byte with 46 left.
    if (done > 0) {
      rest[first].iov_base = static_cast<char*>(rest[first].iov_base) + done;
      rest[first].iov_len -= done;
    }
  }
}

void StringSink::write(const iovec* pieces, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    bytes.append(static_cast<const char*>(pieces[i].iov_base), pieces[i].iov_len);
  }
}

Y4MWriter::Y4MWriter(ByteSink& byteSink, const Format& streamFormat)
    : sink(byteSink), format(streamFormat) {
  const std::string header = streamHeader(format);
  const iovec piece{const_cast<char*>(header.data()), header.size()};
  sink.write(&piece, 1);
}

void Y4MWriter::writeFrame(const ConstPlanes& planes) {
  pieces.clear();
  pieces.push_back(iovec{const_cast<char*>(kFrameHeader), sizeof kFrameHeader - 1});
  forEachRun(format, planes, [&](const uint8_t* bytes, size_t count) {
    pieces.push_back(iovec{const_cast<uint8_t*>(bytes), count});
    return true;
  });
  sink.write(pieces.data(), pieces.size());
}

}  // namespace quorvant::y4m
