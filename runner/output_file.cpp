#include "runner/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace quorvant::runner {
namespace {

std::string reason() { return std::strerror(errno); }

// A pipe's buffer grown to this (when the system allows) passes video in
// fewer, larger steps.
constexpr int kPipeBytes = 1 << 20;

// The mode a new file gets from the process's umask.
mode_t newFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// The file a path names once every symbolic link on it is followed (a link
// to nothing names the file it would create).
std::string followLinks(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    char link[PATH_MAX];
    const ssize_t length = ::readlink(current.c_str(), link, sizeof link - 1);
    if (length < 0) return current;
    const std::string to(link, size_t(length));
    current = to[0] == '/' ? to : folderOf(current) + to;
  }
  throw std::runtime_error("cannot write " + path + ": too many levels of symbolic links");
}

// Whether this process may write the existing file. The superuser may write
// any file, so for it the mode bits decide: a file without a write bit is
// one its owner protected, and stays as it is.
void checkMayWrite(const std::string& path, const std::string& file, const struct stat& info) {
  if (::geteuid() == 0) {
    if (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) return;
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", unsigned(info.st_mode & 07777));
    throw std::runtime_error("cannot write " + path + ": it is read-only (mode " + mode + ")");
  }
  if (::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0) {
    throw std::runtime_error("cannot write " + path + ": " + reason());
  }
}

void enlargePipe(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode)) ::fcntl(fd, F_SETPIPE_SZ, kPipeBytes);
}

}  // namespace

OutputFile::OutputFile(const std::string& path, Interrupts& signals) : interrupts(signals) {
  if (path == "-") {
    fd = STDOUT_FILENO;
    standardOutput = true;
    enlargePipe(fd);
    return;
  }
  target = followLinks(path);
  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) {
    throw std::runtime_error("cannot write " + path + ": it is a directory");
  }
  if (exists && !S_ISREG(existing.st_mode)) {
    fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot write " + path + ": " + reason());
    enlargePipe(fd);
    return;
  }
  if (exists) checkMayWrite(path, target, existing);
  // A hidden temporary beside the target, so that the rename stays on one
  // file system.
  const std::string folder = folderOf(target);
  interrupts.createRemovable(
      [&] {
        temporary = folder + "." + target.substr(folder.size()) + ".XXXXXX";
        fd = ::mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0) temporary.clear();
        return temporary;
      },
      " (" + path + " was not written)");
  if (fd < 0) throw std::runtime_error("cannot write " + path + ": " + reason());
  // mkstemp makes the file private and ours; give it the target's owner and
  // mode (the owner first: a change of owner clears set-id bits).
  if (exists) {
    if (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) {
      if (::fchown(fd, existing.st_uid, existing.st_gid) != 0) {
        // Not allowed (we are not the superuser): the file becomes ours.
      }
    }
    ::fchmod(fd, existing.st_mode & 07777);
  } else {
    ::fchmod(fd, newFileMode());
  }
}

OutputFile::~OutputFile() {
  if (!committed) discard();
}

void OutputFile::commit() {
  const auto fail = [this](const std::string& why) {
    discard();
    throw std::runtime_error("write error: " + why);
  };
  if (standardOutput) {
    committed = true;
    return;
  }
  // On disk before it takes the target's name, so that the name never
  // shows a partial file, not even after a crash of the machine.
  if (!temporary.empty() && ::fsync(fd) != 0) fail(reason());
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0) fail(reason());
  if (!temporary.empty()) {
    int renamed = 0;
    interrupts.withoutInterrupt([&] { renamed = std::rename(temporary.c_str(), target.c_str()); });
    if (renamed != 0) fail(reason());
  }
  committed = true;
}

void OutputFile::discard() {
  if (fd >= 0 && !standardOutput) ::close(fd);
  fd = -1;
  if (!temporary.empty()) {
    interrupts.withoutInterrupt([&] { ::unlink(temporary.c_str()); });
  }
  temporary.clear();
}

}  // namespace quorvant::runner
