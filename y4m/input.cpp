#include "y4m/input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quorvant::y4m {
namespace {

// A pipe's buffer grown to this (when the system allows) passes video in
// fewer, larger steps: several times faster than the default 64 KiB.
constexpr int kPipeBytes = 1 << 20;

}  // namespace

Input openInput(const std::string& path) {
  const bool standardInput = path == "-";
  const int fd = standardInput ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)
                               : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw FormatError(std::string("cannot open: ") + std::strerror(errno));
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const std::string why = std::strerror(errno);
    ::close(fd);
    throw FormatError("cannot open: " + why);
  }
  if (S_ISDIR(info.st_mode)) {
    ::close(fd);
    throw FormatError("cannot open: it is a directory");
  }
  Input input;
  if (S_ISREG(info.st_mode)) {
    input.file = fileSource(fd, uint64_t(info.st_size));
  } else {
    if (S_ISFIFO(info.st_mode)) ::fcntl(fd, F_SETPIPE_SZ, kPipeBytes);  // best effort
    input.stream = descriptorStream(fd);
  }
  return input;
}

}  // namespace quorvant::y4m
