// The built `quorvant` program as a user runs it: its options and exit
// statuses, Y4M in and out, every refused input, messages, and what a
// failed or interrupted run leaves behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/runner/program_runner.h"

namespace quorvant::test {
namespace {

// A 160x16 frame (3840 bytes) of one byte value.
std::string flatFrame(char value) { return std::string(160 * 16 * 3 / 2, value); }

// Each case pairs an argument list with the error it must produce; every one must exit with status
// 2, pass expectOneLineError with that message and write nothing to standard output, so no usage
// error starts any work.
TEST(RunnerCommandLine, UsageErrorsExitWithTwo) {
  // "-1-3" and "-" fail as range syntax, and "0-99999999999" gets the same syntax message rather
  // than a range message; "5-3" parses and then fails only the order check, with its own wording.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{}, "no script: give a file or -e TEXT"},
      {{"--bogus", "x.avs"}, "unknown option \"--bogus\""},
      {{"-e"}, "-e needs a value"},
      {{"-e", "Sign", "-o"}, "-o needs a value"},
      {{"-e", "Sign", "x.avs"}, "give one script"},
      {{"a.avs", "b.avs"}, "give one script"},
      {{"--info=yes", "-e", "Sign"}, "--info takes no value"},
      {{"--frames", "3x", "-e", "Sign"}, "--frames wants N, N- or FIRST-LAST"},
      {{"--frames=1-x", "-e", "Sign"}, "--frames wants N, N- or FIRST-LAST"},
      {{"--frames", "-1-3", "-e", "Sign"}, "--frames wants N, N- or FIRST-LAST"},
      {{"--frames", "-", "-e", "Sign"}, "--frames wants N, N- or FIRST-LAST"},
      {{"--frames", "0-99999999999", "-e", "Sign"}, "--frames wants N, N- or FIRST-LAST"},
      {{"--frames", "5-3", "-e", "Sign"}, "--frames 5-3: the first frame comes after the last"},
      {{"--threads", "0", "-e", "Sign"}, "--threads wants a number from 1 to 64, not \"0\""},
      {{"--threads=65", "-e", "Sign"}, "--threads wants a number from 1 to 64"},
      {{"--version=2"}, "--version takes no value"},
  };
  // SCOPED_TRACE labels any failure inside this iteration with the expected message, so a failing
  // case can be told apart from the others.
  for (const auto& [arguments, message] : cases) {
    SCOPED_TRACE(message);
    const ProgramResult result = runQuorvant(arguments);
    EXPECT_EQ(result.status, 2);
    expectOneLineError(result, message);
    EXPECT_TRUE(result.out.empty());
  }
}

TEST(RunnerCommandLine, HelpVersionAndInfo) {
  const ProgramResult help = runQuorvant({"--help"});
  EXPECT_EQ(help.status, 0);
  // rfind with position 0 only matches at the start, so this checks that the help text begins with
  // the usage line and leaves the rest of it free.
  EXPECT_EQ(help.out.rfind("Usage: quorvant [options] SCRIPT\n", 0), 0u);

  const ProgramResult version = runQuorvant({"--version"});
  EXPECT_EQ(version.status, 0);
  // QUORVANT_PROJECT_VERSION is pasted into the literal at compile time, so the expected line
  // follows the build's own version.
  EXPECT_EQ(version.out, "quorvant " QUORVANT_PROJECT_VERSION "\n");

  // TestPattern(320, 240, 7) is described in five exact lines; with no F given, the rate shown is
  // 25/1.
  const ProgramResult info = runQuorvant({"--info", "-e", "TestPattern(320, 240, 7)"});
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(
      info.out,
      "width: 320\nheight: 240\npixel type: YV12\nframes: 7\nframe rate: 25/1 (25.000 fps)\n");
  EXPECT_TRUE(info.err.empty());
}

// --info counts the frames --frames selects, and writes where -o says.
TEST(RunnerCommandLine, InfoHonoursFramesAndOutput) {
  // Ranges are inclusive and "N-" runs to the clip's end: on 7 frames (0-6), "2-5" counts 2,3,4,5
  // = 4, "3-" counts 3..6 = 4, and "6" counts 1.
  const std::vector<std::pair<std::string, std::string>> counts = {
      {"2-5", "frames: 4\n"}, {"6", "frames: 1\n"}, {"3-", "frames: 4\n"}, {"0-", "frames: 7\n"}};
  for (const auto& [frames, line] : counts) {
    SCOPED_TRACE(frames);
    const ProgramResult info =
        runQuorvant({"--info", "--frames", frames, "-e", "TestPattern(320, 240, 7)"});
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find(line), std::string::npos) << info.out;
  }
  // "7-" starts one past the last index, 6; this exits with 1, not 2, because the range can only
  // be checked against the clip once the script has been evaluated.
  const ProgramResult beyond =
      runQuorvant({"--info", "--frames", "7-", "-e", "TestPattern(320, 240, 7)"});
  EXPECT_EQ(beyond.status, 1);
  expectOneLineError(beyond, "--frames 7-: the clip has 7 frames (0-6)");

  TemporaryFolder folder;
  const std::string target = folder.file("info.txt");
  // With -o, the --info text goes to the file and standard output stays empty; "1-2" selects 2
  // frames.
  const ProgramResult toFile =
      runQuorvant({"--info", "-o", target, "--frames", "1-2", "-e", "TestPattern(320, 240, 7)"});
  EXPECT_EQ(toFile.status, 0) << toFile.err;
  EXPECT_EQ(toFile.out, "");
  EXPECT_EQ(
      readFile(target),
      "width: 320\nheight: 240\npixel type: YV12\nframes: 2\nframe rate: 25/1 (25.000 fps)\n");
}

TEST(RunnerCommandLine, BundledExampleUsesEveryFunctionAndKeepsTheColour) {
  // The example is read as text, and each name is only searched for as a substring, so this shows
  // that the names occur, not how they are used.
  const std::string script = readFile(QUORVANT_EXAMPLE_PATH);
  for (const char* function : {"Sign", "Unsign", "SimpleAverage", "ShiftedMinimum",
                               "SubtractAndSign", "Clamp", "TestPattern", "MergeChroma"}) {
    EXPECT_NE(script.find(function), std::string::npos) << function;
  }
  // The script path comes before --frames, so options are also accepted after the script.
  const ProgramResult result = runQuorvant({QUORVANT_EXAMPLE_PATH, "--frames", "0-2"});
  ASSERT_EQ(result.status, 0) << result.err;
  const Y4MVideo video = parseY4M(result.out);
  ASSERT_EQ(video.frames.size(), 3u);
  // The pattern's colour, not the grey of a new frame.
  const Y4MVideo pattern =
      parseY4M(runQuorvant({"--frames", "0-2", "-e", "TestPattern(640, 360, 150)"}).out);
  ASSERT_EQ(pattern.frames.size(), 3u);
  const size_t luma = 640 * 360;
  for (size_t n = 0; n < 3; ++n) {
    EXPECT_EQ(video.frames[n].substr(luma), pattern.frames[n].substr(luma)) << "frame " << n;
  }
}

