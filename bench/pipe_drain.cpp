// The least any stage reading a pipe can do: reads standard input to its
// end and drops the bytes, with the pipe buffer grown to 1 MiB and 2 MiB
// reads, as the runner reads a pipe. The runner benchmark's floor for a
// pipe run.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

int main() {
  ::fcntl(STDIN_FILENO, F_SETPIPE_SZ, 1 << 20);  // best effort, as the runner's
  std::vector<char> buffer(size_t(2) << 20);
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, buffer.data(), buffer.size());
    if (got > 0) continue;
    if (got < 0 && errno == EINTR) continue;
    return got == 0 ? 0 : 1;
  }
}
