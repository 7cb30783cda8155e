/*
 * Produces the script's text, name and folder from the inline option text, standard input or a
 * file. For input read from a descriptor, it first reads only as many bytes as the Y4M signature
 * has. If they match, the input is refused with a hint to load it through Y4MSource. Otherwise it
 * reads the rest to the end of input. Failures come out as std::runtime_error with one-line
 * reasons.
 */
#include "runner/script_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace quorvant::runner {
namespace {

constexpr std::string_view kVideoMagic = "YUV4MPEG2";

// Reads from `fd` until `text` holds `wanted` bytes or the input ends.
// Answers false on a read error.
bool readUpTo(int fd, std::string& text, size_t wanted) {
  char chunk[1 << 16];
  while (text.size() < wanted) {
    const ssize_t got = ::read(fd, chunk, std::min(sizeof chunk, wanted - text.size()));
    // A read interrupted by a signal is retried.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    // At the end of input the loop stops early, so `text` may hold fewer than `wanted` bytes.
    if (got == 0) break;
    text.append(chunk, size_t(got));
  }
  return true;
}

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  // "a/b" gives "a", "/b" gives "/", and "b" gives "", meaning the current folder.
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

ScriptSource readScript(const Options& options) {
  ScriptSource script;
  if (options.scriptText) {
    script.name = "command line";
    script.text = *options.scriptText;
    return script;
  }
  const bool standardInput = options.scriptPath == "-";
  script.name = standardInput ? "standard input" : options.scriptPath;
  const auto unreadable = [&](const std::string& why) {
    return std::runtime_error("cannot read the script " + options.scriptPath + ": " + why);
  };
  int fd = STDIN_FILENO;
  if (!standardInput) {
    script.folder = folderOf(options.scriptPath);
    fd = ::open(options.scriptPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw unreadable(std::strerror(errno));
    struct stat info {};
    // Opening a directory read-only can succeed, so fstat refuses it here; if fstat itself fails,
    // the read below reports the problem.
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
      ::close(fd);
      throw unreadable("it is a directory");
    }
  }
  // The first bytes tell a video from a script, before the rest is read.
  bool read = readUpTo(fd, script.text, kVideoMagic.size());
  // The whole text read so far must equal the signature, so a script shorter than nine bytes
  // simply fails the comparison.
  const bool video = read && script.text == kVideoMagic;
  // SIZE_MAX as the wanted size reads until the input ends.
  if (read && !video) read = readUpTo(fd, script.text, SIZE_MAX);
  // errno is saved before close can change it; it is used only when a read failed.
  const int error = errno;
  if (!standardInput) ::close(fd);
  if (video) {
    const std::string source = standardInput ? "-" : options.scriptPath;
    throw std::runtime_error(script.name +
                             ": a video, not a script (read it in one: -e 'Y4MSource(\"" + source +
                             "\")')");
  }
  if (!read) throw unreadable(std::string("read error: ") + std::strerror(error));
  return script;
}

}  // namespace quorvant::runner