TEST(RunnerOutput, FramesAsY4MOnStandardOutput) {
  // Clamp(x, x, x, 0, 0) bounds the clip by itself with zero slack, so its luma must come out
  // equal to the source's.
  const ProgramResult plain = runQuorvant({"-e", "TestPattern(160, 16, 4)"});
  const ProgramResult flipped = runQuorvant({"-e", "TestPattern(160, 16, 4).Sign"});
  const ProgramResult clamped =
      runQuorvant({"-e", "x = TestPattern(160, 16, 4)\nClamp(x, x, x, 0, 0)"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  ASSERT_EQ(flipped.status, 0) << flipped.err;
  ASSERT_EQ(clamped.status, 0) << clamped.err;
  const Y4MVideo source = parseY4M(plain.out);
  const Y4MVideo signedVideo = parseY4M(flipped.out);
  const Y4MVideo clampedVideo = parseY4M(clamped.out);
  // The pattern says what it is: progressive, square pixels, centred
  // chroma, limited range.
  EXPECT_EQ(source.header, "YUV4MPEG2 W160 H16 F25:1 Ip A1:1 C420jpeg XCOLORRANGE=LIMITED");
  ASSERT_EQ(source.frames.size(), 4u);
  ASSERT_EQ(signedVideo.frames.size(), 4u);
  ASSERT_EQ(clampedVideo.frames.size(), 4u);
  // 160*16 = 2560 luma bytes; the remaining 1280 of each 3840-byte frame are the two chroma
  // planes.
  const size_t lumaBytes = 160 * 16;
  for (size_t n = 0; n < 4; ++n) {
    SCOPED_TRACE(n);
    // Sign works in the source's own (writable) frame: its chroma stays.
    EXPECT_EQ(signedVideo.luma(n), flipTopBits(source.luma(n)));
    EXPECT_EQ(signedVideo.frames[n].substr(lumaBytes), source.frames[n].substr(lumaBytes));
    // Clamp writes a new frame, which keeps its first clip's chroma: the
    // library takes its C entry, which copies it.
    EXPECT_EQ(clampedVideo.luma(n), source.luma(n));
    EXPECT_EQ(clampedVideo.frames[n].substr(lumaBytes), source.frames[n].substr(lumaBytes));
  }
}

TEST(RunnerOutput, FrameRange) {
  // The whole clip is the reference; each range must give exactly the frames at the listed
  // indexes, byte for byte and in order.
  const Y4MVideo whole = parseY4M(runQuorvant({"-e", "TestPattern(160, 16, 4)"}).out);
  ASSERT_EQ(whole.frames.size(), 4u);
  const std::vector<std::pair<std::string, std::vector<size_t>>> ranges = {
      {"1-2", {1, 2}}, {"2", {2}}, {"1-", {1, 2, 3}}, {"3-3", {3}}, {"0-", {0, 1, 2, 3}}};
  for (const auto& [frames, expected] : ranges) {
    SCOPED_TRACE(frames);
    const ProgramResult some = runQuorvant({"--frames", frames, "-e", "TestPattern(160, 16, 4)"});
    ASSERT_EQ(some.status, 0) << some.err;
    const Y4MVideo part = parseY4M(some.out);
    ASSERT_EQ(part.frames.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
      EXPECT_EQ(part.frames[i], whole.frames[expected[i]]);
  }
  // Each range reaches past index 3 ("4" by just one frame), exits with 1 and leaves standard
  // output empty, so the range is checked before any frame is written.
  for (const auto& [frames, message] : std::vector<std::pair<std::string, std::string>>{
           {"2-4", "--frames 2-4: the clip has 4 frames (0-3)"},
           {"4", "--frames 4: the clip has 4 frames (0-3)"},
           {"9-", "--frames 9-: the clip has 4 frames (0-3)"}}) {
    const ProgramResult beyond = runQuorvant({"--frames", frames, "-e", "TestPattern(160, 16, 4)"});
    EXPECT_EQ(beyond.status, 1);
    expectOneLineError(beyond, message);
    EXPECT_TRUE(beyond.out.empty());
  }
}

// 136 x 10: rows of 136 and 68 bytes in frames whose pitches are 144 and 80,
// so planes are read and written row by row.
TEST(RunnerY4M, RoundTripThroughAFileAndStandardInput) {
  TemporaryFolder folder;
  const std::string file = folder.file("pattern.y4m");
  // The file holds the Sign of the pattern, so the round trips below go through changed samples,
  // not only the plain pattern.
  const ProgramResult written = runQuorvant({"-o", file, "-e", "TestPattern(136, 10, 5).Sign"});
  ASSERT_EQ(written.status, 0) << written.err;
  const std::string bytes = readFile(file);
  EXPECT_EQ(parseY4M(bytes).frames.size(), 5u);

  // Reading the file back and writing it out again must reproduce its bytes exactly, header
  // included.
  const ProgramResult fromFile = runQuorvant({"-e", "Y4MSource(\"" + file + "\")"});
  EXPECT_EQ(fromFile.status, 0) << fromFile.err;
  EXPECT_EQ(fromFile.out, bytes);

  // Y4MSource("-") reads the video from standard input; Unsign of the signed video must give back
  // the plain pattern's bytes.
  const ProgramResult fromPipe = runQuorvant({"-e", "Y4MSource(\"-\").Unsign"}, bytes);
  EXPECT_EQ(fromPipe.status, 0) << fromPipe.err;
  const ProgramResult plain = runQuorvant({"-e", "TestPattern(136, 10, 5)"});
  EXPECT_EQ(fromPipe.out, plain.out);

  // A script on standard input.
  const ProgramResult scriptIn = runQuorvant({"-"}, "TestPattern(136, 10, 5)\n");
  EXPECT_EQ(scriptIn.status, 0) << scriptIn.err;
  EXPECT_EQ(scriptIn.out, plain.out);

  // The output may replace the input: it is read to the end first.
  const ProgramResult inPlace =
      runQuorvant({"-o", file, "-e", "Y4MSource(\"" + file + "\").Unsign"});
  EXPECT_EQ(inPlace.status, 0) << inPlace.err;
  EXPECT_EQ(readFile(file), plain.out);
}

TEST(RunnerY4M, AcceptedHeadersKeepRateAndCount) {
  TemporaryFolder folder;
  // flatFrame(100) is 3840 bytes, one 160x16 frame with 4:2:0 chroma.
  const std::string frame = flatFrame(100);
  // The last case has no F tag and must fall back to 25/1; the fifth puts its tags in a different
  // order, so tags are taken by letter, not by position.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"YUV4MPEG2 W160 H16 F25:1", "25/1"},
      {"YUV4MPEG2 W160 H16 F30000:1001 Ip A1:1 C420", "30000/1001"},
      {"YUV4MPEG2 W160 H16 F24:1 C420jpeg XYSCSS=420JPEG", "24/1"},
      {"YUV4MPEG2 W160 H16 F50:1 It C420paldv", "50/1"},
      {"YUV4MPEG2 C420mpeg2 F60000:1001 H16 W160", "60000/1001"},
      {"YUV4MPEG2 W160 H16", "25/1"},
  };
  for (const auto& [header, rate] : cases) {
    SCOPED_TRACE(header);
    std::string bytes = y4mStream(header, {frame, frame});
    // A third frame whose FRAME line carries a parameter; the count of 3 shows it is read as a
    // frame.
    bytes += "FRAME Ixyz\n" + frame;  // frame parameters are allowed
    writeFile(folder.file("in.y4m"), bytes);
    const ProgramResult info =
        runQuorvant({"--info", "-e", "Y4MSource(\"" + folder.file("in.y4m") + "\")"});
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("width: 160\nheight: 16\n"), std::string::npos) << info.out;
    // The space after the rate matters: --info prints "25/1 (25.000 fps)", so the match cannot
    // stop inside a longer number.
    EXPECT_NE(info.out.find("frames: 3\nframe rate: " + rate + " "), std::string::npos) << info.out;
  }
}

// Each bad stream is read from a file and from a pipe, and must be refused with exit status 1 and
// a message saying what is wrong.
TEST(RunnerY4M, BadInputIsRefusedWithWhatIsWrong) {
  TemporaryFolder folder;
  const std::string frame = flatFrame(50);
  const std::string header = "YUV4MPEG2 W160 H16 F25:1 C420jpeg";
  // Worked sizes: the 5000 x's run the header past its 4096-byte limit; C420p9 is given 7680 bytes
  // so that the depth, not truncation, is what gets refused; C444p16 needs 160*16*3*2 = 15360
  // bytes and gets 3840.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "the input is empty"},
      {"RIFF\x10\0\0\0AVI LIST", "not a Y4M stream: it does not begin with \"YUV4MPEG2 \""},
      {"YUV4MPEG2X W160 H16\n", "not a Y4M stream"},
      {"YUV4MPEG2 W160 H16", "truncated: the stream header has no end of line"},
      {"YUV4MPEG2 W160 H16 X" + std::string(5000, 'x') + "\n",
       "malformed header: no end of line in its first 4096 bytes"},
      {y4mStream("YUV4MPEG2 H16 F25:1", {frame}), "malformed header: no width (W)"},
      {y4mStream("YUV4MPEG2 W160 F25:1", {frame}), "malformed header: no height (H)"},
      {y4mStream("YUV4MPEG2 W16x H16", {frame}), "malformed header: bad width \"W16x\""},
      {y4mStream("YUV4MPEG2 W-160 H16", {frame}), "malformed header: bad width \"W-160\""},
      {y4mStream("YUV4MPEG2 W160 H16 F25:0", {frame}),
       "malformed header: bad frame rate \"F25:0\""},
      {y4mStream("YUV4MPEG2 W160 H16 F25", {frame}), "malformed header: bad frame rate \"F25\""},
      {y4mStream(header + " C444alpha", {frame}), "unsupported chroma format \"C444alpha\""},
      {y4mStream("YUV4MPEG2 W160 H16 Cmono14", {frame}), "unsupported chroma format \"Cmono14\""},
      {y4mStream("YUV4MPEG2 W160 H16 C411p10", {frame}), "unsupported chroma format \"C411p10\""},
      {y4mStream("YUV4MPEG2 W160 H16 C420p11", {frame}), "unsupported chroma format \"C420p11\""},
      {y4mStream("YUV4MPEG2 W161 H16 C422", {frame}),
       "frame size 161x16 is odd: 4:2:2 frames need an even width"},
      {y4mStream("YUV4MPEG2 W162 H16 C411", {frame}),
       "frame size 162x16 does not divide: 4:1:1 frames need a width that is a multiple of 4"},
      {y4mStream("YUV4MPEG2 W160 H16 C420p9", {frame + frame}),
       "9-bit samples have no pixel type here (8, 10, 12, 14 and 16 bits have)"},
      {y4mStream("YUV4MPEG2 W160 H16 C444p16", {frame}),
       "truncated: frame 0 has 3840 of 15360 bytes"},
      {y4mStream("YUV4MPEG2 W0 H16", {frame}), "frame size 0x16 is empty"},
      {y4mStream("YUV4MPEG2 W100000 H16", {frame}), "frame size 100000x16 is too large"},
      {y4mStream("YUV4MPEG2 W9999999999 H9999999999", {frame}),
       "frame size 9999999999x9999999999 is too large"},
      {y4mStream("YUV4MPEG2 W16384 H16384", {frame}), "frame size 16384x16384 is too large"},
      {y4mStream("YUV4MPEG2 W161 H16", {frame}), "frame size 161x16 is odd"},
      {y4mStream(header + " Ix", {frame}), "malformed header: bad interlacing \"Ix\""},
      {y4mStream(header + " A1", {frame}), "malformed header: bad aspect ratio \"A1\""},
      {y4mStream(header + " A1:x", {frame}), "malformed header: bad aspect ratio \"A1:x\""},
      {y4mStream(header, {}), "the stream has no frames"},
      {y4mStream(header, {frame, frame.substr(0, 100)}),
       "truncated: frame 1 has 100 of 3840 bytes"},
      {y4mStream(header, {frame}) + "FRA", "truncated: frame 1 has an incomplete header"},
      {y4mStream(header, {frame}) + "FRAMX\n" + frame,
       "malformed frame 1: expected \"FRAME\" at byte 3880, found \"FRAMX\""},
      {y4mStream(header, {frame + "\xff"}), "malformed frame 1: expected \"FRAME\""},
  };
  const std::string path = folder.file("bad.y4m");
  for (const auto& [bytes, message] : cases) {
    SCOPED_TRACE(message);
    writeFile(path, bytes);
    const ProgramResult result = runQuorvant({"-e", "\n  Y4MSource(\"" + path + "\")"});
    EXPECT_EQ(result.status, 1);
    expectOneLineError(result, "command line:2:3: Y4MSource: " + path + ": " + message);
    EXPECT_TRUE(result.out.empty());
    // Read from a pipe, in order, the same faults are found in the same
    // words (those of frames when the frame is reached).
    const ProgramResult piped = runQuorvant({"-e", "Y4MSource(\"-\")"}, bytes);
    EXPECT_EQ(piped.status, 1);
    expectOneLineError(piped, "Y4MSource: -: " + message);
  }
  // A directory given as the video is refused when it is opened.
  const ProgramResult folderAsInput = runQuorvant({"-e", "Y4MSource(\"" + folder.path() + "\")"});
  expectOneLineError(folderAsInput, ": cannot open: it is a directory");
}

