/*
 * Formats and redraws a one-line frame counter on a terminal stream. frameDone counts every frame
 * but draws only once 250 ms have passed since the last draw. finish draws the final count and
 * ends the line. abandon ends the line only if draw has left one open, which is tracked by
 * `shown`. With a null stream, frames are still counted but nothing is printed.
 */
#include "runner/progress.h"

namespace quorvant::runner {

std::string progressLine(int done, int total, double seconds) {
  char line[96];
  // With no elapsed time the rate is 0 instead of a division by zero; 120 frames in 2.5 s gives
  // 48.0.
  const double rate = seconds > 0 ? done / seconds : 0.0;
  if (total > 0) {
    std::snprintf(line, sizeof line, "frame %d/%d, %.1f frames/s", done, total, rate);
  } else {
    std::snprintf(line, sizeof line, "frame %d, %.1f frames/s", done, rate);
  }
  return line;
}

Progress::Progress(std::FILE* stream, int frames) : terminal(stream), total(frames) {}

void Progress::frameDone() {
  ++done;
  if (!terminal) return;
  const Clock::time_point now = Clock::now();
  // lastDrawn starts equal to start, so the first draw waits until 250 ms after construction.
  if (now - lastDrawn < std::chrono::milliseconds(250)) return;
  lastDrawn = now;
  draw();
}

void Progress::finish() {
  if (!terminal) return;
  draw();
  std::fputc('\n', terminal);
  shown = false;
}

void Progress::abandon() {
  if (terminal && shown) std::fputc('\n', terminal);
  shown = false;
}

void Progress::draw() {
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // \r and clear to the end of the line: redraw in place.
  std::fprintf(terminal, "\r%s\x1b[K", progressLine(done, total, seconds).c_str());
  std::fflush(terminal);
  shown = true;
}

}  // namespace quorvant::runner
