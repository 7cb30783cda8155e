// A Y4M input opened by name, "-" being standard input. A regular file
// (also standard input redirected from one) is read at random through an
// index; anything else (a pipe, a FIFO, a terminal, a device) is read once,
// in order, as it arrives. Host-free.
#ifndef QUORVANT_Y4M_INPUT_H
#define QUORVANT_Y4M_INPUT_H

#include <memory>
#include <string>

#include "y4m/indexed_reader.h"
#include "y4m/stream_reader.h"

namespace quorvant::y4m {

struct Input {
  std::unique_ptr<ByteSource> file;    // set for a regular file
  std::unique_ptr<ByteStream> stream;  // set for anything else
};

// Throws FormatError "cannot open: <reason>" (a directory is refused too).
Input openInput(const std::string& path);

}  // namespace quorvant::y4m

#endif  // QUORVANT_Y4M_INPUT_H
