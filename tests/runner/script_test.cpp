// The script language through the evaluator, with the built plugin loaded
// as a host loads it: each syntax form against its plain equivalent, the
// host's `last` rule, argument checking, and faults with their locations.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "embedded_host/environment.h"
#include "embedded_host/frame.h"
#include "embedded_host/source_clip.h"
#include "runner/host_functions.h"
#include "runner/script_evaluator.h"
#include "tests/host_support/host_test_support.h"

namespace quorvant::test {
namespace {

using script::kMaxChainDepth;
using script::LocatedError;
using script::runScript;
using Luma = std::vector<std::vector<uint8_t>>;

// The embedded host with the built plugin, loaded as the runner loads it
// (through its C entry), and the runner's own functions.
struct ScriptEnvironment : TestEnvironment {
  // Loads the built plugin before the runner's functions are added, choosing the entry with
  // PluginEntry::cInterfaceFirst; every test case builds its own environment, so variables,
  // functions and pool figures never carry over from one case to the next.
  ScriptEnvironment() {
    loadPlugin(QUORVANT_PLUGIN_PATH, embedded::PluginEntry::cInterfaceFirst);
    functions.addAll();
  }
  // Member initializers run before the constructor body, so this host is already bound to the
  // environment when the body calls addAll on it.
  runner::ScriptHost functions{*this, ""};
};

// Each call gives a separate environment on the heap, owned by the caller and freed when the
// pointer goes out of scope.
std::unique_ptr<ScriptEnvironment> newEnvironment() {
  return std::make_unique<ScriptEnvironment>();
}

// The Y planes of the first frames of the script's value.
Luma lumaOf(const std::string& text, int frames = 3) {
  // Declared before the clip, so the environment is destroyed after the clip and the frames taken
  // from it.
  const auto env = newEnvironment();
  Luma planes;
  const PClip clip = runScript(text, *env).AsClip();
  // A script whose value gives no clip fails the test and answers an empty list; callers that
  // compare sizes then see the mismatch rather than reading past the end.
  if (!clip) {
    ADD_FAILURE() << "no clip from:\n" << text;
    return planes;
  }
  // Reads frames 0 to frames - 1; with the default of 3 this covers every frame of a, the shortest
  // clip in the prelude.
  for (int n = 0; n < frames; ++n)
    planes.push_back(planeBytes(clip->GetFrame(n, env.get()), PLANAR_Y));
  return planes;
}

// Three clips 160 wide, at least the 128 that Sign requires: a has 3 frames, b has 5 and is
// flipped, and c averages the two, so every form below has clips to refer to.
const char* const kPrelude =
    "a = TestPattern(160, 16, 3)\n"
    "b = TestPattern(160, 16, 5).Sign()\n"
    "c = SimpleAverage(a, b)\n";

TEST(ScriptSyntax, EachFormEqualsItsPlainCall) {
  const struct {
    const char* form;
    const char* plain;
  } cases[] = {
      {"a.Sign()", "Sign(a)"},
      {"a.Sign", "Sign(a)"},
      {"a.Clamp(b, c, 6, 2)", "Clamp(a, b, c, 6, 2)"},
      {"a.Sign.Unsign().ShiftedMinimum(9, c)", "ShiftedMinimum(Unsign(Sign(a)), 9, c)"},
      {"(a).Sign", "Sign(a)"},
      {"SIGN(A)", "Sign(a)"},
      {"x = a.sign\nX", "Sign(a)"},
      // `last`: a clip from a bare expression, passed first when the
      // arguments as given do not match.
      {"a\nClamp(b, c, 6, 2)", "Clamp(a, b, c, 6, 2)"},
      {"b\nShiftedMinimum(5, c)", "ShiftedMinimum(b, 5, c)"},
      {"b\nUnsign", "Unsign(b)"},
      {"a\nSign(b)", "Sign(b)"},
      {"a\nx = b\nSign", "Sign(a)"},
      {"a\n5\nSign", "Sign(a)"},
      {"last = b\nSign", "Sign(b)"},
      // Integers: hexadecimal, negative, the extremes; 8-bit amounts.
      {"Clamp(a, b, c, $10, $ff)", "Clamp(a, b, c, 16, 255)"},
      {"Clamp(a, b, c, -1, -200)", "Clamp(a, b, c, 255, 56)"},
      {"ShiftedMinimum(a, $FFFFFF05, c)", "ShiftedMinimum(a, 5, c)"},
      {"ShiftedMinimum(a, -2147483648, c)", "ShiftedMinimum(a, 0, c)"},
      {"ShiftedMinimum(a, 2147483647, c)", "ShiftedMinimum(a, 255, c)"},
      {"ShiftedMinimum(a, -(-5), c)", "ShiftedMinimum(a, 5, c)"},
      // Comments, blank lines, tabs and CRLF line ends.
      {"# a comment\n\n\tx = a.Sign()   # another\r\nx\r\n", "Sign(a)"},
  };
  // Form and plain call run in separate environments after the same prelude, so neither can see a
  // variable the other set; the test passes only when their Y planes match frame by frame.
  for (const auto& test : cases) {
    SCOPED_TRACE(test.form);
    const Luma form = lumaOf(std::string(kPrelude) + test.form);
    const Luma plain = lumaOf(std::string(kPrelude) + test.plain);
    // Guards the loop below: with unequal sizes the indexing would read past the shorter list.
    ASSERT_EQ(form.size(), plain.size());
    for (size_t n = 0; n < form.size(); ++n) EXPECT_EQ(form[n], plain[n]) << "frame " << n;
  }
}

// Answers how many arguments it was given.
AVSValue AVS_CDECL CountArguments(AVSValue args, void*, IScriptEnvironment*) {
  // Counts the arguments as they arrive, so a `last` clip added before them is counted too.
  return AVSValue(args.ArraySize());
}

// "c*" already matches an empty call, so CountClips() stays at 0, whereas "c+i" rejects (5) alone,
// so `last` goes first and the count is 2; a.CountClips gets a from the method call and counts 1.
TEST(ScriptSyntax, LastGoesFirstOnlyWhenTheArgumentsAloneDoNotMatch) {
  const struct {
    const char* call;
    int count;
  } cases[] = {{"CountClips()", 0},
               {"CountClips(a, a)", 2},
               {"CountClipsThenInt(5)", 2},
               {"CountClipsThenInt(a, 5)", 2},
               {"a.CountClips", 1}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.call);
    const auto env = newEnvironment();
    // Both names are bound to the same counting function and differ only in their signatures.
    env->AddFunction("CountClips", "c*", CountArguments, nullptr);
    env->AddFunction("CountClipsThenInt", "c+i", CountArguments, nullptr);
    // The bare `a` line makes a the `last` clip before x is assigned; the count is then read back
    // through GetVar.
    runScript(std::string("a = TestPattern(160, 16, 1)\na\nx = ") + test.call, *env);
    EXPECT_EQ(env->GetVar("x").AsInt(), test.count);
  }
}

TEST(ScriptSyntax, ScriptValueIsTheFilteredPicture) {
  const Luma source = lumaOf("TestPattern(160, 16, 3)");
  const Luma signedLuma = lumaOf("TestPattern(160, 16, 3)\nSign");
  ASSERT_EQ(source.size(), 3u);
  // Consecutive frames must differ; otherwise a filter that ignored the frame number could still
  // pass.
  EXPECT_NE(source[0], source[1]) << "the pattern moves";
  for (size_t n = 0; n < source.size(); ++n) {
    ASSERT_EQ(signedLuma[n].size(), source[n].size());
    for (size_t i = 0; i < source[n].size(); ++i) {
      // Sign flips the top bit of every luma byte; for example 0x10 becomes 0x90 and 0xC3 becomes
      // 0x43.
      ASSERT_EQ(signedLuma[n][i], uint8_t(source[n][i] ^ 0x80)) << "frame " << n << " byte " << i;
    }
  }
}

TEST(ScriptSyntax, NoClipLeavesLastUndefined) {
  const auto env = newEnvironment();
  EXPECT_FALSE(runScript("", *env).Defined());
  // The only clip is assigned to a variable, never left as a bare expression, and the last value
  // is the integer 7, so the script has no clip value.
  EXPECT_FALSE(runScript("x = TestPattern(160, 16, 1)\n7", *env).Defined());
}

TEST(ScriptFaults, MessageAndLocation) {
  const std::string pair = "a = TestPattern(160, 16, 1)\nb = TestPattern(160, 18, 1)\n";
  std::string longChain = "x = 1";
  // "x = 1" takes columns 1 to 5 and each ".Sign" five more, so the expected column 1007 falls on
  // the S of the 201st ".Sign".
  for (int i = 0; i < 300; ++i) longChain += ".Sign";
  // One filter on another, a statement at a time: the source and 9999
  // calls make the deepest chain allowed.
  std::string deepChain = "a = TestPattern(128, 2, 1)\n";
  for (int i = 1; i <= kMaxChainDepth; ++i) deepChain += "a = a.Sign\n";
  const struct {
    std::string text;
    std::string message;  // exactly, or the start of it when it ends in "..."
    int line, column;
  } cases[] = {
      // The plugin's messages, unchanged, at the call that raised them.
      {"Sign(TestPattern(126, 16, 1))", "Sign requires frame width at least 128.", 1, 1},
      {"Unsign(TestPattern(126, 16, 1))", "Sign requires frame width at least 128.", 1, 1},
      {pair + "  Clamp(a, a, b, 0, 0)", "Clamp: heights do not match.", 3, 3},
      {pair + "a.SubtractAndSign(b)", "SubtractAndSign: heights do not match.", 3, 3},
      {"Clamp(TestPattern(160, 16, 1, 16), TestPattern(160, 16, 1), TestPattern(160, 16, 1), 0, "
       "0)",
       "Clamp: bit depths do not match.", 1, 1},
      // Argument checking, before the creator runs.
      {"Foo(1)", "there is no function named \"Foo\"", 1, 1},
      {"x = y", "there is no variable or function named \"y\"", 1, 5},
      {"Sign(\"text\")", "invalid arguments to function \"Sign\": it takes (clip), given (string)",
       1, 1},
      {"Sign", "invalid arguments to function \"Sign\": it takes (clip), given ()", 1, 1},
      {pair + "Clamp(a, b, 6, 2)",
       "invalid arguments to function \"Clamp\": it takes (clip, clip, clip, int, int), given "
       "(clip, clip, int, int)",
       3, 1},
      // A method call has its first argument already: `last` is not added.
      {pair + "a\na.Clamp(a, 6, 2)", "invalid arguments to function \"Clamp\"...", 4, 3},
      {"x = -TestPattern(160, 16, 1)", "'-' needs an integer, not a clip", 1, 5},
      // The runner's own functions.
      {"TestPattern(161, 16, 1)", "TestPattern: the size must be even...", 1, 1},
      {"TestPattern(160, 16, 0)", "TestPattern: the frame count must be at least 1 (got 0)", 1, 1},
      {pair + "MergeChroma(a, b)", "MergeChroma: heights do not match.", 3, 1},
      {"MergeChroma(TestPattern(160, 16, 1), TestPattern(162, 16, 1))",
       "MergeChroma: widths do not match.", 1, 1},
      {deepChain, "chain of filters too deep (more than 10000 calls one on another)",
       kMaxChainDepth + 1, 7},
      {"Y4MSource(\"/nonexistent/in.y4m\")",
       "Y4MSource: /nonexistent/in.y4m: cannot open: No such file or directory", 1, 1},
      {"LoadPlugin(\"/nonexistent/plugin.so\")", "cannot load plugin \"/nonexistent/plugin.so\"...",
       1, 1},
      // Syntax, found before anything runs.
      {"TestPattern(160, 16, 1)\nSign(", "expected an expression, found end of script", 2, 6},
      {"x = \"abc", "unterminated string", 1, 5},
      {"x = 5 @", "unexpected '@'", 1, 7},
      {"\xEF\xBB\xBFx = 5 @", "unexpected '@'", 1, 7},  // columns start after a byte-order mark
      {"x = 5\n\xEF\xBB\xBF", "unexpected byte 0xEF", 2, 1},
      {"x = 2147483648", "integer out of range", 1, 5},
      {"x = $123456789", "integer out of range", 1, 5},
      {"x = $", "expected hexadecimal digits after '$'", 1, 5},
      {"x = 12ab", "unexpected 'a' in a number", 1, 7},
      {"Sign(a b)", "expected ',' or ')', found name \"b\"", 1, 8},
      {"a.5", "expected a function name after '.', found number 5", 1, 3},
      {"x = 1\n\n   y = 2 3", "expected end of line, found number 3", 3, 10},
      {"x = " + std::string(300, '(') + "1" + std::string(300, ')'),
       "expression nested too deeply...", 1, 206},
      {longChain, "expression nested too deeply...", 1, 1007},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.text);
    const auto env = newEnvironment();
    try {
      runScript(test.text, *env);
      // Reached only when the script runs without throwing; an exception of any other type escapes
      // and gtest reports it as a failure.
      ADD_FAILURE() << "no fault";
    } catch (const LocatedError& error) {
      const std::string message = error.what();
      // A message ending in "..." is compared as a prefix: "expression nested too deeply..."
      // checks only its first 28 characters. The position check keeps a "..." that appears
      // elsewhere in the message from being taken for the marker.
      const size_t dots = test.message.rfind("...");
      if (dots != std::string::npos && dots + 3 == test.message.size()) {
        EXPECT_EQ(message.substr(0, dots), test.message.substr(0, dots)) << message;
      } else {
        EXPECT_EQ(message, test.message);
      }
      // Line and column are 1-based, as the cases show: a fault in the first character of the
      // script is at 1, 1.
      EXPECT_EQ(error.where.line, test.line);
      EXPECT_EQ(error.where.column, test.column);
    }
  }
}

