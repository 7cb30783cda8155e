/*
 * Implements the header-line checks that both readers share, in a fixed order so that one input
 * always gets one message. A line that cannot begin a header is refused first. Next comes one cut
 * off by the end of the input, then one with no '\n' within kMaxHeaderLine bytes. A stream header
 * that passes all three goes on to parseStreamHeader. printable and truncatedFrame build the texts
 * that name bad bytes and short frames.
 */
#include "y4m/header_lines.h"

#include <cstdio>

namespace quorvant::y4m {
namespace {

constexpr std::string_view kStreamMagic = "YUV4MPEG2";
constexpr std::string_view kFrameMagic = "FRAME";

// Whether `line` (maybe cut short) begins with `magic` followed by a space or
// by nothing, as far as it goes.
bool beginsWithTag(std::string_view line, std::string_view magic) {
  // A cut-short line passes when what there is matches the start of the magic: "YUV4", "YUV4MPEG2"
  // alone and "YUV4MPEG2 W640" all pass, but "YUV4MPEG2X" fails.
  const std::string_view head = line.substr(0, magic.size());
  return magic.substr(0, head.size()) == head &&
         (line.size() <= magic.size() || line[magic.size()] == ' ');
}

}  // namespace

std::string printable(std::string_view text) {
  constexpr size_t kShown = 32;
  std::string shown;
  for (const char c : text.substr(0, kShown)) {
    // Bytes 0x20 to 0x7E pass unchanged and any other becomes \xHH, so a tab is shown as \x09;
    // only the first kShown bytes are looked at.
    if (c >= 0x20 && c < 0x7F) {
      shown += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", unsigned(uint8_t(c)));
      shown += escaped;
    }
  }
  if (text.size() > kShown) shown += "...";
  return shown;
}

Format checkStreamHeaderLine(std::string_view line, LineEnd end) {
  if (line.empty() && end == LineEnd::endOfInput) throw FormatError("the input is empty");
  // A line ended by '\n' but shorter than the magic, such as "YUV\n", can be no header; one ended
  // by the input, such as "YUV", is reported below as truncated instead.
  if (!beginsWithTag(line, kStreamMagic) ||
      (end == LineEnd::newline && line.size() < kStreamMagic.size())) {
    throw FormatError("not a Y4M stream: it does not begin with \"YUV4MPEG2 \"");
  }
  // Reached only by a line that could still be a stream header, so input that is not Y4M never
  // gets the truncated or too-long message.
  if (end == LineEnd::endOfInput) {
    throw FormatError("truncated: the stream header has no end of line");
  }
  if (end == LineEnd::tooLong) {
    throw FormatError("malformed header: no end of line in its first " +
                      std::to_string(kMaxHeaderLine) + " bytes");
  }
  return parseStreamHeader(line);
}

void checkFrameHeaderLine(std::string_view line, LineEnd end, int frame, uint64_t offset) {
  const std::string where = "frame " + std::to_string(frame);
  // As for the stream header, a prefix of "FRAME" cut off by the end of the input counts as
  // truncated, not malformed.
  if (!beginsWithTag(line, kFrameMagic) ||
      (end == LineEnd::newline && line.size() < kFrameMagic.size())) {
    throw FormatError("malformed " + where + ": expected \"FRAME\" at byte " +
                      std::to_string(offset) + ", found \"" + printable(line) + "\"");
  }
  if (end == LineEnd::endOfInput) {
    throw FormatError("truncated: " + where + " has an incomplete header");
  }
  if (end == LineEnd::tooLong) {
    throw FormatError("malformed " + where + ": no end of line in its header's first " +
                      std::to_string(kMaxHeaderLine) + " bytes");
  }
}

// Returned rather than thrown, so that each caller throws it at its own point.
FormatError truncatedFrame(int frame, uint64_t got, uint64_t wanted) {
  return FormatError("truncated: frame " + std::to_string(frame) + " has " + std::to_string(got) +
                     " of " + std::to_string(wanted) + " bytes");
}

}  // namespace quorvant::y4m
