/*
 * Serves frames of a Y4M stream read once, in order: one request at a time reads the next frame,
 * outside the lock, into a small deque of kept frames, and every waiting request looks there again
 * after each read. A format error is stored and raised to every later request; a frame already
 * read and no longer kept, or one past the stream's end, raises a ScriptError.
 */
#include "embedded_host/stream_clip.h"

#include <exception>

namespace quorvant::embedded {

StreamClip::StreamClip(Environment& environment, std::unique_ptr<y4m::StreamReader> streamReader,
                       std::string messagePrefix, int kept)
    : Y4MClip(streamReader->format(), kept > 0 ? kept : 1),
      env(environment),
      prefix(std::move(messagePrefix)),
      keptFrames(size_t(kept > 0 ? kept : 1)),
      reader(std::move(streamReader)) {}

PVideoFrame StreamClip::GetFrame(int n, IScriptEnvironment*) {
  env.hostCall("GetFrame");
  if (n < 0) n = 0;
  std::unique_lock<std::mutex> lock(keptMutex);
  for (;;) {
    if (PVideoFrame frame = takeKept(n)) return frame;
    // One request reads at a time; the others look again at every frame it
    // reads, so none waits for a frame beyond its own.
    if (reading) {
      frameRead.wait(lock);
    } else {
      readNext(lock);
    }
  }
}

PVideoFrame StreamClip::takeKept(int n) {
  for (auto it = kept.begin(); it != kept.end(); ++it) {
    if (it->first != n) continue;
    PVideoFrame frame = it->second;
    if (sharing() == FrameSharing::writable) kept.erase(it);  // handed over: the caller's alone
    return frame;
  }
  if (failure) throw ScriptError(*failure);
  // Not kept and already read: e.g. with two frames kept under sharing and frames 0 to 4 read, a
  // request for 1 fails.
  if (n < framesRead) {
    throw ScriptError(
        prefix + "frame " + std::to_string(n) + " was asked for after frame " +
        std::to_string(framesRead - 1) + " was read: a stream is read once, in " +
        (sharing() == FrameSharing::writable
             ? "order, and keeps a frame only until it is taken (at most " +
                   std::to_string(keptFrames) + ")"
             : "order, and only its last " + std::to_string(keptFrames) + " frames are kept"));
  }
  if (ended) {
    throw ScriptError(prefix + "the stream ended after " + std::to_string(framesRead) +
                      " frames (frame " + std::to_string(n) + " was asked for)");
  }
  return PVideoFrame();
}

std::optional<int> StreamClip::end() {
  const std::lock_guard<std::mutex> lock(keptMutex);
  return ended ? std::optional<int>(framesRead) : std::nullopt;
}

void StreamClip::readNext(std::unique_lock<std::mutex>& lock) {
  // Set before unlocking, so another request that finds it waits on frameRead instead of reading
  // too.
  reading = true;
  lock.unlock();  // others take kept frames while this read waits for the stream
  PVideoFrame frame;
  bool read = false;
  std::optional<std::string> formatError;
  std::exception_ptr otherError;
  try {
    frame = newFrame(env);
    read = reader->readFrame(planesToRead(frame));
  } catch (const y4m::FormatError& error) {
    formatError = prefix + error.what();
  } catch (...) {
    otherError = std::current_exception();
  }
  // Every outcome retakes the lock, clears reading and wakes the waiters before throwing, else
  // they would wait for ever.
  lock.lock();
  reading = false;
  frameRead.notify_all();
  if (formatError) {
    failure = formatError;
    throw ScriptError(*failure);
  }
  // Unlike a format error this is not stored, so a later request reads again.
  if (otherError) std::rethrow_exception(otherError);
  if (!read) {
    ended = true;
    return;
  }
  kept.emplace_back(framesRead++, std::move(frame));
  if (kept.size() > keptFrames) kept.pop_front();
}

}  // namespace quorvant::embedded