// Layouts MergeChroma takes: a pixel type and the size of its chroma
// planes at 160 x 16, in samples and bytes per sample.
struct Layout {
  // A pixel-type constant as the environment uses it; the table below stores it as an int.
  int pixelType;
  // Chroma plane size in samples for a 160 x 16 frame, and bytes per sample (2 for the deeper
  // layouts).
  int chromaWidth, chromaHeight, sampleBytes;
};
// Chroma is half the width and half the height of 160 x 16.
constexpr Layout kYV12{VideoInfo::CS_YV12, 80, 8, 1};
constexpr Layout kLayouts[] = {kYV12,
                               {int(0xA0000308u), 80, 16, 1},    // YV16
                               {int(0xA000030Bu), 160, 16, 1},   // YV24
                               {int(0xA0000309u), 40, 16, 1},    // YV411
                               {int(0xA0050008u), 80, 8, 2},     // YUV420P10
                               {int(0xA0060308u), 80, 16, 2},    // YUV422P12
                               {int(0xA001030Bu), 160, 16, 2}};  // YUV444P16

// A clip of one byte value per plane.
PClip planesClip(embedded::Environment& env, uint8_t y, uint8_t u, uint8_t v,
                 embedded::FrameSharing policy, const Layout& layout = kYV12) {
  PlanarImage image;
  image.width = 160;
  image.height = 16;
  // Byte counts, not sample counts; for example the 10-bit 4:2:0 entry gives 80 * 8 * 2 = 1280
  // chroma bytes and 160 * 16 * 2 = 5120 luma bytes.
  const size_t chroma = size_t(layout.chromaWidth * layout.chromaHeight * layout.sampleBytes);
  // Every byte is set to the value, so with two-byte samples both bytes of each sample are equal,
  // and the planes are compared byte by byte.
  image.y.assign(size_t(160 * 16 * layout.sampleBytes), y);
  image.u.assign(chroma, u);
  image.v.assign(chroma, v);
  // The policy decides whether the frames this clip hands out may be written into or are shared.
  return memoryClip(env, embedded::videoInfo(160, 16, 2, layout.pixelType), {image}, policy);
}

