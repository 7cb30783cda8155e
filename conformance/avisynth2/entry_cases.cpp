/*
 * Runs every conformance case against a plugin's entry. Each case builds its own TestEnvironment,
 * calls the entry so it registers its functions, and makes PatternClip sources that record fetches
 * and destructions in a ClipLog. It then calls a registered function by name as a script would,
 * fetches a frame, and compares bytes, host calls or reference counts with what the FunctionFacts
 * predict. Clip and frame handles live in an inner block, so all of them are dropped before
 * checkHostIsClean counts the frames still held and the clips destroyed. runConformanceCases is
 * the only entry point and fixes the order of the case groups; each case is bracketed by beginCase
 * and endCase on the shared Report.
 */
#include "conformance/avisynth2/entry_cases.h"

#include <stdint.h>

#include "base/c_runtime.h"
#include "conformance/avisynth2/pattern_clip.h"
#include "conformance/avisynth2/test_environment.h"
#include "conformance/byte_buffer.h"
#include "conformance/case_checks.h"
#include "conformance/case_list.h"
#include "conformance/facts.h"

namespace quorvant::test {
namespace {

// Each case runs in a stack frame of its own: the freestanding Windows build
// has no stack probe helper (__chkstk), so no frame may grow past a page,
// as one would with every case inlined into runConformanceCases.
#define QUORVANT_CASE __attribute__((noinline))

// The frame every output, worked-value and expression case asks for. The expectations are built
// from the same number through lumaByte and chromaByte, so changing it moves both sides together.
constexpr int kFrameNumber = 5;
// The geometry for every case that does not loop over kGeometries.
const Geometry kEveryDayGeometry = {130, 3, 144};

// Gives the text for the case name. The final empty string is reached only for a value outside the
// three enumerators.
const char* sharingName(FrameSharing sharing) {
  switch (sharing) {
    case FrameSharing::writable:
      return "source frame writable";
    case FrameSharing::shared:
      return "source frame shared";
    case FrameSharing::twice:
      return "one frame for every fetch";
  }
  return "";
}

// A new frame, not the first clip's own: always for the functions that never
// write in place, and for the others whenever the first clip's frame is held
// elsewhere too.
bool writesNewFrame(const FunctionFacts& f, FrameSharing sharing) {
  // Example: writesInPlace with writable gives false, so the frame is written in place.
  // writesInPlace with shared or twice gives true. A function without writesInPlace gives true
  // whatever the sharing. The same answer sets both the expected NewVideoFrame count and the
  // host-call count in hostFailureCase.
  return !f.writesInPlace || sharing != FrameSharing::writable;
}

// YV12 unless a case asks otherwise; only the pixel-type and check cases pass another type.
VideoInfo clipInfo(int width, int height, int pixelType = kYv12) {
  return clipDescription<VideoInfo>(width, height, pixelType);
}

// The arguments of a call in the order of the function's parameter string:
// the clips and the integers each in argument order. Answers their count.
int buildArguments(const FunctionFacts& f, const PClip* clips, const Integers& integers,
                   AVSValue* args) {
  // Separate cursors over the clips and the integers, so each kind is consumed in its own argument
  // order.
  int clip = 0;
  int integer = 0;
  int count = 0;
  // Any letter other than 'c' takes the next integer. Example: "cci" yields clip 0, clip 1,
  // integer 0 and answers 3. There is no bounds check, so `clips`, `integers` and `args` must each
  // have room for every letter of the string.
  for (const char* letter = f.parameters; *letter; ++letter) {
    if (*letter == 'c') {
      args[count++] = AVSValue(clips[clip++]);
    } else {
      args[count++] = AVSValue(integers.values[integer++]);
    }
  }
  return count;
}

// Calls the function as a script does, with the clips and the integers in
// argument order, and answers its clip value as a handle; the argument
// values are gone again when it returns. A script error passes through.
PClip callFunction(TestEnvironment& env, const FunctionFacts& f, const PClip* clips,
                   const Integers& integers) {
  // The AVSValues live only in this frame. Once the call returns, any reference they took on the
  // clips is dropped, leaving the returned PClip as the caller's only hold on the filter.
  AVSValue args[kMaxArguments];
  const int count = buildArguments(f, clips, integers, args);
  return env.call(f.name, args, count).AsClip();
}

// Fills every byte of each row up to the pitch, padding included. This lets expected planes be
// compared whole, pitch by pitch, with the frame.
void fillLumaPlane(const PatternClip& clip, int n, const Geometry& g, uint8_t* plane) {
  for (int y = 0; y < g.height; ++y) {
    for (int x = 0; x < g.pitch; ++x) plane[y * g.pitch + x] = clip.lumaByte(n, x, y);
  }
}

// Writes over `expected` (the output frame's bytes before the call) the bytes
// that the function writes, by its formula: every row but the last over the
// aligned width, and the last row over the aligned width too, except for
// the functions that may write in place, whose last row ends at the row
// width (whatever frame they write).
void expectLuma(const FunctionFacts& f, const Geometry& g, const Integers& integers,
                PatternClip* const* sources, uint8_t* expected) {
  // Room for kMaxClips planes; only the first clipCount are filled.
  const int planeSize = g.pitch * g.height;
  Bytes inputs(size_t(planeSize) * kMaxClips);
  for (int i = 0; i < f.clipCount; ++i) {
    fillLumaPlane(*sources[i], kFrameNumber, g, inputs.data() + i * planeSize);
  }
  // Rows are written up to this width, taken from the row width and pitch, rather than only up to
  // g.width. Bytes past it keep whatever `expected` already held.
  const int aligned = alignedWidth(g.width, g.pitch);
  for (int y = 0; y < g.height; ++y) {
    // Example with 3 rows: rows 0 and 1 always use `aligned`. Row 2 uses g.width only for
    // functions that may write in place, so a fresh frame's bytes past the width stay unchanged
    // there.
    const int width = (!f.writesInPlace || y < g.height - 1) ? aligned : g.width;
    for (int x = 0; x < width; ++x) {
      // Inputs of absent clips stay 0, so the formula always receives three values.
      uint8_t in[kMaxClips] = {0, 0, 0};
      for (int i = 0; i < f.clipCount; ++i) in[i] = inputs.data()[i * planeSize + y * g.pitch + x];
      expected[y * g.pitch + x] = f.formula(in, integers.values);
    }
  }
}

// A script error where none was expected fails the case, saying which.
void unexpectedError(Report& report, const ScriptError& error) {
  // check(false, …) always records a failure; the message carries the script's own text.
  report.check(false, Text() << "script error \"" << error.message << "\"");
}

// Checks that a host that is done with everything holds nothing any more.
void checkHostIsClean(Report& report, const TestEnvironment& env, const ClipLog& log,
                      int clipsMade) {
  // Meaningful only after every PClip and PVideoFrame of the case has gone out of scope, which is
  // why each case closes its inner block before calling this.
  report.check(env.framesHeld() == 0,
               Text() << env.framesHeld() << " frame(s) still held after every handle was dropped");
  report.check(env.guardsIntact(), "a byte outside some frame's planes was written");
  // clipsMade counts constructed PatternClips, not clip arguments. In the one-clip output cases a
  // single source stands for every argument.
  report.check(log.destroyedCount == clipsMade, Text() << log.destroyedCount << " of " << clipsMade
                                                       << " clips destroyed at the end");
  report.check(
      env.unexpectedCalls() == 0,
      Text() << env.unexpectedCalls() << " call(s) to host functions the plugin never needs");
}

// --- registration ---

QUORVANT_CASE void registrationCase(PluginEntry entry, Report& report) {
  report.beginCase(Text() << "entry registers every function and answers the description");
  // A fresh environment, so the counts checked below cover only this entry call.
  TestEnvironment env(kAllCpuFlags);
  // The entry's return value is the plugin description; a null return is reported as "(null)"
  // rather than passed to strcmp.
  const char* description = entry(&env);
  report.check(description && strcmp(description, kDescription) == 0,
               Text() << "description \"" << (description ? description : "(null)") << "\"");
  report.check(env.functionCount() == kFunctionCount,
               Text() << env.functionCount() << " functions registered");
  // -1 means not registered; the creator comparison below runs only when both names were found.
  int sign = -1;
  int unsign = -1;
  // Bounded by both counts, so a plugin that registers too few or too many functions is still
  // compared index by index without reading past either list.
  for (int i = 0; i < kFunctionCount && i < env.functionCount(); ++i) {
    const RegisteredFunction& r = env.function(i);
    report.check(strcmp(r.name, kFunctions[i].name) == 0, Text() << "registration " << i << " is "
                                                                 << r.name << ", expected "
                                                                 << kFunctions[i].name);
    report.check(strcmp(r.params, kFunctions[i].parameters) == 0,
                 Text() << r.name << " has parameter string \"" << r.params << "\"");
    report.check(r.userData == nullptr, Text() << r.name << " has user data");
    if (strcmp(r.name, "Sign") == 0) sign = i;
    if (strcmp(r.name, "Unsign") == 0) unsign = i;
  }
  if (sign >= 0 && unsign >= 0) {
    report.check(env.function(sign).apply == env.function(unsign).apply,
                 "Sign and Unsign are served by different creators");
  }
  // Registration may call only AddFunction; a new frame or any other host call fails the case.
  report.check(env.newVideoFrameCalls() == 0 && env.unexpectedCalls() == 0,
               "the entry called the host for more than AddFunction");
  report.endCase();
}

// --- output bytes and frames ---

struct OutputCase {
  const FunctionFacts* function;
  Geometry geometry;
  FrameSharing sharing;
  // Supplies both the environment's CPU flags and the name shown in the case.
  HostFlags host;
  Integers integers;
  bool oneClip;          // the first clip for every clip argument
  bool otherPixelTypes;  // first clip I420, the others YUY2 and RGB32 of its size
};

// Compares the output frame's luma and chroma bytes, the number of new frames, the frame's
// identity and its geometry with what the facts predict. For shared sources it also checks that
// the sources' frames were left unchanged.
QUORVANT_CASE void outputCase(PluginEntry entry, Report& report, const OutputCase& c) {
  const FunctionFacts& f = *c.function;
  const Geometry& g = c.geometry;
  report.beginCase(Text() << f.name << " " << g.width << "x" << g.height << " pitch " << g.pitch
                          << ", " << sharingName(c.sharing) << ", " << c.host.name
                          << integersText(f, c.integers).c_str()
                          << (c.oneClip ? ", one clip for every argument" : "")
                          << (c.otherPixelTypes ? ", I420 with YUY2 and RGB32" : ""));
  // A new environment per case keeps the NewVideoFrame and frames-held counts local to it.
  TestEnvironment env(c.host.flags);
  entry(&env);
  // New frames get the sources' pitch, so the offsets in the expected buffers match the output
  // frame and the geometry check at the end holds.
  env.setNewFramePitch(g.pitch);
  ClipLog log;
  int clipsMade = 0;
  {
    // Indexed by clip position: clip 0 is I420, clip 1 YUY2 and clip 2 RGB32.
    const int otherTypes[kMaxClips] = {kI420, kYuy2, kBgr32};
    PatternClip* sources[kMaxClips] = {nullptr, nullptr, nullptr};
    PClip clips[kMaxClips];
    for (int i = 0; i < f.clipCount; ++i) {
      // The later arguments reuse the first PatternClip; clipsMade is not incremented, so the
      // destroyed count at the end still matches.
      if (c.oneClip && i > 0) {
        sources[i] = sources[0];
      } else {
        const VideoInfo vi = clipInfo(g.width, g.height, c.otherPixelTypes ? otherTypes[i] : kYv12);
        // Owned through the reference count of clips[i]; sources[i] stays a raw pointer that
        // remains valid while clips[i] holds it.
        sources[i] =
            new PatternClip(env, vi, g.pitch, i + 1, lumaPatternFor(g, i), c.sharing, &log);
        ++clipsMade;
      }
      clips[i] = sources[i];
    }
    try {
      const PClip filter = callFunction(env, f, clips, c.integers);
      // check answers its condition, so nothing below touches a null filter.
      if (report.check(!!filter, "the creator returned no clip")) {
        // Counted around GetFrame alone, so any frame a creator might allocate is not mixed in.
        const int framesBefore = env.newVideoFrameCalls();
        const PVideoFrame out = filter->GetFrame(kFrameNumber, &env);
        const bool expectNewFrame = writesNewFrame(f, c.sharing);
        report.check(env.newVideoFrameCalls() - framesBefore == (expectNewFrame ? 1 : 0),
                     Text() << env.newVideoFrameCalls() - framesBefore
                            << " NewVideoFrame call(s) for one GetFrame");
        bool fromASource = false;
        // The output is compared against every source's handed-out frames, since a filter could
        // return any of them.
        for (int i = 0; i < f.clipCount; ++i)
          fromASource |= sources[i]->handedOut(out.operator->());
        if (expectNewFrame) {
          report.check(!fromASource, "the output is a source's frame, not a new frame");
        } else {
          report.check(sources[0]->handedOut(out.operator->()),
                       "a writable frame of the first clip was not written in place");
        }
        // The frame handed back must have this handle as its only holder.
        report.check(out->IsWritable(), "the output frame is held elsewhere too");

        const PlaneGeometry planes = planeGeometry(FrameLayout{g.width, g.height, g.pitch});
        Bytes luma(size_t(planes.lumaSize));
        // U and V together; the chroma is compared as one run from the U plane's pointer.
        Bytes chroma(size_t(2 * planes.chromaSize));
        // For a new frame the expectation starts from the bytes the environment puts in fresh
        // frames, indexed across luma then chroma. Bytes the function leaves alone, chroma
        // included, must still hold them.
        if (expectNewFrame) {
          for (int i = 0; i < planes.lumaSize; ++i) {
            luma.data()[i] = TestEnvironment::newFrameByte(i);
          }
          for (int i = 0; i < 2 * planes.chromaSize; ++i) {
            chroma.data()[i] = TestEnvironment::newFrameByte(planes.lumaSize + i);
          }
        } else {
          // When written in place, the expectation starts from the first clip's own frame bytes
          // instead.
          fillLumaPlane(*sources[0], kFrameNumber, g, luma.data());
          for (int i = 0; i < 2 * planes.chromaSize; ++i) {
            chroma.data()[i] = sources[0]->chromaByte(kFrameNumber, i);
          }
        }
        // Only the bytes the formula writes are replaced; everything else keeps the starting bytes
        // chosen above.
        expectLuma(f, g, c.integers, sources, luma.data());
        report.check(out->GetPitch(PLANAR_Y) == g.pitch && out->GetRowSize(PLANAR_Y) == g.width &&
                         out->GetHeight(PLANAR_Y) == g.height,
                     "the output frame has another geometry");
        report.checkBytes(luma.data(), out->GetReadPtr(PLANAR_Y), size_t(planes.lumaSize), g.pitch,
                          "luma");
        report.checkBytes(chroma.data(), out->GetReadPtr(PLANAR_U), size_t(2 * planes.chromaSize),
                          planes.chromaPitch, "chroma");

        // A source frame that others hold is read, never written.
        if (c.sharing != FrameSharing::writable) {
          // Regenerates each source's luma and compares it with the frame that source last handed
          // out.
          Bytes source(size_t(planes.lumaSize));
          for (int i = 0; i < f.clipCount; ++i) {
            fillLumaPlane(*sources[i], kFrameNumber, g, source.data());
            report.checkBytes(source.data(), sources[i]->lastFrame()->GetReadPtr(PLANAR_Y),
                              size_t(planes.lumaSize), g.pitch, "shared source luma");
          }
        }
      }
    } catch (const ScriptError& error) {
      unexpectedError(report, error);
    }
  }
  checkHostIsClean(report, env, log, clipsMade);
  report.endCase();
}

// Runs every function on every host flag set, both sharings, every geometry and every integer
// case, then the one-clip and pixel-type variants on the everyday geometry.
void outputCases(PluginEntry entry, Report& report) {
  const FrameSharing sharings[] = {FrameSharing::writable, FrameSharing::shared};
  for (const FunctionFacts& f : kFunctions) {
    const Integers* integers = nullptr;
    // Fills `integers` with a pointer to the function's integer cases and answers their count.
    // integers[0] is also used by the variants below.
    const int integerCount = integerCasesFor(f, &integers);
    for (const HostFlags& host : kHostFlags) {
      for (FrameSharing sharing : sharings) {
        for (int g = 0; g < kGeometryCount; ++g) {
          for (int i = 0; i < integerCount; ++i) {
            outputCase(entry, report,
                       OutputCase{&f, kGeometries[g], sharing, host, integers[i], false, false});
          }
        }
      }
    }
    // The variants below use only the second host flag set.
    const HostFlags& everything = kHostFlags[1];
    // One clip for every argument, each way a host may hand its frame out:
    // in place only into a frame that nothing else holds, not even the
    // call's own other handle.
    if (f.clipCount > 1) {
      const FrameSharing all[] = {FrameSharing::writable, FrameSharing::shared,
                                  FrameSharing::twice};
      for (FrameSharing sharing : all) {
        outputCase(
            entry, report,
            OutputCase{&f, kEveryDayGeometry, sharing, everything, integers[0], true, false});
      }
    }
    // Only the first clip's pixel type is checked; the others' first planes
    // are read with their own pitch.
    for (FrameSharing sharing : sharings) {
      outputCase(entry, report,
                 OutputCase{&f, kEveryDayGeometry, sharing, everything, integers[0], false, true});
    }
  }
}

// --- the order of the fetches ---

QUORVANT_CASE void fetchOrderCase(PluginEntry entry, Report& report, const FunctionFacts& f) {
  // Checks that the filter fetches nothing while it is constructed and that one GetFrame fetches
  // the sources in the order the facts give.
  report.beginCase(Text() << f.name << " fetches frames in the order "
                          << fetchOrderText(f).c_str());
  TestEnvironment env(kAllCpuFlags);
  entry(&env);
  ClipLog log;
  const Geometry& g = kEveryDayGeometry;
  {
    PClip clips[kMaxClips];
    for (int i = 0; i < f.clipCount; ++i) {
      clips[i] = new PatternClip(env, clipInfo(g.width, g.height), g.pitch, i + 1,
                                 LumaPattern::hashed, FrameSharing::writable, &log);
    }
    try {
      // The integer values play no part in the order and are fixed here.
      const PClip filter = callFunction(env, f, clips, Integers{{1, 2}});
      report.check(log.fetchCount == 0, "construction fetched a frame");
      const PVideoFrame out = filter->GetFrame(kFrameNumber, &env);
      // `out` is kept alive until after this check so the fetch log is complete.
      checkFetchOrder(report, f, log.fetched, log.fetchCount);
    } catch (const ScriptError& error) {
      unexpectedError(report, error);
    }
  }
  // Every argument is its own PatternClip here, so clipCount is the number made.
  checkHostIsClean(report, env, log, f.clipCount);
  report.endCase();
}

// --- worked values and expressions ---

// Checks that rows 0 to H - 1 of the frame's luma, bytes 0 to W - 1, are
// what `expectedRow` writes for each row.
template <class ExpectedRow>
void checkLumaRows(Report& report, const PVideoFrame& out, const Geometry& g,
                   const ExpectedRow& expectedRow) {
  // Holds one row of width bytes, refilled for each row.
  Bytes expected(size_t(g.width));
  for (int y = 0; y < g.height; ++y) {
    expectedRow(y, expected.data());
    Text what;
    what << "luma row " << y;
    // Each row is read through the output frame's own pitch, not g.pitch.
    const uint8_t* actual = out->GetReadPtr(PLANAR_Y) + y * out->GetPitch(PLANAR_Y);
    // Stops at the first differing row, so one fault yields one failure rather than one per row.
    if (!report.checkBytes(expected.data(), actual, size_t(g.width), 0, what.c_str())) break;
  }
}

// Feeds constant sources, each filled with v.clips[i], through the function and optionally through
// an outer one-clip function. Every luma byte of the result must then equal v.output.
QUORVANT_CASE void workedValueCase(PluginEntry entry, Report& report, const WorkedValue& v,
                                   FrameSharing sharing) {
  const FunctionFacts* f = functionNamed(v.function);
  const FunctionFacts* outer = v.outer ? functionNamed(v.outer) : nullptr;
  report.beginCase(workedValueName(atEightBits(v), f, outer) << ", " << sharingName(sharing));
  // A worked value naming a function that the facts lack fails here, before any environment is
  // built.
  if (!report.check(f && (!v.outer || outer), "no such function in the facts")) {
    report.endCase();
    return;
  }
  TestEnvironment env(kAllCpuFlags);
  entry(&env);
  const Geometry& g = kEveryDayGeometry;
  env.setNewFramePitch(g.pitch);
  ClipLog log;
  {
    PClip clips[kMaxClips];
    for (int i = 0; i < f->clipCount; ++i) {
      clips[i] = new PatternClip(env, clipInfo(g.width, g.height), g.pitch, i + 1,
                                 LumaPattern::constant, sharing, &log, v.clips[i]);
    }
    try {
      PClip result = callFunction(env, *f, clips, v.integers);
      if (outer) {
        // The outer function takes the inner result as its single argument. Reassigning `result`
        // leaves the inner filter held only by the outer one.
        const AVSValue outerArgs[1] = {AVSValue(result)};
        result = env.call(outer->name, outerArgs, 1).AsClip();
      }
      const PVideoFrame out = result->GetFrame(kFrameNumber, &env);
      checkLumaRows(report, out, g,
                    [&](int, uint8_t* row) { memset(row, v.output, size_t(g.width)); });
    } catch (const ScriptError& error) {
      unexpectedError(report, error);
    }
  }
  checkHostIsClean(report, env, log, f->clipCount);
  report.endCase();
}

// Evaluates a chain of calls in which each argument is a source, an earlier call's result or an
// integer. The last result must match e.expected applied to each pixel's source bytes.
QUORVANT_CASE void expressionCase(PluginEntry entry, Report& report, const Expression& e,
                                  const Geometry& g, FrameSharing sharing) {
  report.beginCase(Text() << e.text << ", " << g.width << "x" << g.height << " pitch " << g.pitch
                          << ", " << sharingName(sharing));
  TestEnvironment env(kAllCpuFlags);
  entry(&env);
  env.setNewFramePitch(g.pitch);
  ClipLog log;
  {
    PatternClip* sources[kMaxClips] = {nullptr, nullptr, nullptr};
    PClip sourceClips[kMaxClips];
    for (int i = 0; i < e.sourceCount; ++i) {
      sources[i] = new PatternClip(env, clipInfo(g.width, g.height), g.pitch, i + 1,
                                   lumaPatternFor(g, i), sharing, &log);
      sourceClips[i] = sources[i];
    }
    // Holds every intermediate filter until the block ends, so later calls can take earlier
    // results as arguments.
    PClip results[kMaxCalls];
    try {
      for (int k = 0; k < e.callCount; ++k) {
        const Call& call = e.calls[k];
        AVSValue args[kMaxArguments];
        for (int a = 0; a < call.argumentCount; ++a) {
          const Argument& argument = call.arguments[a];
          switch (argument.kind) {
            case Argument::source:
              args[a] = AVSValue(sourceClips[argument.value]);
              break;
            case Argument::result:
              args[a] = AVSValue(results[argument.value]);
              break;
            case Argument::integer:
              args[a] = AVSValue(argument.value);
              break;
          }
        }
        results[k] = env.call(call.function, args, call.argumentCount).AsClip();
      }
      // The last call's result is the expression's value.
      const PVideoFrame out = results[e.callCount - 1]->GetFrame(kFrameNumber, &env);
      checkLumaRows(report, out, g, [&](int y, uint8_t* row) {
        for (int x = 0; x < g.width; ++x) {
          uint8_t in[kMaxClips] = {0, 0, 0};
          for (int i = 0; i < e.sourceCount; ++i) in[i] = sources[i]->lumaByte(kFrameNumber, x, y);
          row[x] = e.expected(in);
        }
      });
    } catch (const ScriptError& error) {
      unexpectedError(report, error);
    }
  }
  // Only the sources are PatternClips; the intermediate filters are not counted here.
  checkHostIsClean(report, env, log, e.sourceCount);
  report.endCase();
}

// --- construction messages ---

QUORVANT_CASE void checkCase(PluginEntry entry, Report& report, const FunctionFacts& f,
                             const CheckSituation& s) {
  // kCreated means the function must build a filter; any other index selects the message it must
  // raise.
  const char* expected = s.message == kCreated ? nullptr : f.messages[s.message];
  report.beginCase(Text() << f.name << " " << (s.role ? s.role : "") << s.what << ": "
                          << (expected ? expected : "created"));
  TestEnvironment env(s.cpuFlags);
  entry(&env);
  ClipLog log;
  {
    PatternClip* sources[kMaxClips] = {nullptr, nullptr, nullptr};
    PClip clips[kMaxClips];
    for (int i = 0; i < f.clipCount; ++i) {
      const ClipShape& shape = s.clips[i];
      // The pitch is the width rounded up to a multiple of 16. Example: width 130 gives (130 + 15)
      // & ~15 = 144.
      sources[i] = new PatternClip(env, clipInfo(shape.width, shape.height, shape.pixelType),
                                   (shape.width + 15) & ~15, i + 1, LumaPattern::hashed,
                                   FrameSharing::shared, &log);
      clips[i] = sources[i];
    }
    bool raised = false;
    bool created = false;
    const char* message = nullptr;
    {
      try {
        const PClip filter = callFunction(env, f, clips, Integers{{1, 2}});
        created = !!filter;
        if (created) {
          // The returned handle must be the filter's only reference.
          report.check(filter->ReferenceCount() == 1,
                       Text() << "the new filter has " << long(filter->ReferenceCount())
                              << " references, expected the one of its clip value");
        }
      } catch (const ScriptError& error) {
        raised = true;
        message = error.message;
      }
    }
    if (expected) {
      // strcmp runs only when an error was raised; otherwise the check fails on `raised` first.
      report.check(raised && strcmp(message, expected) == 0,
                   Text() << "raised \"" << (message ? message : "nothing") << "\"");
    } else {
      report.check(!raised && created,
                   Text() << "not created: \"" << (message ? message : "no clip") << "\"");
    }
    // Every reference taken for the call is gone again: each clip is held by
    // this case's own handle alone.
    for (int i = 0; i < f.clipCount; ++i) {
      // With the filter and the call's arguments gone, only clips[i] remains as a holder.
      report.check(sources[i]->ReferenceCount() == 1, Text() << "clip " << i << " holds "
                                                             << long(sources[i]->ReferenceCount())
                                                             << " references after the call");
    }
    report.check(log.destroyedCount == 0, "a clip was destroyed while the caller still held it");
  }
  // Neither the creator nor a failed construction may allocate or fetch a frame.
  report.check(env.newVideoFrameCalls() == 0 && log.fetchCount == 0,
               "construction asked for a frame");
  checkHostIsClean(report, env, log, f.clipCount);
  report.endCase();
}

void checkCases(PluginEntry entry, Report& report) {
  for (const FunctionFacts& f : kFunctions) {
    // checkSituationsFor fills at most kMaxCheckSituations entries and answers how many.
    CheckSituation situations[kMaxCheckSituations];
    const int count = checkSituationsFor(f, situations);
    for (int i = 0; i < count; ++i) checkCase(entry, report, f, situations[i]);
  }
}

// --- host calls that raise inside GetFrame ---

QUORVANT_CASE void hostFailureCase(PluginEntry entry, Report& report, const FunctionFacts& f,
                                   FrameSharing sharing) {
  // Makes each host call of one GetFrame fail in turn, then checks that the error passes through
  // unchanged, that no references or frames leak, and that a GetFrame with no failure still
  // produces the right bytes.
  report.beginCase(Text() << f.name << " GetFrame with each of its host calls failing in turn, "
                          << sharingName(sharing));
  TestEnvironment env(kAllCpuFlags);
  entry(&env);
  ClipLog log;
  const Geometry& g = kEveryDayGeometry;
  env.setNewFramePitch(g.pitch);
  {
    PatternClip* sources[kMaxClips] = {nullptr, nullptr, nullptr};
    PClip clips[kMaxClips];
    for (int i = 0; i < f.clipCount; ++i) {
      sources[i] = new PatternClip(env, clipInfo(g.width, g.height), g.pitch, i + 1,
                                   LumaPattern::hashed, sharing, &log);
      clips[i] = sources[i];
    }
    // The same integers feed the filter and the expected formula below.
    const Integers integers = {{3, 4}};
    try {
      const PClip filter = callFunction(env, f, clips, integers);
      // A fetch for each clip, and a new frame unless written in place.
      const int calls = f.clipCount + (writesNewFrame(f, sharing) ? 1 : 0);
      // Host calls are numbered from 1. Example: two clips and a new frame give calls = 3, so the
      // failure lands on the first fetch, then the second, then the NewVideoFrame.
      for (int k = 1; k <= calls; ++k) {
        env.failHostCall(k);
        const char* message = nullptr;
        try {
          // A different frame number on each attempt.
          const PVideoFrame out = filter->GetFrame(kFrameNumber + k, &env);
        } catch (const ScriptError& error) {
          message = error.message;
        }
        // Compared by pointer: the error must carry the environment's own message object, not a
        // copy.
        report.check(message == kInjectedFailure,
                     Text() << "host call " << k << " of " << calls
                            << " did not raise its error through GetFrame");
        for (int i = 0; i < f.clipCount; ++i) {
          // Two references: clips[i] and the filter's own. A failed GetFrame must drop any it
          // took.
          report.check(sources[i]->ReferenceCount() == 2,
                       Text() << "host call " << k << " failed: clip " << i << " holds "
                              << long(sources[i]->ReferenceCount()) << " references");
        }
        // Frames held are checked only with writable sources.
        if (sharing == FrameSharing::writable) {
          report.check(env.framesHeld() == 0, Text() << "host call " << k << " failed: "
                                                     << env.framesHeld() << " frame(s) left held");
        }
      }
      // Past the last host call nothing raises, and the frame is whole.
      env.failHostCall(calls + 1);
      const PVideoFrame out = filter->GetFrame(kFrameNumber, &env);
      report.check(env.hostCalls() == calls,
                   Text() << env.hostCalls() << " host calls in GetFrame, expected " << calls);
      // The formula's bytes over width only, row by row, as in the expression cases.
      checkLumaRows(report, out, g, [&](int y, uint8_t* row) {
        for (int x = 0; x < g.width; ++x) {
          uint8_t in[kMaxClips] = {0, 0, 0};
          for (int i = 0; i < f.clipCount; ++i) in[i] = sources[i]->lumaByte(kFrameNumber, x, y);
          row[x] = f.formula(in, integers.values);
        }
      });
      env.failHostCall(0);
    } catch (const ScriptError& error) {
      unexpectedError(report, error);
    }
  }
  checkHostIsClean(report, env, log, f.clipCount);
  report.endCase();
}

// --- destruction by the host ---

QUORVANT_CASE void destructionCase(PluginEntry entry, Report& report, const FunctionFacts& f) {
  // Checks that a filter holds exactly one reference to each clip, keeps no frames between
  // GetFrame calls, and releases its clips in the order the facts give when the host drops the
  // last handle.
  report.beginCase(Text() << f.name << " destroyed by the host's last handle");
  TestEnvironment env(kAllCpuFlags);
  entry(&env);
  ClipLog log;
  const Geometry g = {128, 2, 128};
  PatternClip* sources[kMaxClips] = {nullptr, nullptr, nullptr};
  {
    // Declared outside the clips' block, so after that block the filter is the clips' only holder.
    PClip filter;
    {
      PClip clips[kMaxClips];
      for (int i = 0; i < f.clipCount; ++i) {
        sources[i] = new PatternClip(env, clipInfo(g.width, g.height), g.pitch, i + 1,
                                     LumaPattern::hashed, FrameSharing::writable, &log);
        clips[i] = sources[i];
      }
      try {
        filter = callFunction(env, f, clips, Integers{{7, 8}});
      } catch (const ScriptError& error) {
        unexpectedError(report, error);
      }
    }
    if (report.check(!!filter, "no filter was created")) {
      for (int i = 0; i < f.clipCount; ++i) {
        // After clips[] is gone, each source must be held by the filter alone.
        report.check(sources[i]->ReferenceCount() == 1,
                     Text() << "clip " << i << " holds " << long(sources[i]->ReferenceCount())
                            << " references, expected the filter's one");
      }
      // Frame 1 is asked for again after frame 2, so a repeated request is covered too.
      const int frames[] = {0, 1, 2, 1};
      for (int n : frames) {
        const PVideoFrame out = filter->GetFrame(n, &env);
        report.check(out->IsWritable(), Text() << "frame " << n << " is held elsewhere too");
      }
      report.check(env.framesHeld() == 0, "frames are held after the calls");
      report.check(log.destroyedCount == 0, "a clip was destroyed while the filter held it");
    }
  }  // the host's last handle to the filter goes here
  // log.destroyed records the order in which the clips were destroyed, from the filter's release
  // at the closing brace above.
  checkReleaseOrder(report, f, log.destroyed, log.destroyedCount);
  checkHostIsClean(report, env, log, f.clipCount);
  report.endCase();
}

// --- the pass-through slots ---

QUORVANT_CASE void passThroughCase(PluginEntry entry, Report& report, const FunctionFacts& f) {
  // Checks that the version, the video description, parity and audio come from the first clip, and
  // that none of these slots or SetCacheHints causes a host call.
  report.beginCase(Text() << f.name << " passes version, description, parity and audio through");
  TestEnvironment env(kAllCpuFlags);
  entry(&env);
  ClipLog log;
  {
    // The first clip carries audio fields; the extra clips carry another pixel type, frame rate
    // and frame count. A description copied from the wrong clip therefore fails the memcmp below.
    VideoInfo firstInfo = clipInfo(128, 4);
    firstInfo.audio_samples_per_second = 48000;
    firstInfo.sample_type = 2;
    // 2^35 samples, a count that does not fit in 32 bits.
    firstInfo.num_audio_samples = int64(1) << 35;
    firstInfo.nchannels = 2;
    VideoInfo extraInfo = clipInfo(128, 4, kYuy2);
    extraInfo.fps_numerator = 30000;
    extraInfo.fps_denominator = 1001;
    extraInfo.num_frames = 3;
    PatternClip* sources[kMaxClips] = {nullptr, nullptr, nullptr};
    PClip clips[kMaxClips];
    for (int i = 0; i < f.clipCount; ++i) {
      sources[i] = new PatternClip(env, i == 0 ? firstInfo : extraInfo, 128, i + 1,
                                   LumaPattern::hashed, FrameSharing::shared, &log);
      clips[i] = sources[i];
    }
    try {
      const PClip filter = callFunction(env, f, clips, Integers{{1, 1}});
      report.check(filter->GetVersion() == 2, "GetVersion does not answer 2");
      // A byte-for-byte comparison of the whole VideoInfo, not field by field.
      report.check(memcmp(&filter->GetVideoInfo(), &firstInfo, sizeof firstInfo) == 0,
                   "GetVideoInfo differs from the first clip's description");
      for (int n = 0; n < 4; ++n) {
        report.check(filter->GetParity(n) == sources[0]->GetParity(n),
                     Text() << "GetParity(" << n << ") is not the first clip's");
      }
      // 2^33 + 5, a start that does not fit in 32 bits, checked to arrive unchanged at the first
      // clip.
      const int64 start = (int64(1) << 33) + 5;
      uint8_t buffer[4] = {0, 0, 0, 0};
      filter->GetAudio(buffer, start, 42, &env);
      // buffer[0] == 1 is taken as the mark that the first clip's GetAudio filled the buffer.
      report.check(buffer[0] == 1 && sources[0]->lastAudioStart() == start &&
                       sources[0]->lastAudioCount() == 42,
                   "GetAudio did not reach the first clip with the same arguments");
      for (int i = 1; i < f.clipCount; ++i) {
        // -1 means that clip's GetAudio was never called.
        report.check(sources[i]->lastAudioStart() == -1, "GetAudio reached an extra clip");
      }
      filter->SetCacheHints(1, 10);
      report.check(env.hostCalls() == 0, "a pass-through slot fetched a frame");
    } catch (const ScriptError& error) {
      unexpectedError(report, error);
    }
  }
  checkHostIsClean(report, env, log, f.clipCount);
  report.endCase();
}

}  // namespace

// Runs the case groups in a fixed order: registration first, then output bytes, fetch order,
// worked values, expressions, construction messages, and per function host failures, destruction
// and pass-through.
void runConformanceCases(PluginEntry entry, Report& report) {
  const FrameSharing sharings[] = {FrameSharing::writable, FrameSharing::shared};
  registrationCase(entry, report);
  outputCases(entry, report);
  for (const FunctionFacts& f : kFunctions) fetchOrderCase(entry, report, f);
  for (int v = 0; v < kWorkedValueCount; ++v) {
    for (FrameSharing sharing : sharings) workedValueCase(entry, report, kWorkedValues[v], sharing);
  }
  // On the short geometries, where the last row matters most, and on every
  // pair of bytes.
  for (int e = 0; e < kExpressionCount; ++e) {
    for (FrameSharing sharing : sharings) {
      // The first kShortGeometryCount entries of kGeometries, then the last geometry.
      for (int g = 0; g < kShortGeometryCount; ++g) {
        expressionCase(entry, report, kExpressions[e], kGeometries[g], sharing);
      }
      expressionCase(entry, report, kExpressions[e], kGeometries[kGeometryCount - 1], sharing);
    }
  }
  checkCases(entry, report);
  for (const FunctionFacts& f : kFunctions) {
    for (FrameSharing sharing : sharings) hostFailureCase(entry, report, f, sharing);
    destructionCase(entry, report, f);
    passThroughCase(entry, report, f);
  }
}

}  // namespace quorvant::test
