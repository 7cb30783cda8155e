// The runner as a stage in a pipe: video read from a pipe as it arrives,
// frames computed on several threads and written in order, and what ends a
// stream. Labelled `concurrency`: the ThreadSanitizer build runs these.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "tests/runner/program_runner.h"

namespace quorvant::test {
namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 16;
constexpr size_t kFrameBytes = kWidth * kHeight * 3 / 2;
const std::string kHeader = "YUV4MPEG2 W160 H16 F25:1 Ip A1:1 C420jpeg";

// A frame whose every byte tells its number and position apart.
std::string numberedFrame(int n) {
  std::string frame(kFrameBytes, '\0');
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = char((i * 7 + size_t(n) * 31) & 0xFF);
  return frame;
}

std::string numberedVideo(int frames) {
  std::vector<std::string> all;
  for (int n = 0; n < frames; ++n) all.push_back(numberedFrame(n));
  return y4mStream(kHeader, all);
}

// The first frame comes out while the pipe is still open and nothing more
// has come in.
TEST(RunnerStreaming, FirstFrameLeavesWhenTheFirstFrameArrives) {
  RunningProgram run({quorvantPath(), "-e", "Y4MSource(\"-\").Sign"});
  ASSERT_TRUE(run.write(kHeader + "\nFRAME\n" + numberedFrame(0)));
  const size_t oneFrame = kHeader.size() + 1 + 6 + kFrameBytes;
  EXPECT_EQ(run.awaitOutput(oneFrame, 20).size(), oneFrame);
  ASSERT_TRUE(run.write("FRAME\n" + numberedFrame(1)));
  EXPECT_EQ(run.awaitOutput(oneFrame + 6 + kFrameBytes, 20).size(), oneFrame + 6 + kFrameBytes);
  const ProgramResult result = run.finish();
  EXPECT_EQ(result.status, 0) << result.err;
  const Y4MVideo video = parseY4M(result.out);
  ASSERT_EQ(video.frames.size(), 2u);
  EXPECT_EQ(video.luma(1), flipTopBits(numberedFrame(1).substr(0, kWidth * kHeight)));
}

// A long stream goes through with the frame pool and the memory of a short
// one, and nothing is buffered on disk (TMPDIR leads nowhere).
TEST(RunnerStreaming, MemoryStaysFlatAndNothingIsSpooled) {
  const auto run = [](int frames) {
    const ProgramResult result =
        runCommand({"bash", "-c",
                    "set -o pipefail; '" + quorvantPath() + "' -e 'TestPattern(320, 240, " +
                        std::to_string(frames) + ")' | TMPDIR=/nonexistent '" + quorvantPath() +
                        "' --threads 2 --pool-stats -o /dev/null -e 'Y4MSource(\"-\").Sign'"});
    EXPECT_EQ(result.status, 0) << result.err;
    return poolStatsOf(result.err);
  };
  const PoolStats shortRun = run(100);
  const PoolStats longRun = run(1500);
  // The pool holds the frames a stream keeps (8 with two threads) and
  // those in flight, however long the stream.
  for (const PoolStats& pool : {shortRun, longRun}) {
    EXPECT_LE(pool.frames, 32u);
    EXPECT_LE(pool.buffers, 32u);
  }
#ifndef QUORVANT_SANITIZED
  // 1400 more frames of 112.5 KiB each: kept, they would be 150 MiB.
  EXPECT_LE(longRun.peakKiB - shortRun.peakKiB, 2048)
      << shortRun.peakKiB << " KiB, then " << longRun.peakKiB << " KiB";
#endif
}

// A stream is read once, but scripts see it as they see a file: the same
// bytes out, whatever asks for a frame how often, on any number of threads.
TEST(RunnerStreaming, PipeGivesWhatTheFileGives) {
  TemporaryFolder folder;
  const std::string file = folder.file("in.y4m");
  const std::string video = numberedVideo(40);
  writeFile(file, video);
  const std::string chain =
      "d = SubtractAndSign(s, SimpleAverage(s, s.Sign.Unsign)).Unsign\n"
      "MergeChroma(Clamp(d, s, s.ShiftedMinimum(3, s), 8, 8), s)\n";
  const ProgramResult fromFile =
      runQuorvant({"--threads", "1", "-e", "s = Y4MSource(\"" + file + "\")\n" + chain});
  ASSERT_EQ(fromFile.status, 0) << fromFile.err;
  EXPECT_EQ(parseY4M(fromFile.out).frames.size(), 40u);
  for (const char* threads : {"1", "2", "5"}) {
    SCOPED_TRACE(threads);
    const ProgramResult fromPipe =
        runQuorvant({"--threads", threads, "-e", "s = Y4MSource(\"-\")\n" + chain}, video);
    EXPECT_EQ(fromPipe.status, 0) << fromPipe.err;
    EXPECT_TRUE(fromPipe.out == fromFile.out);
  }
}

// A source used once hands its frames over: Sign writes into them and the
// colour stays. A source used several times shares each frame among its
// uses, so each sees the picture as it came: SimpleAverage(s.Sign, s) is
// the average of the flipped and the plain luma, written into a new frame
// that keeps the colour of its first clip. The same from a file and from a
// pipe.
TEST(RunnerStreaming, SourceUsedOnceHandsFramesOverUsedTwiceShares) {
  TemporaryFolder folder;
  const std::string file = folder.file("in.y4m");
  const std::string video = numberedVideo(6);
  writeFile(file, video);
  const size_t luma = kWidth * kHeight;
  for (const std::string& source : {std::string("\"-\""), "\"" + file + "\""}) {
    SCOPED_TRACE(source);
    const ProgramResult once = runQuorvant({"-e", "Y4MSource(" + source + ").Sign"}, video);
    ASSERT_EQ(once.status, 0) << once.err;
    const ProgramResult twice =
        runQuorvant({"-e", "s = Y4MSource(" + source + ")\nSimpleAverage(s.Sign, s)"}, video);
    ASSERT_EQ(twice.status, 0) << twice.err;
    const Y4MVideo flipped = parseY4M(once.out);
    const Y4MVideo averaged = parseY4M(twice.out);
    ASSERT_EQ(flipped.frames.size(), 6u);
    ASSERT_EQ(averaged.frames.size(), 6u);
    for (int n = 0; n < 6; ++n) {
      const std::string plain = numberedFrame(n);
      std::string average(luma, '\0');
      for (size_t i = 0; i < luma; ++i) {
        const unsigned a = uint8_t(plain[i]);
        average[i] = char(((a ^ 0x80) + a + 1) >> 1);
      }
      EXPECT_EQ(flipped.frames[size_t(n)], flipTopBits(plain.substr(0, luma)) + plain.substr(luma));
      EXPECT_EQ(averaged.frames[size_t(n)], average + plain.substr(luma));
    }
  }
}

// Frames computed at once are written in order: the bytes of one thread,
// and the first failing frame's message, whatever the number of threads.
TEST(RunnerStreaming, ThreadsWriteWhatOneThreadWrites) {
  const std::string chain = "LoadPlugin(\"" QUORVANT_FAILING_PLUGIN_PATH
                            "\")\n"
                            "a = TestPattern(330, 24, 60)\n"
                            "b = a.ShiftedMinimum(40, a.Sign)\n"
                            "Clamp(SimpleAverage(a, b), SubtractAndSign(a, b).Unsign, a, 3, 5)\n";
  const ProgramResult one = runQuorvant({"--threads", "1", "-e", chain});
  ASSERT_EQ(one.status, 0) << one.err;
  const ProgramResult failingOne = runQuorvant({"--threads", "1", "-e", chain + "FailAt(37)"});
  EXPECT_EQ(failingOne.status, 1);
  for (const char* threads : {"2", "3", "8"}) {
    SCOPED_TRACE(threads);
    const ProgramResult many = runQuorvant({"--threads", threads, "-e", chain});
    EXPECT_EQ(many.status, 0) << many.err;
    EXPECT_TRUE(many.out == one.out);
    const ProgramResult failing = runQuorvant({"--threads", threads, "-e", chain + "FailAt(37)"});
    EXPECT_EQ(failing.status, 1);
    EXPECT_EQ(failing.err, failingOne.err);
    EXPECT_TRUE(failing.out == failingOne.out);
  }
  EXPECT_EQ(failingOne.err, "quorvant: frame 37: FailAt: frame 37 fails on purpose.\n");
}

// A frame asked for after the stream has moved past the frames it keeps is
// refused, never answered with another frame; a file serves it.
TEST(RunnerStreaming, RequestBehindTheKeptFramesIsRefused) {
  TemporaryFolder folder;
  const std::string video = numberedVideo(60);
  writeFile(folder.file("in.y4m"), video);
  const std::string chain =
      "LoadPlugin(\"" QUORVANT_FAILING_PLUGIN_PATH "\")\nSimpleAverage(s.ShiftFrames(40), s)\n";
  const ProgramResult fromFile = runQuorvant(
      {"--frames", "0-9", "-e", "s = Y4MSource(\"" + folder.file("in.y4m") + "\")\n" + chain});
  EXPECT_EQ(fromFile.status, 0) << fromFile.err;
  const ProgramResult fromPipe = runQuorvant(
      {"--threads", "1", "--frames", "0-9", "-e", "s = Y4MSource(\"-\")\n" + chain}, video);
  EXPECT_EQ(fromPipe.status, 1);
  expectOneLineError(fromPipe,
                     ": frame 0 was asked for after frame 40 was read: a stream is read once, in "
                     "order, and only its last ");
  EXPECT_TRUE(fromPipe.out.empty() || fromPipe.out.size() < fromFile.out.size());
}

// How long a stream is, is known at its end: the run ends there, --info
// counts to there, and --frames beyond it is an error. A stream that ends
// before the clip it is mixed into is an error at that frame.
TEST(RunnerStreaming, StreamLengthIsKnownAtItsEnd) {
  const std::string video = numberedVideo(7);
  const ProgramResult all = runQuorvant({"-e", "Y4MSource(\"-\")"}, video);
  EXPECT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(parseY4M(all.out).frames.size(), 7u);

  const ProgramResult info = runQuorvant({"--info", "-e", "Y4MSource(\"-\")"}, video);
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(info.out,
            "width: 160\nheight: 16\npixel type: YV12\nframes: 7\nframe rate: 25/1 (25.000 fps)\n");
  const ProgramResult infoSome =
      runQuorvant({"--info", "--frames", "2-", "-e", "Y4MSource(\"-\")"}, video);
  EXPECT_NE(infoSome.out.find("frames: 5\n"), std::string::npos) << infoSome.out << infoSome.err;

  const ProgramResult tail = runQuorvant({"--frames", "5-", "-e", "Y4MSource(\"-\")"}, video);
  EXPECT_EQ(tail.status, 0) << tail.err;
  const Y4MVideo last = parseY4M(tail.out);
  ASSERT_EQ(last.frames.size(), 2u);
  EXPECT_EQ(last.frames[1], numberedFrame(6));

  for (const auto& [frames, message] : std::vector<std::pair<std::string, std::string>>{
           {"3-9", "--frames 3-9: the clip has 7 frames (0-6)"},
           {"7-", "--frames 7-: the clip has 7 frames (0-6)"}}) {
    SCOPED_TRACE(frames);
    const ProgramResult beyond = runQuorvant({"--frames", frames, "-e", "Y4MSource(\"-\")"}, video);
    EXPECT_EQ(beyond.status, 1);
    expectOneLineError(beyond, message);
  }

  // The end is the stream's also through filters of plugins of either
  // interface, on any number of threads.
  for (const char* threads : {"1", "3"}) {
    const ProgramResult through = runQuorvant(
        {"--threads", threads, "-e",
         "LoadPlugin(\"" QUORVANT_FAILING_PLUGIN_PATH "\")\nLoadPlugin(\"" QUORVANT_C_PLUGIN_PATH
         "\")\nY4MSource(\"-\").FailAt(99).Probe(3).Sign"},
        video);
    EXPECT_EQ(through.status, 0) << through.err;
    EXPECT_EQ(parseY4M(through.out).frames.size(), 7u);
  }

  const ProgramResult shorter =
      runQuorvant({"-e", "SimpleAverage(TestPattern(160, 16, 10), Y4MSource(\"-\"))"}, video);
  EXPECT_EQ(shorter.status, 1);
  EXPECT_EQ(shorter.err,
            "quorvant: frame 7: Y4MSource: -: the stream ended after 7 frames (frame 7 was asked "
            "for)\n");
}

// Ctrl-C while the runner waits for input: status 130 at once, the target
// as it was.
TEST(RunnerStreaming, InterruptWhileWaitingForInput) {
  TemporaryFolder folder;
  const std::string target = folder.file("out.y4m");
  writeFile(target, "old content");
  RunningProgram run({quorvantPath(), "-o", target, "-e", "Y4MSource(\"-\").Sign"});
  ASSERT_TRUE(run.write(kHeader + "\nFRAME\n" + numberedFrame(0)));
  EXPECT_TRUE(run.stillRunningAfter(0.5));
  run.signal(SIGINT);
  EXPECT_FALSE(run.stillRunningAfter(20));
  const ProgramResult result = run.finish();
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.status, 130);
  EXPECT_EQ(readFile(target), "old content");
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"out.y4m"});
}

}  // namespace
}  // namespace quorvant::test
