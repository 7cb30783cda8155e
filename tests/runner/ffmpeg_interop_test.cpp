// Interoperation with a real Y4M client: ffmpeg writes a Y4M that the runner
// reads, and reads back what the runner writes, through files and through
// pipes; the Y plane must be ffmpeg's own decoding of its source with every
// top bit flipped (the script applies Sign).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/runner/program_runner.h"

namespace quorvant::test {
namespace {

// Rows of 330 and 165 bytes: neither fills its frame's pitch.
constexpr int kWidth = 330;
constexpr int kHeight = 240;
constexpr int kFrames = 8;
constexpr size_t kLumaBytes = size_t(kWidth) * kHeight;
constexpr size_t kFrameBytes = kLumaBytes * 3 / 2;
const char* const kSource = "testsrc2=size=330x240:rate=30000/1001";

bool ffmpegMissing() {
  static const bool missing = runCommand({"ffmpeg", "-version"}).status != 0;
  return missing;
}

#define SKIP_WITHOUT_FFMPEG()                                                       \
  do {                                                                              \
    if (ffmpegMissing()) {                                                          \
      const char* required = std::getenv("QUORVANT_REQUIRE_FFMPEG");                \
      if (required && std::string(required) == "1") FAIL() << "ffmpeg is required"; \
      GTEST_SKIP() << "ffmpeg is not installed";                                    \
    }                                                                               \
  } while (false)

// Decodes a video file (or "-" with `input`) to raw 8-bit 4:2:0 frames.
std::string ffmpegDecode(const std::string& path, const std::string& input = "") {
  const ProgramResult result = runCommand(
      {"ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "yuv420p", "-"}, input);
  EXPECT_EQ(result.status, 0) << result.err;
  return result.out;
}

// Y planes flipped, chroma the same (Sign writes into the source's frame).
void expectSigned(const std::string& expected, const std::string& got) {
  ASSERT_EQ(got.size(), expected.size());
  ASSERT_EQ(expected.size(), kFrames * kFrameBytes);
  for (size_t n = 0; n < kFrames; ++n) {
    const size_t start = n * kFrameBytes;
    EXPECT_EQ(got.substr(start, kLumaBytes), flipTopBits(expected.substr(start, kLumaBytes)))
        << "frame " << n;
    EXPECT_EQ(got.substr(start + kLumaBytes, kFrameBytes - kLumaBytes),
              expected.substr(start + kLumaBytes, kFrameBytes - kLumaBytes))
        << "frame " << n;
  }
}

TEST(FfmpegInterop, ThroughFiles) {
  SKIP_WITHOUT_FFMPEG();
  TemporaryFolder folder;
  const std::string source = folder.file("source.y4m");
  const std::string output = folder.file("signed.y4m");
  const ProgramResult made =
      runCommand({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", kSource, "-frames:v",
                  std::to_string(kFrames), "-pix_fmt", "yuv420p", "-f", "yuv4mpegpipe", source});
  ASSERT_EQ(made.status, 0) << made.err;

  const ProgramResult info = runQuorvant({"--info", "-e", "Y4MSource(\"" + source + "\")"});
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(info.out,
            "width: 330\nheight: 240\npixel type: YV12\nframes: 8\n"
            "frame rate: 30000/1001 (29.970 fps)\n");

  const ProgramResult run = runQuorvant({"-o", output, "-e", "Y4MSource(\"" + source + "\").Sign"});
  ASSERT_EQ(run.status, 0) << run.err;
  expectSigned(ffmpegDecode(source), ffmpegDecode(output));

  const ProgramResult rate =
      runCommand({"ffprobe", "-v", "error", "-show_entries", "stream=r_frame_rate,width,height",
                  "-of", "csv=p=0", output});
  EXPECT_EQ(rate.out, "330,240,30000/1001\n") << rate.err;
}

TEST(FfmpegInterop, ThroughPipes) {
  SKIP_WITHOUT_FFMPEG();
  const std::string frames = std::to_string(kFrames);
  const ProgramResult direct =
      runCommand({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", kSource, "-frames:v", frames, "-f",
                  "rawvideo", "-pix_fmt", "yuv420p", "-"});
  ASSERT_EQ(direct.status, 0) << direct.err;
  const ProgramResult piped = runCommand(
      {"bash", "-c",
       "set -o pipefail; ffmpeg -v error -f lavfi -i " + std::string(kSource) + " -frames:v " +
           frames + " -pix_fmt yuv420p -f yuv4mpegpipe - | '" + quorvantPath() +
           "' -e 'Y4MSource(\"-\").Sign' | ffmpeg -v error -f yuv4mpegpipe -i - -f rawvideo "
           "-pix_fmt yuv420p -"});
  ASSERT_EQ(piped.status, 0) << piped.err;
  expectSigned(direct.out, piped.out);
}

// What ffmpeg says about the picture (field order, pixel aspect, colour
// range) comes back from the runner as ffmpeg wrote it, through a file and
// through pipes.
TEST(FfmpegInterop, DescriptionSurvivesTheRunner) {
  SKIP_WITHOUT_FFMPEG();
  TemporaryFolder folder;
  const std::string source = folder.file("interlaced.y4m");
  const ProgramResult made =
      runCommand({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", kSource, "-frames:v", "4", "-vf",
                  "setsar=8/9,setfield=tff", "-color_range", "pc", "-pix_fmt", "yuv420p", "-f",
                  "yuv4mpegpipe", source});
  ASSERT_EQ(made.status, 0) << made.err;
  const auto describe = [](const std::string& path, const std::string& input = "") {
    return runCommand(
               {"ffprobe", "-v", "error", "-show_entries",
                "stream=field_order,sample_aspect_ratio,color_range", "-of", "csv=p=0", path},
               input)
        .out;
  };
  const std::string described = describe(source);
  ASSERT_EQ(described, "8:9,pc,tt\n");

  const ProgramResult throughFile = runQuorvant({"-e", "Y4MSource(\"" + source + "\").Sign"});
  ASSERT_EQ(throughFile.status, 0) << throughFile.err;
  EXPECT_EQ(describe("-", throughFile.out), described);
  const ProgramResult throughPipe = runQuorvant({"-e", "Y4MSource(\"-\").Sign"}, readFile(source));
  ASSERT_EQ(throughPipe.status, 0) << throughPipe.err;
  EXPECT_EQ(throughPipe.out, throughFile.out);
}

// A picture in a pixel format, frames as ffmpeg decodes them.
std::string ffmpegFrames(const std::string& path, const std::string& pixelFormat,
                         const std::string& input = "") {
  const ProgramResult result = runCommand({"ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo",
                                           "-pix_fmt", pixelFormat, "-strict", "-1", "-"},
                                          input);
  EXPECT_EQ(result.status, 0) << result.err;
  return result.out;
}

// Every layout ffmpeg's Y4M muxer writes, the deeper ones with -strict -1
// (9 bits aside, which the host has no pixel type for): ffmpeg's Y4M goes
// through the runner, from a file and through pipes, and ffmpeg reads the
// runner's output as the same pixel format and pictures. Rows of 332, 166
// and 83 samples: none fills its frame's pitch.
TEST(FfmpegInterop, EveryLayoutBothWays) {
  SKIP_WITHOUT_FFMPEG();
  const std::string source = "testsrc2=size=332x240:rate=25";
  for (const char* format : {"yuv422p", "yuv444p", "yuv411p", "gray", "yuv420p10le", "yuv422p12le",
                             "yuv420p14le", "yuv444p16le", "gray10le", "gray12le", "gray16le"}) {
    SCOPED_TRACE(format);
    TemporaryFolder folder;
    const std::string in = folder.file("in.y4m");
    const std::string out = folder.file("out.y4m");
    const ProgramResult made =
        runCommand({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", source, "-frames:v", "3",
                    "-pix_fmt", format, "-strict", "-1", "-f", "yuv4mpegpipe", in});
    ASSERT_EQ(made.status, 0) << made.err;
    const ProgramResult run = runQuorvant({"-o", out, "-e", "Y4MSource(\"" + in + "\")"});
    ASSERT_EQ(run.status, 0) << run.err;
    const ProgramResult probed = runCommand(
        {"ffprobe", "-v", "error", "-show_entries", "stream=pix_fmt", "-of", "csv=p=0", out});
    EXPECT_EQ(probed.out, std::string(format) + "\n") << probed.err;
    const std::string expected = ffmpegFrames(in, format);
    EXPECT_FALSE(expected.empty());
    EXPECT_TRUE(ffmpegFrames(out, format) == expected);
    const ProgramResult piped = runCommand(
        {"bash", "-c",
         "set -o pipefail; ffmpeg -v error -f lavfi -i " + source + " -frames:v 3 -pix_fmt " +
             format + " -strict -1 -f yuv4mpegpipe - | '" + quorvantPath() +
             "' -e 'Y4MSource(\"-\")' | ffmpeg -v error -f yuv4mpegpipe -i - -f rawvideo "
             "-pix_fmt " +
             format + " -strict -1 -"});
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_TRUE(piped.out == expected);
  }
  // The test pattern at a depth, as ffmpeg reads it.
  const ProgramResult deep =
      runCommand({"bash", "-c",
                  "'" + quorvantPath() +
                      "' -e 'TestPattern(320, 240, 2, 10)' | ffprobe -v error -show_entries "
                      "stream=pix_fmt,color_range,width -of csv=p=0 -"});
  EXPECT_EQ(deep.out, "320,yuv420p10le,tv\n") << deep.err;
}

// ffmpeg stopping after the frames it wants ends the runner's run quietly.
TEST(FfmpegInterop, ReaderThatStopsEarly) {
  SKIP_WITHOUT_FFMPEG();
  const ProgramResult run =
      runCommand({"bash", "-c",
                  "'" + quorvantPath() +
                      "' -e 'TestPattern(640, 360, 2000)' | ffmpeg -v error -f yuv4mpegpipe -i - "
                      "-frames:v 10 -f null -; echo \"${PIPESTATUS[0]}\" >&2"});
  EXPECT_EQ(run.err, "0\n");
}

}  // namespace
}  // namespace quorvant::test
