/*
 * Starts programs for the runner's tests and collects what they print. RunningProgram forks a
 * child with its three standard streams on pipes. It writes the child's input without blocking and
 * drains output and error while that input is full, so neither side stalls on a full pipe. It
 * reaps the child in finish, or kills it in the destructor if it was never reaped. runCommand and
 * runQuorvant are one write followed by finish; runQuorvantInTerminal reads a pseudo-terminal
 * instead. The Y4M helpers build streams, split them into frames by their header's W, H and C
 * fields and read samples from them, and TemporaryFolder gives a test a folder that is removed
 * with everything in it.
 */
#include "tests/runner/program_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace quorvant::test {
namespace {

// The pointers point into the strings' own buffers, so `arguments` must outlive the vector; the
// final null is the terminator exec expects.
std::vector<char*> argumentVector(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// Retries waitpid when a signal interrupts it; status or signal is set only for the way the child
// actually ended, leaving the other field as it was.
void waitFor(pid_t child, ProgramResult& result) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
}

}  // namespace

// finish closes the input after the write, so a child that reads to end of input can end.
ProgramResult runCommand(const std::vector<std::string>& arguments, const std::string& input) {
  RunningProgram program(arguments);
  program.write(input);  // false when it closed its input early: what it printed still counts
  return program.finish();
}

std::string quorvantPath() { return QUORVANT_RUNNER_PATH; }

// The first newline must be the last character, so err holds exactly one line, and it must start
// with the runner's prefix.
void expectOneLineError(const ProgramResult& result, const std::string& expected) {
  EXPECT_EQ(result.err.rfind("quorvant: ", 0), 0u) << result.err;
  EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
  EXPECT_NE(result.err.find(expected), std::string::npos) << result.err;
}

// Reads from the first "pool: " in err; when it is absent the failure is recorded and zeroed stats
// come back, and all five fields must parse.
PoolStats poolStatsOf(const std::string& err) {
  PoolStats stats;
  const size_t line = err.find("pool: ");
  EXPECT_NE(line, std::string::npos) << err;
  if (line == std::string::npos) return stats;
  EXPECT_EQ(std::sscanf(err.c_str() + line,
                        "pool: %zu frames (%zu in use), %zu buffers (%zu in use), peak memory "
                        "%ld KiB",
                        &stats.frames, &stats.framesInUse, &stats.buffers, &stats.buffersInUse,
                        &stats.peakKiB),
            5)
      << err;
  return stats;
}

ProgramResult runQuorvant(const std::vector<std::string>& arguments, const std::string& input) {
  std::vector<std::string> command{quorvantPath()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return runCommand(command, input);
}

// The child's three streams all share the terminal, so out holds its output and errors mixed and
// err stays empty; execv takes the path as given, with no PATH search.
ProgramResult runQuorvantInTerminal(const std::vector<std::string>& arguments) {
  std::vector<std::string> command{quorvantPath()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  const std::vector<char*> argv = argumentVector(command);
  int terminal = -1;
  const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child == 0) {
    ::execv(argv[0], argv.data());
    _exit(127);
  }
  ProgramResult result;
  if (child < 0) {
    ADD_FAILURE() << "forkpty failed";
    return result;
  }
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(terminal, buffer, sizeof buffer);
    if (got > 0) {
      result.out.append(buffer, size_t(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the child has gone
    }
  }
  ::close(terminal);
  waitFor(child, result);
  return result;
}

// SIGPIPE is ignored so that writing to a child that closed its input fails with an error instead
// of killing the test. O_CLOEXEC keeps the pipes' other ends out of the child: a stray write end
// held there would stop the parent ever seeing end of output.
RunningProgram::RunningProgram(const std::vector<std::string>& arguments,
                               const std::string& folder) {
  ::signal(SIGPIPE, SIG_IGN);
  int in[2], out[2], err[2];
  if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC) || ::pipe2(err, O_CLOEXEC)) {
    ADD_FAILURE() << "pipe failed";
    return;
  }
  const std::vector<char*> argv = argumentVector(arguments);
  pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    // 126 tells a folder that cannot be entered apart from a failed exec (127).
    if (!folder.empty() && ::chdir(folder.c_str()) != 0) _exit(126);
    ::execvp(argv[0], argv.data());
    _exit(127);
  }
  if (pid < 0) ADD_FAILURE() << "fork failed";  // its pipes then end at once
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // Non-blocking, so write can switch to collecting output when the child stops reading.
  input = in[1];
  ::fcntl(input, F_SETFL, O_NONBLOCK);
  output = out[0];
  error = err[0];
}