// The output keeps the picture's description as its source states it:
// interlacing, aspect, chroma siting and the X tags understood (colour
// range, subsampling); unknown X tags are dropped.
TEST(RunnerY4M, DescriptionPassesThrough) {
  TemporaryFolder folder;
  const std::string frame = flatFrame(90);
  // The third case shows the output order W H F I A C whatever the input order, and drops an
  // XCOLORRANGE value it does not know; the fourth gains the default F25:1.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"YUV4MPEG2 W160 H16 F25:1 It A8:9 C420mpeg2 XCOLORRANGE=FULL",
       "YUV4MPEG2 W160 H16 F25:1 It A8:9 C420mpeg2 XCOLORRANGE=FULL"},
      {"YUV4MPEG2 W160 H16 F30000:1001 Ib A128:117 C420paldv XYSCSS=420PALDV XFOO=1 "
       "XCOLORRANGE=LIMITED",
       "YUV4MPEG2 W160 H16 F30000:1001 Ib A128:117 C420paldv XYSCSS=420PALDV XCOLORRANGE=LIMITED"},
      {"YUV4MPEG2 C420 H16 W160 Im F24:1 A0:0 XCOLORRANGE=ODD",
       "YUV4MPEG2 W160 H16 F24:1 Im A0:0 C420"},
      {"YUV4MPEG2 W160 H16", "YUV4MPEG2 W160 H16 F25:1"},
  };
  const std::string path = folder.file("in.y4m");
  for (const auto& [header, written] : cases) {
    SCOPED_TRACE(header);
    const std::string bytes = y4mStream(header, {frame, frame});
    writeFile(path, bytes);
    // Sign sends the frames through a filter, so the description must survive a filter and not
    // only a plain copy; the pipe must give the same bytes as the file.
    const ProgramResult fromFile = runQuorvant({"-e", "Y4MSource(\"" + path + "\").Sign"});
    EXPECT_EQ(fromFile.status, 0) << fromFile.err;
    EXPECT_EQ(parseY4M(fromFile.out).header, written);
    const ProgramResult fromPipe = runQuorvant({"-e", "Y4MSource(\"-\").Sign"}, bytes);
    EXPECT_EQ(fromPipe.status, 0) << fromPipe.err;
    EXPECT_EQ(fromPipe.out, fromFile.out);
  }
  // The description is that of the first source with the output's size.
  writeFile(path, y4mStream("YUV4MPEG2 W160 H16 F25:1 It A8:9", {frame}));
  const ProgramResult mixed =
      runQuorvant({"-e", "a = TestPattern(320, 32, 1)\nb = Y4MSource(\"" + path + "\")\nb.Sign"});
  EXPECT_EQ(mixed.status, 0) << mixed.err;
  EXPECT_EQ(parseY4M(mixed.out).header, "YUV4MPEG2 W160 H16 F25:1 It A8:9");
}

