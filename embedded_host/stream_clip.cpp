#include "embedded_host/stream_clip.h"

#include <cstring>

#include "embedded_host/y4m_source.h"

namespace quorvant::host {
namespace {

y4m::Plane writablePlane(const PVideoFrame& frame, int plane) {
  return y4m::Plane{frame->GetWritePtr(plane), frame->GetPitch(plane)};
}

void copyPlane(const PVideoFrame& from, const PVideoFrame& to, int plane) {
  const int rowSize = from->GetRowSize(plane);
  const int height = from->GetHeight(plane);
  const BYTE* source = from->GetReadPtr(plane);
  BYTE* target = to->GetWritePtr(plane);
  const int sourcePitch = from->GetPitch(plane);
  const int targetPitch = to->GetPitch(plane);
  if (sourcePitch == rowSize && targetPitch == rowSize) {
    std::memcpy(target, source, size_t(rowSize) * size_t(height));
    return;
  }
  for (int y = 0; y < height; ++y) {
    std::memcpy(target + ptrdiff_t(y) * targetPitch, source + ptrdiff_t(y) * sourcePitch,
                size_t(rowSize));
  }
}

}  // namespace

StreamClip::StreamClip(Environment& environment, std::unique_ptr<y4m::StreamReader> streamReader,
                       std::string messagePrefix, int kept)
    : HostSource(y4mVideoInfo(streamReader->format(), kStreamFrameCount)),
      env(environment),
      prefix(std::move(messagePrefix)),
      keptFrames(size_t(kept > 0 ? kept : 1)),
      reader(std::move(streamReader)) {}

PVideoFrame StreamClip::GetFrame(int n, IScriptEnvironment*) {
  env.hostCall("GetFrame");
  const PVideoFrame source = keptFrame(n < 0 ? 0 : n);
  PVideoFrame frame = env.newFrameToOverwrite(vi);
  for (const int plane : {PLANAR_Y, PLANAR_U, PLANAR_V}) copyPlane(source, frame, plane);
  return frame;
}

PVideoFrame StreamClip::findKept(int n) const {
  for (const auto& entry : kept) {
    if (entry.first == n) return entry.second;
  }
  if (failure) throw ScriptError(*failure);
  if (n < framesRead) {
    throw ScriptError(prefix + "frame " + std::to_string(n) + " was asked for after frame " +
                      std::to_string(framesRead - 1) +
                      " was read: a stream is read once, in order, and only its last " +
                      std::to_string(keptFrames) + " frames are kept");
  }
  if (ended) {
    throw EndOfStream(prefix + "the stream ended after " + std::to_string(framesRead) +
                          " frames (frame " + std::to_string(n) + " was asked for)",
                      framesRead);
  }
  return PVideoFrame();
}

PVideoFrame StreamClip::keptFrame(int n) {
  {
    const std::lock_guard<std::mutex> lock(keptMutex);
    if (PVideoFrame frame = findKept(n)) return frame;
  }
  const std::lock_guard<std::mutex> reading(readMutex);
  for (;;) {
    {
      const std::lock_guard<std::mutex> lock(keptMutex);
      if (PVideoFrame frame = findKept(n)) return frame;
    }
    readNext();
  }
}

void StreamClip::readNext() {
  PVideoFrame frame = env.newFrameToOverwrite(vi);
  bool read = false;
  try {
    read = reader->readFrame(y4m::Planes{writablePlane(frame, PLANAR_Y),
                                         writablePlane(frame, PLANAR_U),
                                         writablePlane(frame, PLANAR_V)});
  } catch (const y4m::FormatError& error) {
    const std::lock_guard<std::mutex> lock(keptMutex);
    failure = prefix + error.what();
    throw ScriptError(*failure);
  }
  const std::lock_guard<std::mutex> lock(keptMutex);
  if (!read) {
    ended = true;
    return;
  }
  kept.emplace_back(framesRead++, std::move(frame));
  if (kept.size() > keptFrames) kept.pop_front();
}

}  // namespace quorvant::host