// MergeChroma gives the first clip's Y plane and the second's U and V in
// every layout, whichever of its frames it may write into, and leaves
// shared frames alone.
TEST(ScriptFunctions, MergeChromaTakesLumaFromOneAndChromaFromTheOther) {
  using embedded::FrameSharing;
  // 7 layouts times 2 luma policies times 2 chroma policies gives 28 runs, each in a new
  // environment.
  for (const Layout& layout : kLayouts) {
    for (const FrameSharing lumaPolicy : {FrameSharing::writable, FrameSharing::shared}) {
      for (const FrameSharing chromaPolicy : {FrameSharing::writable, FrameSharing::shared}) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << layout.pixelType << std::dec << ", "
                     << (lumaPolicy == FrameSharing::writable ? "writable" : "shared") << " luma, "
                     << (chromaPolicy == FrameSharing::writable ? "writable" : "shared")
                     << " chroma");
        const auto env = newEnvironment();
        // Planes are given distinct values (10/20/30 and 40/50/60), so each output plane shows
        // which clip it came from.
        env->SetVar("luma", planesClip(*env, 10, 20, 30, lumaPolicy, layout));
        env->SetVar("chroma", planesClip(*env, 40, 50, 60, chromaPolicy, layout));
        const PClip merged = runScript("MergeChroma(luma, chroma)", *env).AsClip();
        ASSERT_TRUE(merged);
        const PVideoFrame frame = merged->GetFrame(1, env.get());
        const size_t lumaBytes = size_t(160 * 16 * layout.sampleBytes);
        const size_t chromaBytes =
            size_t(layout.chromaWidth * layout.chromaHeight * layout.sampleBytes);
        EXPECT_EQ(planeBytes(frame, PLANAR_Y), std::vector<uint8_t>(lumaBytes, 10));
        EXPECT_EQ(planeBytes(frame, PLANAR_U), std::vector<uint8_t>(chromaBytes, 50));
        EXPECT_EQ(planeBytes(frame, PLANAR_V), std::vector<uint8_t>(chromaBytes, 60));
        // Frames that sources keep are as they were.
        const PVideoFrame luma = env->GetVar("luma").AsClip()->GetFrame(1, env.get());
        const PVideoFrame chroma = env->GetVar("chroma").AsClip()->GetFrame(1, env.get());
        EXPECT_EQ(planeBytes(luma, PLANAR_U), std::vector<uint8_t>(chromaBytes, 20));
        EXPECT_EQ(planeBytes(chroma, PLANAR_Y), std::vector<uint8_t>(lumaBytes, 40));
      }
    }
  }
  // Each pair is refused by its format alone; the script is run but no frame is ever asked for, so
  // the clips below carry no images.
  const struct {
    int luma, chroma;
    const char* message;
  } refused[] = {
      {int(0xE0000000u), VideoInfo::CS_YV12, "MergeChroma requires planar YUV."},  // Y8
      {VideoInfo::CS_YV12, VideoInfo::CS_YUY2, "MergeChroma requires planar YUV."},
      {VideoInfo::CS_YV12, int(0xA0050008u), "MergeChroma: bit depths do not match."},
      {int(0xA001030Bu), int(0xA000030Bu), "MergeChroma: bit depths do not match."},
      {VideoInfo::CS_YV12, int(0xA0000308u), "MergeChroma: chroma subsamplings do not match."},
  };
  for (const auto& test : refused) {
    SCOPED_TRACE(test.message);
    const auto env = newEnvironment();
    env->SetVar("a", memoryClip(*env, embedded::videoInfo(160, 16, 1, test.luma), {},
                                FrameSharing::writable));
    env->SetVar("b", memoryClip(*env, embedded::videoInfo(160, 16, 1, test.chroma), {},
                                FrameSharing::writable));
    try {
      runScript("MergeChroma(a, b)", *env);
      ADD_FAILURE() << "no fault";
    } catch (const LocatedError& error) {
      // Only the message is checked here, not its location.
      EXPECT_STREQ(error.what(), test.message);
    }
  }
}