// Bytes of a Y4M frame that tell frame and position apart; samples of
// more than 8 bits little-endian and within their depth.
std::string layoutFrame(size_t bytes, int bits, int n) {
  // Byte i of frame n is (i*7 + n*31) mod 256, e.g. byte 1 is 7 in frame 0 and 38 in frame 1, so
  // both position and frame show in the bytes.
  std::string frame(bytes, '\0');
  for (size_t i = 0; i < bytes; ++i) {
    uint8_t byte = uint8_t(i * 7 + size_t(n) * 31);
    // Odd bytes are the high bytes of little-endian samples; masking them to bits-8 bits keeps
    // each sample in range, e.g. at 10 bits the mask is 3, so samples stay below 1024.
    if (bits > 8 && i % 2 == 1) byte &= uint8_t((1 << (bits - 8)) - 1);
    frame[i] = char(byte);
  }
  return frame;
}

// The video with each luma sample's top bit flipped (at its depth): what
// Sign makes of it.
std::string withSignedLuma(const std::string& video, size_t frameBytes, size_t lumaBytes,
                           int bits) {
  std::string flipped = video;
  const size_t sampleBytes = bits > 8 ? 2 : 1;
  // Starts just past the stream header's newline and steps over "FRAME\n" (6 bytes) plus one
  // frame, so this only works on frames written with no parameters.
  for (size_t frame = video.find('\n') + 1; frame < video.size(); frame += 6 + frameBytes) {
    // Starting at sampleBytes-1 visits only the high byte of each 16-bit sample; bit (bits-1)%8 of
    // that byte is the sample's top bit: bit 7 at 8 bits, bit 1 of the high byte (value bit 9) at
    // 10 bits, bit 7 of the high byte (bit 15) at 16 bits.
    for (size_t i = sampleBytes - 1; i < lumaBytes; i += sampleBytes) {
      flipped[frame + 6 + i] = char(uint8_t(flipped[frame + 6 + i]) ^ (1u << ((bits - 1) % 8)));
    }
  }
  return flipped;
}

