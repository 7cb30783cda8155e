// A Y4M stream asked for by several threads at once, as the runner's frame
// threads ask for it: the request that reads the pipe hands every frame it
// reads to whoever is waiting for it.
#include "embedded_host/stream_clip.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "embedded_host/environment.h"
#include "y4m/stream_reader.h"

namespace quorvant::test {
namespace {

constexpr int kWidth = 16;
constexpr int kHeight = 2;
constexpr size_t kFrameBytes = kWidth * kHeight * 3 / 2;

// A pipe fed by the test: reads wait until bytes are given or it is closed.
class GatedStream : public y4m::ByteStream {
 public:
  size_t readSome(uint8_t* into, size_t count) override {
    std::unique_lock<std::mutex> lock(mutex);
    ++waiting;
    changed.notify_all();
    changed.wait(lock, [&] { return !bytes.empty() || closed; });
    --waiting;
    const size_t given = std::min(count, bytes.size());
    std::memcpy(into, bytes.data(), given);
    bytes.erase(0, given);
    return given;
  }
  void give(const std::string& more) {
    const std::lock_guard<std::mutex> lock(mutex);
    bytes += more;
    changed.notify_all();
  }
  void close() {
    const std::lock_guard<std::mutex> lock(mutex);
    closed = true;
    changed.notify_all();
  }
  void awaitReader() {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return waiting > 0; });
  }

 private:
  std::mutex mutex;
  std::condition_variable changed;
  std::string bytes;
  bool closed = false;
  int waiting = 0;
};

std::string frameRecord(char value) { return "FRAME\n" + std::string(kFrameBytes, value); }

// Frame 1 asked for first reads frame 0 and waits for frame 1; the request
// for frame 0, waiting meanwhile, gets it at once. (It used to wait for the
// reader itself, that is for frame 1 to arrive: a live pipe held each frame
// back until the next one came.)
TEST(StreamClip, AFrameReadForAnotherRequestIsHandedOverAtOnce) {
  embedded::Environment env;
  auto owned = std::make_unique<GatedStream>();
  GatedStream& stream = *owned;
  stream.give("YUV4MPEG2 W16 H2 F25:1 C420jpeg\n");
  auto reader = std::make_unique<y4m::StreamReader>(std::move(owned));
  PClip clip = new embedded::StreamClip(env, std::move(reader), "Y4MSource: -: ", 8);
  static_cast<embedded::StreamClip*>(clip.operator->())
      ->setPolicy(embedded::FrameSharing::writable);

  auto luma = [](const PVideoFrame& frame) { return frame->GetReadPtr(PLANAR_Y)[0]; };
  auto second = std::async(std::launch::async, [&] { return luma(clip->GetFrame(1, &env)); });
  stream.awaitReader();
  auto first = std::async(std::launch::async, [&] { return luma(clip->GetFrame(0, &env)); });
  // Lets the request for frame 0 begin its wait; were it late, it would find
  // frame 0 kept and the test would pass without showing anything.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  stream.give(frameRecord(10));

  const bool firstArrived = first.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  EXPECT_TRUE(firstArrived) << "frame 0 waited for frame 1";
  stream.give(frameRecord(11));
  stream.close();
  EXPECT_EQ(first.get(), 10);
  EXPECT_EQ(second.get(), 11);
}

}  // namespace
}  // namespace quorvant::test