// A child never reaped is killed and waited for, so no process outlives the test.
RunningProgram::~RunningProgram() {
  if (pid > 0 && !reaped) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  for (const int fd : {input, output, error}) {
    if (fd >= 0) ::close(fd);
  }
}

// Returns false only once output and error have both ended; a timeout or poll error still returns
// true, so finish's loop stops only at end of both streams. poll ignores a descriptor of -1, so
// alsoWritable may be -1 and a closed stream is skipped.
bool RunningProgram::collect(int milliseconds, int alsoWritable) {
  if (output < 0 && error < 0) return false;
  pollfd fds[3] = {{output, POLLIN, 0}, {error, POLLIN, 0}, {alsoWritable, POLLOUT, 0}};
  if (::poll(fds, 3, milliseconds) <= 0) return true;
  char buffer[1 << 16];
  for (int i = 0; i < 2; ++i) {
    if (!fds[i].revents) continue;
    int& fd = i == 0 ? output : error;
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      (i == 0 ? result.out : result.err).append(buffer, size_t(got));
    } else if (got == 0 || errno != EINTR) {
      ::close(fd);
      fd = -1;
    }
  }
  return true;
}

// Returns false when input is already closed or a write fails, for example because the child has
// closed its input; on EAGAIN it waits up to 100 ms, reading output meanwhile.
bool RunningProgram::write(const std::string& bytes) {
  size_t written = 0;
  while (written < bytes.size() && input >= 0) {
    const ssize_t put = ::write(input, bytes.data() + written, bytes.size() - written);
    if (put > 0) {
      written += size_t(put);
    } else if (put < 0 && errno == EAGAIN) {
      collect(100, input);  // its output drained while its input is full
    } else if (put < 0 && errno != EINTR) {
      return false;
    }
  }
  return written == bytes.size();
}

void RunningProgram::closeInput() {
  if (input >= 0) ::close(input);
  input = -1;
}

// Returns everything collected so far, which may be more than `bytes`, or less when output ends or
// the deadline passes first.
const std::string& RunningProgram::awaitOutput(size_t bytes, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (result.out.size() < bytes && output >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    collect(int(left.count()));
  }
  return result.out;
}

// Each turn waits up to 10 ms while collecting output; an exit found here is recorded as reaped,
// so finish does not wait for the child a second time.
bool RunningProgram::stillRunningAfter(double seconds) {
  if (pid <= 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      reaped = true;
      if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
      if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
      return false;
    }
    collect(10);
  }
  return true;
}

// Never with a pid of -1 or 0, which would signal every process of the user
// or of the group.
void RunningProgram::signal(int number) {
  if (pid > 0) ::kill(pid, number);
}

// Input is closed first, because a child that reads to end of input would otherwise never end and
// the loop would never return.
ProgramResult RunningProgram::finish() {
  closeInput();
  while (collect(-1)) {
  }
  if (pid > 0 && !reaped) {
    waitFor(pid, result);
    reaped = true;
  }
  return result;
}

// TMPDIR when it is set and not empty, otherwise /tmp; mkdtemp fills in the XXXXXX in place.
TemporaryFolder::TemporaryFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string name = std::string(base && *base ? base : "/tmp") + "/quorvant-test-XXXXXX";
  if (!::mkdtemp(name.data())) ADD_FAILURE() << "mkdtemp failed";
  folder = name;
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