// Every layout ffmpeg's Y4M muxer writes (9 bits aside) is read, told
// apart by --info, and written back with the same tags and bytes, from a
// file or a pipe, also through a filter of the host (MergeChroma, for the
// layouts with chroma). The library computes at every depth: Sign in the
// source's frame, and Clamp into a new frame that keeps the first clip's
// chroma and description.
TEST(RunnerY4M, EveryLayoutPassesThroughWithItsTags) {
  // Each layout has its header tags, the chroma name the size helpers take, its bit depth and the
  // pixel type --info must report.
  const struct {
    const char* tags;
    const char* chroma;
    int bits;
    const char* pixelType;
  } layouts[] = {
      {"C420jpeg XYSCSS=420JPEG", "420jpeg", 8, "YV12"},
      {"C422 XYSCSS=422 XCOLORRANGE=LIMITED", "422", 8, "YV16"},
      {"C444 XYSCSS=444 XCOLORRANGE=FULL", "444", 8, "YV24"},
      {"C411 XYSCSS=411", "411", 8, "YV411"},
      {"Cmono XCOLORRANGE=FULL", "mono", 8, "Y8"},
      {"C420p10 XYSCSS=420P10 XCOLORRANGE=LIMITED", "420p10", 10, "YUV420P10"},
      {"C422p12 XYSCSS=422P12", "422p12", 12, "YUV422P12"},
      {"C420p14 XYSCSS=420P14", "420p14", 14, "YUV420P14"},
      {"C444p16 XYSCSS=444P16", "444p16", 16, "YUV444P16"},
      {"Cmono10", "mono10", 10, "Y10"},
      {"Cmono12", "mono12", 12, "Y12"},
      {"Cmono16 XCOLORRANGE=FULL", "mono16", 16, "Y16"},
  };
  TemporaryFolder folder;
  const std::string path = folder.file("in.y4m");
  for (const auto& layout : layouts) {
    SCOPED_TRACE(layout.tags);
    // y4mFrameBytes gives one 160x16 frame's size for the layout; both generated frames have that
    // size.
    const size_t bytes = y4mFrameBytes(160, 16, layout.chroma);
    const std::string video =
        y4mStream(std::string("YUV4MPEG2 W160 H16 F25:1 It A8:9 ") + layout.tags,
                  {layoutFrame(bytes, layout.bits, 0), layoutFrame(bytes, layout.bits, 1)});
    writeFile(path, video);
    const ProgramResult info = runQuorvant({"--info", "-e", "Y4MSource(\"" + path + "\")"});
    // The pixel type and a count of 2 must sit on adjacent lines, so the layout is identified and
    // no frame is lost.
    EXPECT_NE(info.out.find(std::string("pixel type: ") + layout.pixelType + "\nframes: 2\n"),
              std::string::npos)
        << info.out << info.err;
    // The video is always fed on standard input, but only the "-" script reads it; the other two
    // read the file written just above.
    for (const std::string& script :
         {"Y4MSource(\"" + path + "\")", std::string("Y4MSource(\"-\")"),
          "s = Y4MSource(\"" + path + "\")\nMergeChroma(s, s)"}) {
      SCOPED_TRACE(script);
      // Mono layouts have no chroma to merge, so MergeChroma is skipped for any chroma name that
      // starts with "mono".
      if (script.find("MergeChroma") != std::string::npos &&
          std::string(layout.chroma).rfind("mono", 0) == 0) {
        continue;
      }
      const ProgramResult result = runQuorvant({"-e", script}, video);
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_TRUE(result.out == video);
    }
    const std::string flipped = withSignedLuma(
        video, bytes, y4mFrameBytes(160, 16, "mono") * y4mSampleBytes(layout.chroma), layout.bits);
    for (const std::string& script :
         {"Y4MSource(\"" + path + "\").Sign", std::string("Y4MSource(\"-\").Sign"),
          std::string("t = Y4MSource(\"-\").Sign\nClamp(t, t, t, 0, 0)")}) {
      SCOPED_TRACE(script);
      const ProgramResult result = runQuorvant({"-e", script}, video);
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_TRUE(result.out == flipped);
    }
  }
}

// TestPattern(width, height, frames, bits) is the 8-bit pattern with every
// sample shifted up to the depth, said so in the header.
TEST(RunnerOutput, TestPatternAtEveryDepth) {
  // The 8-bit pattern is the reference; each deeper pattern must equal it with every sample
  // shifted up.
  const Y4MVideo plain = parseY4M(runQuorvant({"-e", "TestPattern(160, 16, 2)"}).out);
  ASSERT_EQ(plain.frames.size(), 2u);
  for (const int bits : {10, 12, 14, 16}) {
    SCOPED_TRACE(bits);
    const std::string depth = std::to_string(bits);
    const ProgramResult result = runQuorvant({"-e", "TestPattern(160, 16, 2, " + depth + ")"});
    ASSERT_EQ(result.status, 0) << result.err;
    const Y4MVideo deep = parseY4M(result.out);
    EXPECT_EQ(deep.header, "YUV4MPEG2 W160 H16 F25:1 Ip A1:1 C420p" + depth + " XYSCSS=420P" +
                               depth + " XCOLORRANGE=LIMITED");
    ASSERT_EQ(deep.frames.size(), 2u);
    for (size_t n = 0; n < 2; ++n) {
      std::string widened;
      for (const char byte : plain.frames[n]) {
        // Each 8-bit byte becomes one sample shifted by bits-8, e.g. 200 at 10 bits is 200 << 2 =
        // 800, written by appendY4MSample in the stream's sample format.
        appendY4MSample(widened, bits, uint8_t(byte) << (bits - 8));
      }
      EXPECT_TRUE(deep.frames[n] == widened) << "frame " << n;
    }
    const ProgramResult info =
        runQuorvant({"--info", "-e", "TestPattern(160, 16, 2, " + depth + ")"});
    EXPECT_NE(info.out.find("pixel type: YUV420P" + depth + "\n"), std::string::npos);
  }
  // 9, 0 and 32 are refused from inside the script, so they exit with 1 and the message ends with
  // the value given.
  for (const char* bits : {"9", "0", "32"}) {
    const ProgramResult refused =
        runQuorvant({"-e", std::string("TestPattern(160, 16, 2, ") + bits + ")"});
    EXPECT_EQ(refused.status, 1);
    expectOneLineError(refused, std::string("TestPattern: the bit depth must be 8, 10, 12, 14 "
                                            "or 16 (got ") +
                                    bits + ")");
  }
}

