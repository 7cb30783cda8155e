// The checks that both Y4M readers make of the header lines they find, so
// that a fault gets the same message whether the stream is read at random
// or in order. Internal to the readers.
#ifndef QUORVANT_Y4M_HEADER_LINES_H
#define QUORVANT_Y4M_HEADER_LINES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "y4m/format.h"

namespace quorvant::y4m {

// Header lines longer than this are refused rather than searched further.
constexpr size_t kMaxHeaderLine = 4096;

// How a header line was found to end: at a '\n', at the end of the input,
// or not within kMaxHeaderLine bytes.
enum class LineEnd { newline, endOfInput, tooLong };

// The stream header line (without its '\n', as far as it was read): its
// format, or FormatError saying why it is not one.
Format checkStreamHeaderLine(std::string_view line, LineEnd end);

// Throws FormatError unless `line` is a complete header of frame `frame`,
// which starts at byte `offset` of the stream.
void checkFrameHeaderLine(std::string_view line, LineEnd end, int frame, uint64_t offset);

// Bytes as they may appear in a message: printable ones as they are, the
// others escaped, the first 32 at most.
std::string printable(std::string_view text);

// "truncated: frame N has GOT of WANTED bytes"
FormatError truncatedFrame(int frame, uint64_t got, uint64_t wanted);

}  // namespace quorvant::y4m

#endif  // QUORVANT_Y4M_HEADER_LINES_H
