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
#include <vector>

#include "embedded_host/environment.h"
#include "embedded_host/frame.h"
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

std::unique_ptr<y4m::StreamReader> streamOf(const std::string& bytes) {
  return std::make_unique<y4m::StreamReader>(
      y4m::memoryStream(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// The clip declares the frames it can give without waiting (its window,
// not a count it cannot know), answers every frame that arrives, and knows
// its end once it has read it; a request past the end is an error.
TEST(StreamClip, DeclaresItsWindowAndLearnsItsEnd) {
  embedded::Environment env;
  const std::string bytes =
      "YUV4MPEG2 W16 H2 F25:1\n" + frameRecord(1) + frameRecord(2) + frameRecord(3);
  const PClip clip = new embedded::StreamClip(env, streamOf(bytes), "Y4MSource: -: ", 2);
  auto& stream = *static_cast<embedded::StreamClip*>(clip.operator->());
  EXPECT_EQ(clip->GetVideoInfo().num_frames, 2);
  EXPECT_FALSE(stream.end());
  for (int n = 0; n < 3; ++n) EXPECT_EQ(clip->GetFrame(n, &env)->GetReadPtr(PLANAR_Y)[0], n + 1);
  EXPECT_FALSE(stream.end());
  try {
    clip->GetFrame(3, &env);
    ADD_FAILURE() << "no error";
  } catch (const embedded::ScriptError& error) {
    EXPECT_STREQ(error.what(),
                 "Y4MSource: -: the stream ended after 3 frames (frame 3 was asked for)");
  }
  EXPECT_EQ(stream.end(), 3);
}

// Asked once for each frame, the stream hands each frame over (writable,
// and gone once taken); asked twice, the requests share each frame, which
// none may write.
TEST(StreamClip, RequestsPerFrameDecideWhetherFramesAreHandedOver) {
  const std::string bytes = "YUV4MPEG2 W16 H2 F25:1\n" + frameRecord(1) + frameRecord(2);
  for (const int uses : {1, 2}) {
    SCOPED_TRACE(uses);
    embedded::Environment env;
    const PClip clip = new embedded::StreamClip(env, streamOf(bytes), "Y4MSource: -: ", 4);
    auto& stream = *static_cast<embedded::StreamClip*>(clip.operator->());
    stream.noteRequestsPerFrame(uses);
    stream.noteRequestsPerFrame(1);  // the most noted counts
    EXPECT_EQ(stream.sharing(),
              uses == 1 ? embedded::FrameSharing::writable : embedded::FrameSharing::shared);
    PVideoFrame first = clip->GetFrame(0, &env);
    EXPECT_EQ(first->IsWritable(), uses == 1);
    if (uses == 1) {
      EXPECT_THROW(clip->GetFrame(0, &env), embedded::ScriptError);
    } else {
      EXPECT_EQ(static_cast<void*>(clip->GetFrame(0, &env)), static_cast<void*>(first));
    }
  }
}

// Frames of a deeper layout: rows of two-byte samples, chroma by the
// subsampling, the header's description as their properties, in the
// host's terms.
TEST(StreamClip, FramesOfTheStreamsLayoutWithItsDescription) {
  embedded::Environment env;
  const std::string header = "YUV4MPEG2 W16 H2 F25:1 It C422p10 XYSCSS=422P10";
  const std::string samples(16 * 2 * 2 * 2, '\x01');
  const PClip clip =
      new embedded::StreamClip(env, streamOf(header + "\nFRAME\n" + samples), "Y4MSource: -: ", 4);
  const PVideoFrame frame = clip->GetFrame(0, &env);
  const embedded::Frame& got = embedded::frameOf(frame);
  EXPECT_EQ(got.planeCount(), 3);
  EXPECT_EQ(got.sampleBytes(), 2);
  EXPECT_EQ(got.plane(0).rowBytes, 32);
  EXPECT_EQ(got.width(1), 8);
  EXPECT_EQ(got.plane(1).rowBytes, 16);
  EXPECT_EQ(got.plane(2).height, 2);
  const auto& properties = got.properties();
  ASSERT_TRUE(properties);
  const embedded::StatedFormat stated{{embedded::Subsampling::yuv422, 10}};
  EXPECT_EQ(properties->fieldOrder, embedded::FieldOrder::topFieldFirst);
  EXPECT_FALSE(properties->sampleAspect);
  EXPECT_EQ(properties->format, stated);
  EXPECT_EQ(properties->alsoStated, std::vector<embedded::FurtherStatement>{stated});
}

}  // namespace
}  // namespace quorvant::test