TEST(RunnerMessages, ScriptFaultsNameFileLineAndColumn) {
  TemporaryFolder folder;
  const std::string script = folder.file("faulty.avs");
  writeFile(script,
            "a = TestPattern(160, 16, 1)\nb = TestPattern(160, 18, 1)\n# heights differ\n  "
            "Clamp(a, a, b, 0, 0)\n");
  const ProgramResult plugin = runQuorvant({script});
  EXPECT_EQ(plugin.status, 1);
  EXPECT_EQ(plugin.err, "quorvant: " + script + ":4:3: Clamp: heights do not match.\n");

  // Clips of different depths in one call: the library's own message.
  const ProgramResult depths = runQuorvant(
      {"-e", "a = TestPattern(160, 16, 1)\nSimpleAverage(a, TestPattern(160, 16, 1, 10))"});
  EXPECT_EQ(depths.status, 1);
  EXPECT_EQ(depths.err, "quorvant: command line:2:1: SimpleAverage: bit depths do not match.\n");

  // "Sign(x" is six characters, so the end of the script is reported at column 7.
  const ProgramResult syntax = runQuorvant({"-e", "x = 1\nSign(x"});
  EXPECT_EQ(syntax.status, 1);
  EXPECT_EQ(syntax.err, "quorvant: command line:2:7: expected ',' or ')', found end of script\n");

  // "x = 5" leaves a number, not a clip, as the script's value, and this is reported against
  // "command line" with no line or column.
  const ProgramResult noClip = runQuorvant({"-e", "x = 5"});
  EXPECT_EQ(noClip.status, 1);
  expectOneLineError(noClip, "command line: the script's value, last, is not a clip");

  // A missing script file ends the message with the system's error text.
  const ProgramResult missing = runQuorvant({folder.file("absent.avs")});
  EXPECT_EQ(missing.status, 1);
  expectOneLineError(missing, "cannot read the script " + folder.file("absent.avs") +
                                  ": No such file or directory");
  expectOneLineError(runQuorvant({folder.path()}), ": it is a directory");
}

TEST(RunnerPlugins, NamedDefaultAndScriptLoaded) {
  const ProgramResult named = runQuorvant(
      {"--plugin", QUORVANT_PLUGIN_PATH, "--info", "-e", "TestPattern(160, 16, 1).Sign"});
  EXPECT_EQ(named.status, 0) << named.err;

  const ProgramResult absent =
      runQuorvant({"--plugin", "/nonexistent/libquorvant.so", "-e", "TestPattern(160, 16, 1)"});
  EXPECT_EQ(absent.status, 1);
  expectOneLineError(absent, "cannot load plugin \"/nonexistent/libquorvant.so\"");

  const ProgramResult notAPlugin =
      runQuorvant({"--plugin", "libc.so.6", "-e", "TestPattern(160, 16, 1)"});
  EXPECT_EQ(notAPlugin.status, 1);
  expectOneLineError(notAPlugin,
                     "it has no avisynth_c_plugin_init2, avisynth_c_plugin_init or "
                     "AvisynthPluginInit2");

  // A second plugin loaded by the script, its functions beside the default's.
  const ProgramResult loaded = runQuorvant({"--info", "-e",
                                            "LoadPlugin(\"" QUORVANT_FAILING_PLUGIN_PATH
                                            "\")\nTestPattern(160, 16, 3).Sign.FailAt(7)"});
  EXPECT_EQ(loaded.status, 0) << loaded.err;
}

// A plugin of the C interface: its C entry is the one called
// (avisynth_c_plugin_init2 before avisynth_c_plugin_init and
// AvisynthPluginInit2), it finds the host's functions in the runner, and
// its filters run under their MT mode on several threads (Probe fails a
// frame otherwise), their new frames keeping the input's description.
TEST(RunnerPlugins, CPluginsRunUnderTheirMtMode) {
  // 24 plain frames are the reference; each MT mode under --threads 3 must give the same bytes
  // through Probe.
  const ProgramResult plain = runQuorvant({"-e", "TestPattern(160, 16, 24)"});
  for (const char* mode : {"0", "1", "2", "3"}) {
    SCOPED_TRACE(mode);
    const ProgramResult probed =
        runQuorvant({"--threads", "3", "-e",
                     "LoadPlugin(\"" QUORVANT_C_PLUGIN_PATH "\")\nTestPattern(160, 16, 24).Probe(" +
                         std::string(mode) + ")"});
    EXPECT_EQ(probed.status, 0) << probed.err;
    EXPECT_TRUE(probed.out == plain.out);
  }
  const ProgramResult wrong =
      runQuorvant({"-e", "LoadPlugin(\"" QUORVANT_C_PLUGIN_PATH "\")\nWrongEntry()"});
  EXPECT_EQ(wrong.status, 1);
  // A name registered by no loaded plugin is refused by name.
  expectOneLineError(wrong, "there is no function named \"WrongEntry\"");
}

TEST(RunnerOutputFile, FailedRunLeavesTargetAsItWas) {
  TemporaryFolder folder;
  const std::string target = folder.file("out.y4m");
  // FailAt(5) on a 10-frame clip fails partway through the output.
  const std::string failing =
      "LoadPlugin(\"" QUORVANT_FAILING_PLUGIN_PATH "\")\nTestPattern(160, 16, 10).FailAt(5)";

  // No target yet: none after a failure, nor any temporary.
  ProgramResult result = runQuorvant({"-o", target, "-e", failing});
  EXPECT_EQ(result.status, 1);
  // The message gives the frame, the filter's own text and a note that the target was not written.
  EXPECT_EQ(result.err, "quorvant: frame 5: FailAt: frame 5 fails on purpose. (" + target +
                            " was not written)\n");
  EXPECT_TRUE(folder.entries().empty());

  // An existing target keeps its bytes after a failure, also when the
  // script fails before any frame.
  writeFile(target, "old content");
  ::chmod(target.c_str(), 0640);
  result = runQuorvant({"-o", target, "-e", failing});
  EXPECT_EQ(result.status, 1);
  // Sign(1) fails while the script is evaluated, before any frame; the target must still keep its
  // old bytes.
  result = runQuorvant({"-o", target, "-e", "Sign(1)"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(readFile(target), "old content");
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"out.y4m"});

  // A run that succeeds replaces it, keeping its permissions.
  result = runQuorvant({"-o", target, "-e", "TestPattern(160, 16, 10)"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(parseY4M(readFile(target)).frames.size(), 10u);
  struct stat info {};
  ::stat(target.c_str(), &info);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  // Only out.y4m is left, so the new content was written elsewhere and then took the target's
  // name, leaving nothing behind.
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"out.y4m"});
}

