/*
 * Gives the plugin tests frames whose every byte, padding past the row width included, comes from
 * patternByte, and compares frames as plain byte copies. fillPattern writes luma with the clip
 * seed and chroma with that seed XORed by 0x100 for U and 0x200 for V, so the three planes never
 * repeat one another. patternClip hands fillPattern to a SourceClip as its fill callback, while
 * renderPattern runs it once on a fresh frame to get the expected bytes. captureFrame copies
 * planes over whole pitch and height, and sameBytes reports each plane's first differing byte.
 */
#include "tests/plugin_test_support.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace quorvant::test {

namespace {

// Writes every byte of `rows` rows of `pitch` bytes from `start`.
void fillRows(BYTE* start, int pitch, int rows, uint32_t seed, int n) {
  // A null plane pointer writes nothing.
  if (!start) return;
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < pitch; ++x) start[ptrdiff_t(y) * pitch + x] = patternByte(seed, n, x, y);
  }
}

std::vector<uint8_t> copyRows(const BYTE* start, int pitch, int rows) {
  // A null pointer or a pitch or height of zero or less gives an empty capture rather than a copy
  // of negative size.
  if (!start || pitch <= 0 || rows <= 0) return {};
  return std::vector<uint8_t>(start, start + size_t(pitch) * size_t(rows));
}

// Reports the first index at which two planes differ, as column and row.
bool firstDifference(const char* plane, const std::vector<uint8_t>& actual,
                     const std::vector<uint8_t>& expected, int pitch, std::ostream& out) {
  // A size mismatch is reported alone, since a position means nothing across planes of different
  // sizes.
  if (actual.size() != expected.size()) {
    out << plane << " plane has " << actual.size() << " bytes, expected " << expected.size()
        << "; ";
    return true;
  }
  const auto mismatch = std::mismatch(actual.begin(), actual.end(), expected.begin());
  if (mismatch.first == actual.end()) return false;
  const size_t at = size_t(mismatch.first - actual.begin());
  // The offset splits by the pitch: with pitch 160, offset 325 is column 5, row 2; a zero pitch
  // reports the whole offset as the column.
  out << plane << " plane differs at column " << (pitch ? at % size_t(pitch) : at) << " row "
      << (pitch ? at / size_t(pitch) : 0) << ": " << int(*mismatch.first) << ", expected "
      << int(*mismatch.second) << "; ";
  return true;
}

}  // namespace

void fillPattern(const PVideoFrame& frame, uint32_t seed, int n) {
  fillRows(frame->GetWritePtr(PLANAR_Y), frame->GetPitch(PLANAR_Y), frame->GetHeight(PLANAR_Y),
           seed, n);
  // U and V are written only when the frame reports a nonzero U pitch.
  if (frame->GetPitch(PLANAR_U)) {
    fillRows(frame->GetWritePtr(PLANAR_U), frame->GetPitch(PLANAR_U), frame->GetHeight(PLANAR_U),
             seed ^ 0x100u, n);
    fillRows(frame->GetWritePtr(PLANAR_V), frame->GetPitch(PLANAR_V), frame->GetHeight(PLANAR_V),
             seed ^ 0x200u, n);
  }
}

PClip patternClip(Environment& env, const VideoInfo& vi, uint32_t seed, FrameSharing policy) {
  // The lambda holds the seed by value, so it stays valid after this call returns.
  embedded::FillFrame fill = [seed](int n, const PVideoFrame& frame) {
    fillPattern(frame, seed, n);
  };
  return new SourceClip(env, vi, std::move(fill), policy);
}

std::vector<PClip> patternClips(Environment& env, const VideoInfo& vi, int count,
                                FrameSharing policy) {
  std::vector<PClip> clips;
  for (int i = 0; i < count; ++i) clips.push_back(patternClip(env, vi, uint32_t(i + 1), policy));
  return clips;
}

FrameBytes captureFrame(const PVideoFrame& frame) {
  FrameBytes bytes;
  bytes.pitch = frame->GetPitch(PLANAR_Y);
  bytes.height = frame->GetHeight(PLANAR_Y);
  bytes.pitchUV = frame->GetPitch(PLANAR_U);
  bytes.heightUV = frame->GetHeight(PLANAR_U);
  bytes.y = copyRows(frame->GetReadPtr(PLANAR_Y), bytes.pitch, bytes.height);
  if (bytes.pitchUV) {
    bytes.u = copyRows(frame->GetReadPtr(PLANAR_U), bytes.pitchUV, bytes.heightUV);
    bytes.v = copyRows(frame->GetReadPtr(PLANAR_V), bytes.pitchUV, bytes.heightUV);
  }
  return bytes;
}

FrameBytes renderPattern(Environment& env, const VideoInfo& vi, uint32_t seed, int n) {
  const PVideoFrame frame = env.NewVideoFrame(vi, FRAME_ALIGN);
  fillPattern(frame, seed, n);
  return captureFrame(frame);
}

// Keeps the shape's pitches, heights and plane sizes and overwrites every byte; planes empty in
// the shape stay empty.
FrameBytes filledFrame(const FrameBytes& shape, uint8_t luma, uint8_t chroma) {
  FrameBytes bytes = shape;
  std::fill(bytes.y.begin(), bytes.y.end(), luma);
  std::fill(bytes.u.begin(), bytes.u.end(), chroma);
  std::fill(bytes.v.begin(), bytes.v.end(), chroma);
  return bytes;
}

::testing::AssertionResult sameBytes(const FrameBytes& actual, const FrameBytes& expected) {
  std::ostringstream out;
  // The expected capture's pitch places the difference, and the |= checks all three planes so that
  // every differing plane is reported.
  bool differs = firstDifference("Y", actual.y, expected.y, expected.pitch, out);
  differs |= firstDifference("U", actual.u, expected.u, expected.pitchUV, out);
  differs |= firstDifference("V", actual.v, expected.v, expected.pitchUV, out);
  if (differs) return ::testing::AssertionFailure() << out.str();
  return ::testing::AssertionSuccess();
}

PClip callFunction(Environment& env, const ScriptFunction& function,
                   const std::vector<PClip>& clips) {
  return env.call(function.name, scriptArguments<AVSValue>(function, clips, testAmounts(function)))
      .AsClip();
}

}  // namespace quorvant::test