// The merged frame has the luma clip's properties (its description).
TEST(ScriptFunctions, MergeChromaKeepsTheLumaClipsProperties) {
  const auto env = newEnvironment();
  // The frames of this memory clip are expected to carry no properties, unlike those of
  // TestPattern.
  env->SetVar("plain", planesClip(*env, 1, 2, 3, embedded::FrameSharing::shared));
  const PClip pattern = runScript("TestPattern(160, 16, 2)", *env).AsClip();
  env->SetVar("pattern", pattern);
  const auto expected = embedded::frameOf(pattern->GetFrame(0, env.get())).properties();
  ASSERT_TRUE(expected);
  const PClip first = runScript("MergeChroma(pattern, plain)", *env).AsClip();
  const PClip second = runScript("MergeChroma(plain, pattern)", *env).AsClip();
  // The luma clip is pattern, so its frame 0 should carry exactly pattern's properties.
  const auto kept = embedded::frameOf(first->GetFrame(0, env.get())).properties();
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, *expected);
  // With the plain clip as luma the result has no properties, even though the chroma clip
  // (pattern) has them.
  EXPECT_FALSE(embedded::frameOf(second->GetFrame(0, env.get())).properties());
}

// Thousands of frames through every function: the frame pool reaches its
// size within the first frames and keeps it.
TEST(ScriptRuns, LongRunKeepsThePoolSteady) {
  const auto env = newEnvironment();
  {
    // Every filter appears in a single chain over 3000 frames; the source is used several times,
    // so its frames are shared among those uses.
    const PClip clip = runScript(
                           "src = TestPattern(128, 8, 3000)\n"
                           "flipped = src.Sign()\n"
                           "blend = SimpleAverage(flipped.Unsign, flipped)\n"
                           "lifted = ShiftedMinimum(src, 40, blend)\n"
                           "SubtractAndSign(src, blend).Clamp(lifted, src, 24, 24)\n",
                           *env)
                           .AsClip();
    ASSERT_TRUE(clip);
    embedded::FramePoolStats early;
    for (int n = 0; n < 3000; ++n) {
      // The returned frame is discarded at once, so none is held between requests; that is what
      // lets framesInUse reach 0 at the end.
      clip->GetFrame(n, env.get());
      // The snapshot is taken after the 100th frame, by which point the pool is expected to have
      // reached its final size.
      if (n == 99) early = env->poolStats();
    }
    const embedded::FramePoolStats late = env->poolStats();
    // Equal counts between frame 99 and frame 2999 mean the pool stopped growing; the bound of 8
    // keeps it small in absolute terms.
    EXPECT_EQ(late.frames, early.frames);
    EXPECT_EQ(late.buffers, early.buffers);
    EXPECT_LE(late.frames, 8u);
    EXPECT_EQ(late.framesInUse, 0u);
  }
}

}  // namespace
}  // namespace quorvant::test