// Ctrl-C (SIGINT) while frames are written: exit status 130, the target as
// it was, no temporary left.
TEST(RunnerOutputFile, InterruptedRunExitsWith130AndLeavesTheTarget) {
  TemporaryFolder folder;
  const std::string target = folder.file("out.y4m");
  writeFile(target, "old content");
  // A million frames keep the run going long enough to interrupt it mid-write.
  RunningProgram run({quorvantPath(), "-o", target, "-e", "TestPattern(128, 16, 1000000)"});
  // Wait for the temporary to appear: frames are being written.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Polls every millisecond, for at most 20 seconds, until a second entry (the temporary) shows
  // that writing has begun.
  while (folder.entries().size() < 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // SIGINT is only sent once writing is known to be under way, so the test covers an interrupt
  // mid-write, not one at startup.
  ASSERT_EQ(folder.entries().size(), 2u);
  run.signal(SIGINT);
  const ProgramResult result = run.finish();
  // No terminating signal and status 130 together mean the program handled SIGINT and exited by
  // itself.
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.status, 130);
  EXPECT_EQ(result.err, "quorvant: interrupted (" + target + " was not written)\n");
  EXPECT_EQ(readFile(target), "old content");
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"out.y4m"});
}

// -o through a symbolic link replaces the file it points to, atomically,
// and leaves the link a link; a link to nothing gets its file made.
TEST(RunnerOutputFile, WritesThroughSymbolicLinks) {
  TemporaryFolder folder;
  ::mkdir(folder.file("videos").c_str(), 0755);
  const std::string target = folder.file("videos/real.y4m");
  const std::string link = folder.file("link.y4m");
  writeFile(target, "old content");
  // The link's target is relative, so it resolves against the link's folder:
  // folder/videos/real.y4m.
  ASSERT_EQ(::symlink("videos/real.y4m", link.c_str()), 0);
  const std::string failing =
      "LoadPlugin(\"" QUORVANT_FAILING_PLUGIN_PATH "\")\nTestPattern(160, 16, 10).FailAt(5)";

  ProgramResult result = runQuorvant({"-o", link, "-e", failing});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(readFile(target), "old content");
  // After the failure the folder still holds just the link and the videos folder; no temporary is
  // left beside the link.
  EXPECT_EQ(folder.entries(), (std::vector<std::string>{"link.y4m", "videos"}));

  result = runQuorvant({"-o", link, "-e", "TestPattern(160, 16, 3)"});
  EXPECT_EQ(result.status, 0) << result.err;
  struct stat info {};
  ASSERT_EQ(::lstat(link.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(parseY4M(readFile(target)).frames.size(), 3u);
  // The videos folder holds only real.y4m, so the temporary was made beside the real file and
  // renamed over it.
  EXPECT_EQ(TemporaryFolder::entriesOf(folder.file("videos")),
            std::vector<std::string>{"real.y4m"});

  const std::string dangling = folder.file("dangling.y4m");
  // The link points to a file that does not exist yet; writing through it must create
  // videos/new.y4m.
  ASSERT_EQ(::symlink("videos/new.y4m", dangling.c_str()), 0);
  result = runQuorvant({"-o", dangling, "-e", "TestPattern(160, 16, 2)"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(parseY4M(readFile(folder.file("videos/new.y4m"))).frames.size(), 2u);
}

// A file without write permission is refused before anything is computed,
// and stays as it was (the superuser too respects a file with no write bit).
TEST(RunnerOutputFile, RefusesAFileThatMayNotBeWritten) {
  TemporaryFolder folder;
  const std::string target = folder.file("protected.y4m");
  writeFile(target, "keep me");
  ::chmod(target.c_str(), 0444);
  const ProgramResult result = runQuorvant({"-o", target, "-e", "TestPattern(160, 16, 3)"});
  EXPECT_EQ(result.status, 1);
  // Only the start of the message is given here, because the system's reason that follows it can
  // vary.
  expectOneLineError(result, "cannot write " + target + ": ");
  EXPECT_EQ(readFile(target), "keep me");
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"protected.y4m"});
}

// The new file keeps the old one's permissions, and its owner when the
// process may give it (as the superuser).
TEST(RunnerOutputFile, KeepsPermissionsAndOwner) {
  TemporaryFolder folder;
  const std::string target = folder.file("shared.y4m");
  writeFile(target, "old content");
  ::chmod(target.c_str(), 0664);
  const bool superuser = ::geteuid() == 0;
  // Changing a file's owner needs the superuser, so owner and group are set and checked only in
  // that case.
  if (superuser) {
    ASSERT_EQ(::chown(target.c_str(), 4321, 4322), 0);
  }
  const ProgramResult result = runQuorvant({"-o", target, "-e", "TestPattern(160, 16, 2)"});
  EXPECT_EQ(result.status, 0) << result.err;
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0664u);
  if (superuser) {
    EXPECT_EQ(info.st_uid, 4321u);
    EXPECT_EQ(info.st_gid, 4322u);
  }
}

// A reader that stops early (head, a player closed) ends the run quietly
// and successfully; any other failed write is an error.
TEST(RunnerOutputFile, ClosedPipeEndsTheRunQuietly) {
  // head takes 100 bytes and exits, closing the pipe while quorvant still has far more to write
  // (500 frames of 460800 bytes); PIPESTATUS[0] is quorvant's own exit status.
  const ProgramResult closed = runCommand(
      {"bash", "-c",
       "'" + quorvantPath() +
           "' -e 'TestPattern(640, 480, 500)' | head -c 100 > /dev/null; echo ${PIPESTATUS[0]}"});
  EXPECT_EQ(closed.out, "0\n");
  EXPECT_EQ(closed.err, "");

  // Every write to /dev/full fails with ENOSPC; unlike a closed pipe, this must exit with 1 and
  // the system's message.
  const ProgramResult full = runQuorvant({"-o", "/dev/full", "-e", "TestPattern(640, 480, 5)"});
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "quorvant: write error: No space left on device\n");
}

