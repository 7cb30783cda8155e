// Where the video goes. A named regular file is written under a temporary
// name beside it and renamed over it only by commit(), so that a run that
// fails (or is interrupted) leaves it as it was and no half-written file
// behind; the new file keeps the old one's permissions and owner. A
// symbolic link is followed: its target is replaced, the link stays. A file
// that the user may not write is refused at once. Standard output, and
// targets that are not regular files (a device such as /dev/null, a FIFO),
// are written directly.
#ifndef QUORVANT_RUNNER_OUTPUT_FILE_H
#define QUORVANT_RUNNER_OUTPUT_FILE_H

#include <string>

#include "runner/interrupts.h"

namespace quorvant::runner {

class OutputFile {
 public:
  // "-" is standard output. `interrupts` learns of the temporary, to remove
  // it. Throws std::runtime_error ("cannot write PATH: why").
  OutputFile(const std::string& path, Interrupts& interrupts);
  // Without commit(): removes the temporary.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Written with plain write(2) calls: nothing is held back in a buffer.
  int descriptor() const { return fd; }
  bool isStandardOutput() const { return standardOutput; }
  // Whether the target appears only at commit() (a regular file).
  bool replacesTarget() const { return !temporary.empty(); }

  // Puts the file in place, on disk first. Throws std::runtime_error
  // ("write error: why") when that fails (disk full, ...).
  void commit();

 private:
  void discard();

  Interrupts& interrupts;
  std::string target;     // with symbolic links followed
  std::string temporary;  // empty when writing the target directly
  int fd = -1;
  bool standardOutput = false;
  bool committed = false;
};

}  // namespace quorvant::runner

#endif  // QUORVANT_RUNNER_OUTPUT_FILE_H