// Names only, sorted, so results do not depend on the directory's own order.
std::vector<std::string> TemporaryFolder::entriesOf(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

bool fileExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// "420p10" has a digit after the 'p' at index 3 and "mono16" has a depth after "mono", so both
// give 2; "420jpeg", "420" and "mono" give 1.
size_t y4mSampleBytes(const std::string& chroma) {
  // "420p10", "mono16": a depth after the layout.
  const bool deep = (chroma.size() > 4 && chroma[3] == 'p' && std::isdigit(uint8_t(chroma[4]))) ||
                    (chroma.size() > 4 && chroma.rfind("mono", 0) == 0);
  return deep ? 2 : 1;
}

// Little-endian: low byte first, and the high byte only above 8 bits.
void appendY4MSample(std::string& bytes, int bits, int sample) {
  bytes += char(sample & 0xFF);
  if (bits > 8) bytes += char(sample >> 8);
}

int y4mSampleAt(const std::string& bytes, size_t sampleBytes, size_t index) {
  const size_t at = index * sampleBytes;
  int sample = uint8_t(bytes.at(at));
  if (sampleBytes == 2) sample |= uint8_t(bytes.at(at + 1)) << 8;
  return sample;
}

// For example, 130x6 with "420p10" gives 780 × 3 / 2 = 1170 samples, which is 2340 bytes.
size_t y4mFrameBytes(int width, int height, const std::string& chroma) {
  const size_t luma = size_t(width) * size_t(height);
  size_t samples = luma * 3 / 2;  // 4:2:0 and 4:1:1
  if (chroma.rfind("mono", 0) == 0) samples = luma;
  if (chroma.rfind("422", 0) == 0) samples = luma * 2;
  if (chroma.rfind("444", 0) == 0) samples = luma * 3;
  return samples * y4mSampleBytes(chroma);
}

// Without a C field the layout is taken as 420. Every frame must begin with exactly "FRAME\n",
// with no frame parameters, and be whole; the first bad frame records a failure and ends the
// parse.
Y4MVideo parseY4M(const std::string& bytes) {
  Y4MVideo video;
  const size_t end = bytes.find('\n');
  if (bytes.compare(0, 10, "YUV4MPEG2 ") != 0 || end == std::string::npos) {
    ADD_FAILURE() << "not a Y4M stream: " << bytes.substr(0, 40);
    return video;
  }
  video.header = bytes.substr(0, end);
  std::istringstream fields(video.header);
  std::string chroma = "420";
  for (std::string field; fields >> field;) {
    if (field[0] == 'W') video.width = std::atoi(field.c_str() + 1);
    if (field[0] == 'H') video.height = std::atoi(field.c_str() + 1);
    if (field[0] == 'C') chroma = field.substr(1);
  }
  const size_t frameBytes = y4mFrameBytes(video.width, video.height, chroma);
  video.sampleBytes = y4mSampleBytes(chroma);
  for (size_t at = end + 1; at < bytes.size(); at += 6 + frameBytes) {
    // compare fails first when fewer than six bytes remain, so the subtraction after it never
    // wraps.
    if (bytes.compare(at, 6, "FRAME\n") != 0 || bytes.size() - at - 6 < frameBytes) {
      ADD_FAILURE() << "bad frame " << video.frames.size() << " at byte " << at;
      break;
    }
    video.frames.push_back(bytes.substr(at + 6, frameBytes));
  }
  return video;
}

std::string y4mStream(const std::string& header, const std::vector<std::string>& frames) {
  std::string bytes = header + "\n";
  for (const std::string& frame : frames) bytes += "FRAME\n" + frame;
  return bytes;
}

// Every byte is changed, for example 0x10 becomes 0x90, so this matches a top-bit flip only for
// 8-bit planes.
std::string flipTopBits(std::string bytes) {
  for (char& byte : bytes) byte = char(uint8_t(byte) ^ 0x80);
  return bytes;
}

}  // namespace quorvant::test