TEST(RunnerTerminal, ProgressOnlyOnATerminalAndNoVideoToIt) {
  TemporaryFolder folder;
  const std::string target = folder.file("out.y4m");
  // When run on a terminal, the progress line must reach "frame 40/40" and show a rate.
  const ProgramResult shown =
      runQuorvantInTerminal({"-o", target, "-e", "TestPattern(160, 16, 40)"});
  EXPECT_EQ(shown.status, 0);
  EXPECT_NE(shown.out.find("frame 40/40, "), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find(" frames/s"), std::string::npos) << shown.out;

  const ProgramResult quiet =
      runQuorvantInTerminal({"--quiet", "-o", target, "-e", "TestPattern(160, 16, 40)"});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.out, "");

  // Without -o the video would go to the terminal; this is refused as a usage error with status 2.
  const ProgramResult toTerminal = runQuorvantInTerminal({"-e", "TestPattern(160, 16, 40)"});
  EXPECT_EQ(toTerminal.status, 2);
  EXPECT_NE(toTerminal.out.find("standard output is a terminal"), std::string::npos);
}

// Names without a slash are looked for in the current folder first; paths
// in a script start from the script's folder, wherever the run starts.
TEST(RunnerPaths, PluginsAndVideoBesideTheScript) {
  TemporaryFolder folder;
  // A name with no slash must be found through the current folder, here the temporary folder the
  // link sits in.
  ASSERT_EQ(::symlink(QUORVANT_PLUGIN_PATH, folder.file("libquorvant.so").c_str()), 0);
  RunningProgram named({quorvantPath(), "--plugin", "libquorvant.so", "--info", "-e",
                        "TestPattern(160, 16, 1).Sign"},
                       folder.path());
  const ProgramResult fromHere = named.finish();
  EXPECT_EQ(fromHere.status, 0) << fromHere.err;

  ::mkdir(folder.file("scripts").c_str(), 0755);
  ASSERT_EQ(::symlink(QUORVANT_FAILING_PLUGIN_PATH, folder.file("scripts/libtest.so").c_str()), 0);
  const std::string clip = runQuorvant({"-e", "TestPattern(160, 16, 3)"}).out;
  writeFile(folder.file("scripts/clip.y4m"), clip);
  // The script is run from the parent folder, but LoadPlugin("libtest.so") and "clip.y4m" must
  // resolve in scripts/, the script's own folder.
  writeFile(folder.file("scripts/run.avs"),
            "LoadPlugin(\"libtest.so\")\nY4MSource(\"clip.y4m\").FailAt(99)\n");
  RunningProgram beside({quorvantPath(), "scripts/run.avs"}, folder.path());
  const ProgramResult fromScript = beside.finish();
  EXPECT_EQ(fromScript.status, 0) << fromScript.err;
  EXPECT_EQ(fromScript.out, clip);
}

TEST(RunnerScripts, ByteOrderMarkIsPassedOver) {
  TemporaryFolder folder;
  const std::string script = folder.file("saved.avs");
  // A byte order mark and CRLF line ends must give the same output as the plain one-line script.
  writeFile(script, "\xEF\xBB\xBFTestPattern(160, 16, 2)\r\nSign\r\n");
  const ProgramResult result = runQuorvant({script});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, runQuorvant({"-e", "TestPattern(160, 16, 2).Sign"}).out);
  writeFile(script, "\xEF\xBB\xBFSign(1)");
  // The error sits at 1:1, so the mark takes up no column.
  expectOneLineError(runQuorvant({script}),
                     script + ":1:1: invalid arguments to function \"Sign\"");
}

// A video given where the script goes is refused from its first bytes,
// without waiting for the rest.
TEST(RunnerScripts, VideoGivenAsTheScriptIsRefusedAtOnce) {
  TemporaryFolder folder;
  const std::string video = folder.file("clip.y4m");
  writeFile(video, runQuorvant({"-e", "TestPattern(160, 16, 2)"}).out);
  // A Y4M file given as the script is refused, and the message says how to read it with Y4MSource.
  const ProgramResult file = runQuorvant({video});
  EXPECT_EQ(file.status, 1);
  EXPECT_EQ(file.err, "quorvant: " + video +
                          ": a video, not a script (read it in one: -e 'Y4MSource(\"" + video +
                          "\")')\n");

  RunningProgram piped({quorvantPath(), "-"});
  // Standard input stays open after this write, so a refusal can only come from these first bytes,
  // not from reaching the end of the input.
  piped.write("YUV4MPEG2 W160 H16 F25:1\nFRAME\n");  // and the input stays open
  EXPECT_FALSE(piped.stillRunningAfter(20));
  const ProgramResult result = piped.finish();
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "quorvant: standard input: a video, not a script (read it in one: -e "
            "'Y4MSource(\"-\")')\n");
}

// A chain deeper than the fixed limit is refused where the script makes it,
// in one line, before any frame; a chain at the limit computes its frames.
TEST(RunnerScripts, ChainDepthHasAFixedLimit) {
  TemporaryFolder folder;
  const auto chain = [](int calls) {
    // calls lines of "a = a.Sign" follow the TestPattern line; line k+1 holds Sign number k, and a
    // final line returns a.
    std::string text = "a = TestPattern(128, 2, 3)\n";
    for (int i = 0; i < calls; ++i) text += "a = a.Sign\n";
    return text + "a\n";
  };
  const std::string deep = folder.file("deep.avs");
  writeFile(deep, chain(100000));
  const ProgramResult refused = runQuorvant({"--quiet", "-o", folder.file("out.y4m"), deep});
  // The run ends by exit, not by a signal, even with a hundred thousand nested calls.
  EXPECT_EQ(refused.signal, 0);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "quorvant: " + deep +
                             ":10001:7: chain of filters too deep (more than 10000 calls one on "
                             "another)\n");
  // Only the script is left in the folder, so no output file or temporary was made before the
  // refusal.
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"deep.avs"});

  // 9999 Signs over the pattern: an odd number of flips.
  writeFile(deep, chain(9999));
  const ProgramResult atLimit = runQuorvant({deep});
  EXPECT_EQ(atLimit.signal, 0);
  ASSERT_EQ(atLimit.status, 0) << atLimit.err;
  const Y4MVideo flipped = parseY4M(atLimit.out);
  const Y4MVideo pattern = parseY4M(runQuorvant({"-e", "TestPattern(128, 2, 3)"}).out);
  ASSERT_EQ(flipped.frames.size(), 3u);
  for (size_t n = 0; n < 3; ++n) EXPECT_EQ(flipped.luma(n), flipTopBits(pattern.luma(n)));
}

}  // namespace
}  // namespace quorvant::test
