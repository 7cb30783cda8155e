#include "conformance/avisynth_c/entry_cases.h"

#include <stdint.h>

#include "base/c_runtime.h"
#include "conformance/avisynth_c/test_host.h"
#include "conformance/byte_buffer.h"
#include "conformance/case_checks.h"
#include "conformance/case_list.h"
#include "conformance/facts.h"

namespace quorvant::test::avsc {
namespace {

// Each case runs in a stack frame of its own: the freestanding Windows build
// has no stack probe helper (__chkstk), so no frame may grow past a page.
#define QUORVANT_CASE __attribute__((noinline))

constexpr int kFrameNumber = 5;
const Geometry kEveryDayGeometry = {130, 3, 144};
const char* const kPlaneNames[kFramePlanes] = {"Y", "U", "V", "A"};
constexpr char kNewFrameNotWritable[] = "Quorvant: the host's new frame cannot be written.";

const FrameSharing kSharings[] = {FrameSharing::writable, FrameSharing::shared};

AVS_VideoInfo videoInfo(int width, int height, int pixelType) {
  return clipDescription<AVS_VideoInfo>(width, height, pixelType);
}

const char* sharingName(FrameSharing sharing) {
  return sharing == FrameSharing::writable ? "source frame writable" : "source frame shared";
}

// The source clips of a case, with their patterns, in argument order.
struct Sources {
  ClipValue clips[kMaxClips];
  SourcePattern patterns[kMaxClips];
  int count = 0;

  // On the geometry, its pitch counted in samples of the pattern's depth.
  void add(Host& host, const Geometry& g, int pixelType, const SourcePattern& pattern,
           FrameSharing sharing) {
    clips[count] = host.sourceClip(videoInfo(g.width, g.height, pixelType), pattern, sharing,
                                   g.pitch * bytesPerSampleAt(pattern.bits));
    patterns[count++] = pattern;
  }
  // The same clip once more (for every clip argument).
  void repeatFirst() {
    clips[count] = clips[0];
    patterns[count++] = patterns[0];
  }
};

// The arguments of a call in the order of the function's parameter string:
// the clips and the integers each in argument order.
int buildArguments(const FunctionFacts& f, const ClipValue* clips, const Integers& integers,
                   AVS_Value* args) {
  int clip = 0;
  int integer = 0;
  int count = 0;
  for (const char* letter = f.parameters; *letter; ++letter) {
    if (*letter == 'c') {
      args[count++] = clips[clip++].get();
    } else {
      AVS_Value value = {AVS_TYPE_INT, 0, {nullptr}};
      value.d.integer = integers.values[integer++];
      args[count++] = value;
    }
  }
  return count;
}

CallResult callFunction(Host& host, const FunctionFacts& f, const ClipValue* clips,
                        const Integers& integers) {
  AVS_Value args[kMaxArguments];
  const int count = buildArguments(f, clips, integers, args);
  return host.call(f.name, args, count);
}

// The clip of a call that must succeed; none, with a failed check, else.
ClipValue clipOrFail(Report& report, const char* function, CallResult result) {
  report.check(!!result.clip, Text() << function << " failed: \""
                                     << (result.error ? result.error : "(no text)") << "\"");
  return result.clip;
}

FrameHandle frameOrFail(Report& report, Host& host, const ClipValue& clip, int n) {
  FrameResult result = host.getFrame(clip, n);
  report.check(!!result.frame, Text() << "frame " << n << " failed: \""
                                      << (result.error ? result.error : "(no text)") << "\"");
  return static_cast<FrameHandle&&>(result.frame);
}

// The output luma sample x of row y by the function's formula over the
// sources' samples there, at their depth.
int formulaAt(const FunctionFacts& f, const Sources& sources, const Integers& integers, int x,
              int y) {
  int in[kMaxClips] = {0, 0, 0};
  for (int i = 0; i < f.clipCount; ++i) {
    in[i] = lumaSample(sources.patterns[i], kFrameNumber, x, y);
  }
  return f.formulaAt(sources.patterns[0].bits, in, integers.values);
}

// Checks every byte of every plane of the output frame, over each plane's
// whole pitch, against what the call must give, and its properties. In
// place: the first clip's frame with the walked luma samples replaced. A
// new frame: the host's new-frame bytes with the first clip's rows of every
// other plane, the walked luma samples, and the first clip's frame
// properties where the host can copy them. Walked: bytes 0 to A - 1 of
// every row but the last (A: the row size W in bytes rounded up to 16 when
// the pitch holds it), and of the last row bytes 0 to A - 1, or 0 to W - 1
// for the functions that may write in place.
void checkOutputFrame(Report& report, const FunctionFacts& f, const Sources& sources,
                      const Integers& integers, int pixelType, const Geometry& g, bool inPlace,
                      const FrameHandle& out) {
  const int sampleBytes = bytesPerSampleAt(sources.patterns[0].bits);
  const FrameLayout layout =
      frameLayout(videoInfo(g.width, g.height, pixelType), g.pitch * sampleBytes);
  report.check(out.madeBy() == (inPlace ? 1 : 0),
               inPlace ? "a writable frame of the first clip was not written in place"
                       : "the output is a source's frame, not a new frame");
  const bool carried = inPlace || Host::offersPropertyFrames();
  report.check(out.properties() == (carried ? sourceProperties(1, kFrameNumber) : 0),
               carried ? "the output lacks the first clip's frame properties"
                       : "a new frame of an older host has frame properties");
  for (int p = 0; p < kFramePlanes; ++p) {
    const PlaneLayout& plane = layout.planes[p];
    const PlaneLayout& actual = out.layout(p);
    if (!report.check(actual.rowSize == plane.rowSize && actual.height == plane.height &&
                          actual.pitch == plane.pitch,
                      Text() << kPlaneNames[p] << " plane is " << actual.rowSize << "/"
                             << actual.pitch << "x" << actual.height << ", expected "
                             << plane.rowSize << "/" << plane.pitch << "x" << plane.height)) {
      continue;
    }
    if (plane.pitch == 0) continue;
    Bytes expected(size_t(plane.pitch * plane.height));
    for (int y = 0; y < plane.height; ++y) {
      uint8_t* row = expected.data() + y * plane.pitch;
      for (int x = 0; x < plane.pitch; ++x) {
        const bool kept = inPlace || (p != kPlaneY && x < plane.rowSize);
        row[x] = kept ? sourceByte(sources.patterns[0], p, kFrameNumber, x, y) : kNewFrameByte;
      }
      if (p != kPlaneY) continue;
      const bool last = y == plane.height - 1;
      const int walked =
          last && f.writesInPlace ? plane.rowSize : alignedWidth(plane.rowSize, plane.pitch);
      for (int x = 0; x < walked / sampleBytes; ++x) {
        const int sample = formulaAt(f, sources, integers, x, y);
        for (int b = 0; b < sampleBytes; ++b) row[x * sampleBytes + b] = uint8_t(sample >> (8 * b));
      }
    }
    report.checkBytes(expected.data(), out.bytes(p), size_t(plane.pitch * plane.height),
                      plane.pitch, kPlaneNames[p]);
  }
}

// A source frame that others hold is read, never written: a shared
// source's kept frame still holds its pattern.
void checkSourceUntouched(Report& report, Host& host, const ClipValue& clip,
                          const SourcePattern& pattern) {
  const FrameHandle frame = frameOrFail(report, host, clip, kFrameNumber);
  if (!frame) return;
  for (int p = 0; p < kFramePlanes; ++p) {
    const PlaneLayout& plane = frame.layout(p);
    for (int i = 0; i < plane.pitch * plane.height; ++i) {
      const int x = i % plane.pitch;
      const int y = i / plane.pitch;
      if (!report.check(frame.bytes(p)[i] == sourceByte(pattern, p, kFrameNumber, x, y),
                        Text() << "a shared source's " << kPlaneNames[p] << " plane was written"
                               << " at row " << y << " column " << x)) {
        return;
      }
    }
  }
}

// Calls the function on the sources and checks frame 5 of its clip (see
// checkOutputFrame), and that shared sources were left as they were.
void checkCall(Report& report, Host& host, const FunctionFacts& f, const Sources& sources,
               const Integers& integers, int pixelType, const Geometry& g, FrameSharing sharing) {
  const ClipValue filter =
      clipOrFail(report, f.name, callFunction(host, f, sources.clips, integers));
  if (!filter) return;
  const FrameHandle out = frameOrFail(report, host, filter, kFrameNumber);
  const bool inPlace = f.writesInPlace && sharing == FrameSharing::writable;
  if (out) checkOutputFrame(report, f, sources, integers, pixelType, g, inPlace, out);
  if (sharing == FrameSharing::shared) {
    for (int i = 0; i < sources.count; ++i) {
      checkSourceUntouched(report, host, sources.clips[i], sources.patterns[i]);
    }
  }
}

// Samples 0 to W - 1 of rows 0 to H - 1 of the frame's luma, at `bits`
// bits, are what `expected(x, y)` gives.
template <class Expected>
void checkLumaSamples(Report& report, const FrameHandle& out, const Geometry& g, int bits,
                      const Expected& expected) {
  if (!out) return;
  const int sampleBytes = bytesPerSampleAt(bits);
  const PlaneLayout& luma = out.layout(kPlaneY);
  Bytes row(size_t(g.width * sampleBytes));
  for (int y = 0; y < g.height; ++y) {
    for (int x = 0; x < g.width; ++x) {
      const int sample = expected(x, y);
      for (int b = 0; b < sampleBytes; ++b)
        row.data()[x * sampleBytes + b] = uint8_t(sample >> (8 * b));
    }
    Text what;
    what << "luma row " << y;
    if (!report.checkBytes(row.data(), out.bytes(kPlaneY) + y * luma.pitch,
                           size_t(g.width * sampleBytes), 0, what.c_str())) {
      return;
    }
  }
}

// A host that is done with everything holds nothing any more and saw no
// fault.
void checkHostIsClean(Report& report, const Host& host) {
  const HostCounts c = host.counts();
  report.check(c.clips == 0 && c.handles == 0,
               Text() << c.clips << " clip(s) and " << c.handles << " clip handle(s) still held");
  report.check(c.frames == 0, Text() << c.frames << " frame(s) still held");
  report.check(c.guardBytesOverwritten == 0,
               Text() << c.guardBytesOverwritten << " byte(s) outside the planes' rows written");
  report.check(c.framesReturnedWithError == 0, "a frame was returned together with an error");
  report.check(c.nullFramesWithoutError == 0, "a null frame was returned without an error");
  report.check(c.deadEnvironmentUses == 0,
               Text() << c.deadEnvironmentUses << " use(s) of an environment after its call");
  report.check(c.callsNotPoppingArguments == 0,
               Text() << c.callsNotPoppingArguments
                      << " call(s) of the plugin's functions left their arguments on the stack");
}

// --- the entry ---

QUORVANT_CASE void entryCase(const PluginEntry& entry, EntryCaller caller, Report& report) {
  report.beginCase(Text() << "the host takes the C entry " << kCEntryName
                          << (caller ? ", called from the program" : "")
                          << ", which registers every function and answers the description");
  report.check(
      entry.cInterface && strcmp(entry.name, kCEntryName) == 0,
      Text() << "the host finds " << (entry.name[0] ? entry.name : "no entry") << " first");
  {
    Host host(entry, caller);
    report.check(host.entryPoppedItsArgument(),
                 "the entry left its argument on the stack: not __stdcall");
    const char* description = host.description();
    report.check(description && strcmp(description, kDescription) == 0,
                 Text() << "description \"" << (description ? description : "(none)") << "\"");
    report.check(host.registrationCount() == kFunctionCount,
                 Text() << host.registrationCount() << " functions registered");
    for (int i = 0; i < kFunctionCount && i < host.registrationCount(); ++i) {
      const Registration& r = host.registration(i);
      report.check(strcmp(r.name, kFunctions[i].name) == 0, Text() << "registration " << i << " is "
                                                                   << r.name << ", expected "
                                                                   << kFunctions[i].name);
      report.check(strcmp(r.parameters, kFunctions[i].parameters) == 0,
                   Text() << r.name << " has parameter string \"" << r.parameters << "\"");
      report.check(r.apply == host.registration(0).apply, "one creator serves every function");
    }
    checkHostIsClean(report, host);
  }
  report.endCase();
}

// Every script environment that loads the library gets the functions, and
// the functions of one work on its own clips while another is alive.
QUORVANT_CASE void twoEnvironmentsCase(const PluginEntry& entry, Report& report) {
  report.beginCase(Text() << "two environments load the library, each with its own functions");
  Host first(entry);
  {
    Host second(entry);
    report.check(second.registrationCount() == first.registrationCount(),
                 "the second environment got other registrations");
    Host* const hosts[] = {&first, &second};
    for (Host* host : hosts) {
      const Geometry g = {128, 2, 128};
      Sources sources;
      sources.add(*host, g, kYv12, pattern8(3, LumaPattern::hashed), FrameSharing::writable);
      const ClipValue filter =
          clipOrFail(report, "Sign", callFunction(*host, kFunctions[4], sources.clips, {}));
      if (!filter) continue;
      const FrameHandle out = frameOrFail(report, *host, filter, kFrameNumber);
      checkLumaSamples(report, out, g, 8, [&](int x, int y) {
        return formula::sign(lumaSample(sources.patterns[0], kFrameNumber, x, y));
      });
    }
    checkHostIsClean(report, second);
  }
  checkHostIsClean(report, first);
  report.endCase();
}

// --- output bytes and frames ---

struct OutputCase {
  const FunctionFacts* function;
  Geometry geometry;
  FrameSharing sharing;
  HostFlags flags;
  Integers integers;
  bool oneClip;          // the first clip for every clip argument
  bool otherPixelTypes;  // first clip I420, the others YUY2 and RGB32 of its size
};

QUORVANT_CASE void outputCase(const PluginEntry& entry, Report& report, const OutputCase& c) {
  const FunctionFacts& f = *c.function;
  const Geometry& g = c.geometry;
  report.beginCase(Text() << f.name << " " << g.width << "x" << g.height << " pitch " << g.pitch
                          << ", " << sharingName(c.sharing) << ", " << c.flags.name
                          << integersText(f, c.integers).c_str()
                          << (c.oneClip ? ", one clip for every argument" : "")
                          << (c.otherPixelTypes ? ", I420 with YUY2 and RGB32" : ""));
  Host host(entry);
  host.setCpuFlags(c.flags.flags);
  host.setNewFramePitch(g.pitch);
  {
    const int otherTypes[kMaxClips] = {kI420, kYuy2, kBgr32};
    const int firstType = c.otherPixelTypes ? kI420 : kYv12;
    Sources sources;
    for (int i = 0; i < f.clipCount; ++i) {
      if (c.oneClip && i > 0) {
        sources.repeatFirst();
      } else {
        sources.add(host, g, c.otherPixelTypes ? otherTypes[i] : kYv12,
                    pattern8(i + 1, lumaPatternFor(g, i)), c.sharing);
      }
    }
    checkCall(report, host, f, sources, c.integers, firstType, g, c.sharing);
  }
  host.dropKeptFrames();
  checkHostIsClean(report, host);
  report.endCase();
}

void outputCases(const PluginEntry& entry, Report& report) {
  for (const FunctionFacts& f : kFunctions) {
    const Integers* integers = nullptr;
    const int integerCount = integerCasesFor(f, &integers);
    for (const HostFlags& flags : kHostFlags) {
      for (FrameSharing sharing : kSharings) {
        for (int g = 0; g < kGeometryCount; ++g) {
          for (int i = 0; i < integerCount; ++i) {
            outputCase(entry, report,
                       OutputCase{&f, kGeometries[g], sharing, flags, integers[i], false, false});
          }
        }
      }
    }
    // One clip for every argument: written in place only into a frame that
    // nothing else holds. Only the first clip's pixel type counts.
    for (FrameSharing sharing : kSharings) {
      if (f.clipCount > 1) {
        outputCase(
            entry, report,
            OutputCase{&f, kEveryDayGeometry, sharing, kHostFlags[1], integers[0], true, false});
      }
      outputCase(
          entry, report,
          OutputCase{&f, kEveryDayGeometry, sharing, kHostFlags[1], integers[0], false, true});
    }
  }
}

// --- the order of the fetches ---

QUORVANT_CASE void fetchOrderCase(const PluginEntry& entry, Report& report,
                                  const FunctionFacts& f) {
  report.beginCase(Text() << f.name << " fetches frames in the order "
                          << fetchOrderText(f).c_str());
  Host host(entry);
  {
    const Geometry& g = kEveryDayGeometry;
    Sources sources;
    for (int i = 0; i < f.clipCount; ++i) {
      sources.add(host, g, kYv12, pattern8(i + 1, LumaPattern::hashed), FrameSharing::writable);
    }
    const ClipValue filter =
        clipOrFail(report, f.name, callFunction(host, f, sources.clips, Integers{{1, 2}}));
    report.check(host.fetches().count() == 0, "construction fetched a frame");
    if (filter) {
      const FrameHandle out = frameOrFail(report, host, filter, kFrameNumber);
      checkFetchOrder(report, f, host.fetches().ids(), host.fetches().count());
    }
  }
  checkHostIsClean(report, host);
  report.endCase();
}

// --- worked values and expressions ---

QUORVANT_CASE void expressionCase(const PluginEntry& entry, Report& report, const Expression& e,
                                  const Geometry& g, FrameSharing sharing) {
  report.beginCase(Text() << e.text << ", " << g.width << "x" << g.height << " pitch " << g.pitch
                          << ", " << sharingName(sharing));
  Host host(entry);
  host.setNewFramePitch(g.pitch);
  {
    Sources sources;
    for (int i = 0; i < e.sourceCount; ++i) {
      sources.add(host, g, kYv12, pattern8(i + 1, lumaPatternFor(g, i)), sharing);
    }
    ClipValue results[kMaxCalls];
    bool built = true;
    for (int k = 0; built && k < e.callCount; ++k) {
      const Call& call = e.calls[k];
      AVS_Value args[kMaxArguments];
      for (int a = 0; a < call.argumentCount; ++a) {
        const Argument& argument = call.arguments[a];
        if (argument.kind == Argument::integer) {
          args[a] = AVS_Value{AVS_TYPE_INT, 0, {nullptr}};
          args[a].d.integer = argument.value;
        } else {
          args[a] =
              (argument.kind == Argument::source ? sources.clips : results)[argument.value].get();
        }
      }
      results[k] =
          clipOrFail(report, call.function, host.call(call.function, args, call.argumentCount));
      built = !!results[k];
    }
    if (built) {
      checkLumaSamples(report, frameOrFail(report, host, results[e.callCount - 1], kFrameNumber), g,
                       8, [&](int x, int y) {
                         uint8_t in[kMaxClips] = {0, 0, 0};
                         for (int i = 0; i < e.sourceCount; ++i) {
                           in[i] = uint8_t(lumaSample(sources.patterns[i], kFrameNumber, x, y));
                         }
                         return e.expected(in);
                       });
    }
  }
  host.dropKeptFrames();
  checkHostIsClean(report, host);
  report.endCase();
}

// --- construction messages ---

// A refused call answers its message as an error value and keeps no
// reference; a created filter's clip value holds the one reference to it.
QUORVANT_CASE void checkCase(const PluginEntry& entry, Report& report, const FunctionFacts& f,
                             const CheckSituation& s) {
  const char* expected = s.message == kCreated ? nullptr : f.messages[s.message];
  report.beginCase(Text() << f.name << " " << (s.role ? s.role : "") << s.what << ": "
                          << (expected ? expected : "created"));
  Host host(entry);
  host.setCpuFlags(s.cpuFlags);
  {
    Sources sources;
    for (int i = 0; i < f.clipCount; ++i) {
      const ClipShape& shape = s.clips[i];
      sources.add(host, {shape.width, shape.height, 0}, shape.pixelType,
                  pattern8(i + 1, LumaPattern::hashed), FrameSharing::shared);
    }
    {
      const CallResult result = callFunction(host, f, sources.clips, Integers{{1, 2}});
      if (expected) {
        report.check(!result.clip && result.error && strcmp(result.error, expected) == 0,
                     Text() << "answered \"" << (result.error ? result.error : "a clip") << "\"");
      } else {
        report.check(!!result.clip, Text() << "not created: \""
                                           << (result.error ? result.error : "no clip") << "\"");
        report.check(result.clip.references() == 1,
                     Text() << "the new filter has " << result.clip.references()
                            << " references, expected the one of its clip value");
      }
    }
    for (int i = 0; i < f.clipCount; ++i) {
      report.check(sources.clips[i].references() == 1, Text() << "clip " << i << " holds "
                                                              << sources.clips[i].references()
                                                              << " references after the call");
    }
    report.check(host.counts().handles == 0, "a clip handle is still held after the call");
    report.check(host.counts().frames == 0 && host.fetches().count() == 0,
                 "construction asked for a frame");
  }
  checkHostIsClean(report, host);
  report.endCase();
}

void checkCases(const PluginEntry& entry, Report& report) {
  for (const FunctionFacts& f : kFunctions) {
    const Buffer<CheckSituation> list(kMaxCEntryCheckSituations);
    CheckSituation* situations = list.data();
    const int count = cEntryCheckSituationsFor(f, situations);
    report.beginCase(Text() << f.name << "'s construction situations fit their list");
    report.check(count < kMaxCEntryCheckSituations, "situations left out");
    report.endCase();
    for (int i = 0; i < count; ++i) checkCase(entry, report, f, situations[i]);
  }
}

// --- every depth and layout ---

// Frame 5 of the function over clips 1, 2, 3 of the format: every byte of
// every plane, the frame written (the first clip's in place, else a new
// one), the first clip's frame properties on it, and shared sources left as
// they were.
QUORVANT_CASE void depthOutputCase(const PluginEntry& entry, EntryCaller caller, Report& report,
                                   const FunctionFacts& f, const PixelFormat& format,
                                   SampleRange range, const Geometry& g, FrameSharing sharing,
                                   const Integers& integers) {
  report.beginCase(Text() << f.name << " " << format.name
                          << (range == SampleRange::anyTwoBytes ? " (samples above M)" : "") << " "
                          << g.width << "x" << g.height << " pitch " << g.pitch << " samples, "
                          << sharingName(sharing) << integersText(f, integers).c_str());
  Host host(entry, caller);
  host.setNewFramePitch(g.pitch * bytesPerSampleAt(format.bits));
  {
    Sources sources;
    for (int i = 0; i < f.clipCount; ++i) {
      sources.add(host, g, format.pixelType,
                  SourcePattern{i + 1, LumaPattern::hashed, 0, format.bits, range}, sharing);
    }
    checkCall(report, host, f, sources, integers, format.pixelType, g, sharing);
  }
  host.dropKeptFrames();
  checkHostIsClean(report, host);
  report.endCase();
}

// Every format of the C entry's list with every function: on every depth
// geometry with the first integers, and with every integer case on one.
void depthOutputCases(const PluginEntry& entry, Report& report) {
  for (int c = 0; c < kCEntryDepthFormatCount; ++c) {
    const DepthFormatCase& formatCase = kCEntryDepthFormats[c];
    const PixelFormat* format = pixelFormatNamed(formatCase.format);
    for (const FunctionFacts& f : kFunctions) {
      Integers integers[kMaxDepthIntegerCases];
      const int integerCount = depthIntegerCasesFor(f, format->bits, integers);
      for (FrameSharing sharing : kSharings) {
        for (int g = 0; g < kDepthGeometryCount; ++g) {
          depthOutputCase(entry, nullptr, report, f, *format, formatCase.range, kDepthGeometries[g],
                          sharing, integers[0]);
        }
        for (int i = 1; i < integerCount; ++i) {
          depthOutputCase(entry, nullptr, report, f, *format, formatCase.range, kEveryDayGeometry,
                          sharing, integers[i]);
        }
      }
    }
  }
}

// Clips whose every luma sample is one value give one known sample
// everywhere: at 8 bits in YV12, at 10 bits in 4:2:0, at 16 bits in Y
// alone.
QUORVANT_CASE void workedValueCase(const PluginEntry& entry, Report& report,
                                   const DepthWorkedValue& v, FrameSharing sharing) {
  const FunctionFacts* f = functionNamed(v.function);
  const FunctionFacts* outer = v.outer ? functionNamed(v.outer) : nullptr;
  const PixelFormat& format = *pixelFormatNamed(v.bits == 8    ? "YV12"
                                                : v.bits == 10 ? "YUV420P10"
                                                               : "Y16");
  report.beginCase(workedValueName(v, f, outer) << ", " << sharingName(sharing));
  if (!report.check(f && (!v.outer || outer), "no such function in the facts")) {
    report.endCase();
    return;
  }
  Host host(entry);
  const Geometry& g = kEveryDayGeometry;
  host.setNewFramePitch(g.pitch * bytesPerSampleAt(v.bits));
  {
    Sources sources;
    for (int i = 0; i < f->clipCount; ++i) {
      sources.add(
          host, g, format.pixelType,
          SourcePattern{i + 1, LumaPattern::constant, v.clips[i], v.bits, SampleRange::anyTwoBytes},
          sharing);
    }
    ClipValue result =
        clipOrFail(report, f->name, callFunction(host, *f, sources.clips, v.integers));
    if (result && outer) {
      result = clipOrFail(report, outer->name, callFunction(host, *outer, &result, {}));
    }
    if (result) {
      checkLumaSamples(report, frameOrFail(report, host, result, kFrameNumber), g, v.bits,
                       [&](int, int) { return v.output; });
    }
  }
  host.dropKeptFrames();
  checkHostIsClean(report, host);
  report.endCase();
}

// Every function at work at 8, 10 and 16 bits, with and without chroma and
// with alpha: into a new frame, and in place where it may.
void everyFunctionAtWork(const PluginEntry& entry, EntryCaller caller, Report& report) {
  const char* const formats[] = {"YV12", "YUV420P10", "Y16", "YUVA444P16"};
  for (const char* name : formats) {
    for (const FunctionFacts& f : kFunctions) {
      for (FrameSharing sharing : kSharings) {
        depthOutputCase(entry, caller, report, f, *pixelFormatNamed(name), SampleRange::withinDepth,
                        kEveryDayGeometry, sharing, {{300, -7}});
      }
    }
  }
}

// --- host calls that fail inside get_frame ---

// Every fallible host call inside get_frame fails once, in turn: the call
// reports an error (the failed fetch's own, the function's out-of-memory
// message for a new frame, a fixed text for a new frame without a write
// address) or, when only the first clip's frame cannot be written, falls
// back to a new frame; no frame stays held.
QUORVANT_CASE void hostFailureCase(const PluginEntry& entry, Report& report, const FunctionFacts& f,
                                   FrameSharing sharing) {
  report.beginCase(Text() << f.name << " get_frame with each of its fallible host calls failing"
                          << " in turn, " << sharingName(sharing));
  Host host(entry);
  const Geometry& g = kEveryDayGeometry;
  host.setNewFramePitch(g.pitch);
  {
    Sources sources;
    for (int i = 0; i < f.clipCount; ++i) {
      sources.add(host, g, kYv12, pattern8(i + 1, LumaPattern::hashed), sharing);
    }
    const Integers integers = {{3, 4}};
    const ClipValue filter =
        clipOrFail(report, f.name, callFunction(host, f, sources.clips, integers));
    if (filter) {
      host.failFallibleCall(0);
      { const FrameHandle out = frameOrFail(report, host, filter, kFrameNumber); }
      const int calls = host.fallibleCalls();
      // A fetch for each clip, a write address, and a new frame unless
      // written in place.
      const bool inPlace = f.writesInPlace && sharing == FrameSharing::writable;
      report.check(calls == f.clipCount + 1 + (inPlace ? 0 : 1),
                   Text() << calls << " fallible host calls in get_frame");
      for (int k = 1; k <= calls + 1; ++k) {
        host.failFallibleCall(k);
        FrameResult out = host.getFrame(filter, kFrameNumber);
        host.failFallibleCall(0);
        if (out.frame) {
          // Only the first clip's write address failed (a new frame then),
          // or nothing failed.
          const bool written = k > calls ? inPlace : false;
          checkOutputFrame(report, f, sources, integers, kYv12, g, written, out.frame);
        } else {
          report.check(strcmp(out.error, kInjectedFrameFailure) == 0 ||
                           strcmp(out.error, f.outOfMemory) == 0 ||
                           strcmp(out.error, kNewFrameNotWritable) == 0,
                       Text() << "host call " << k << " failed: \"" << out.error << "\"");
        }
        out.frame = FrameHandle();
        for (int i = 0; i < f.clipCount; ++i) {
          report.check(sources.clips[i].references() == 2,
                       Text() << "host call " << k << " failed: clip " << i << " holds "
                              << sources.clips[i].references() << " references");
        }
        const HostCounts counts = host.counts();
        report.check(counts.frames == counts.framesKeptBySources,
                     Text() << "host call " << k << " failed: "
                            << counts.frames - counts.framesKeptBySources << " frame(s) left held");
      }
    }
  }
  host.dropKeptFrames();
  checkHostIsClean(report, host);
  report.endCase();
}

// --- destruction by the host ---

// When its last reference goes the host frees the filter, which releases
// its extra clips in reverse member order; then the host drops the first.
QUORVANT_CASE void destructionCase(const PluginEntry& entry, Report& report,
                                   const FunctionFacts& f) {
  report.beginCase(Text() << f.name << " freed by the host when its last reference goes");
  Host host(entry);
  {
    ClipValue filter;
    {
      Sources sources;
      for (int i = 0; i < f.clipCount; ++i) {
        sources.add(host, {128, 2, 128}, kYv12, pattern8(i + 1, LumaPattern::hashed),
                    FrameSharing::writable);
      }
      filter = clipOrFail(report, f.name, callFunction(host, f, sources.clips, Integers{{7, 8}}));
      const int frames[] = {0, 1, 2, 1};
      for (int n : frames) {
        if (filter) frameOrFail(report, host, filter, n);
      }
    }
    report.check(host.destructions().count() == 0, "a clip was destroyed while the filter held it");
    filter.reset();
  }
  report.check(host.counts().filtersFreed == 1,
               Text() << host.counts().filtersFreed << " free_filter calls");
  checkReleaseOrder(report, f, host.destructions().ids(), host.destructions().count());
  checkHostIsClean(report, host);
  report.endCase();
}

// --- the filter record ---

// The first clip stored and its whole description taken over (parity and
// audio are the host's to forward, so their callbacks stay unset);
// multi-instance; the contract check kept.
QUORVANT_CASE void filterRecordCase(const PluginEntry& entry, Report& report,
                                    const FunctionFacts& f) {
  report.beginCase(Text() << f.name << " fills its filter record");
  Host host(entry);
  {
    AVS_VideoInfo firstInfo = videoInfo(128, 4, kYv12);
    firstInfo.audio_samples_per_second = 48000;
    firstInfo.sample_type = 2;
    firstInfo.num_audio_samples = int64_t(1) << 35;
    firstInfo.nchannels = 2;
    AVS_VideoInfo extraInfo = videoInfo(128, 4, kYuy2);
    extraInfo.fps_numerator = 30000;
    extraInfo.fps_denominator = 1001;
    extraInfo.num_frames = 3;
    ClipValue clips[kMaxClips];
    for (int i = 0; i < f.clipCount; ++i) {
      clips[i] = host.sourceClip(i == 0 ? firstInfo : extraInfo,
                                 pattern8(i + 1, LumaPattern::hashed), FrameSharing::shared);
    }
    const ClipValue filter =
        clipOrFail(report, f.name, callFunction(host, f, clips, Integers{{1, 1}}));
    const AVS_FilterInfo* fi = filter.filterInfo();
    if (report.check(fi != nullptr, "the clip is not a C filter")) {
      report.check(fi->child != nullptr, "the first clip is not stored");
      report.check(memcmp(&fi->vi, &firstInfo, sizeof firstInfo) == 0,
                   "the description differs from the first clip's");
      report.check(fi->get_parity == nullptr && fi->get_audio == nullptr,
                   "parity or audio are not left to the host");
      report.check(host.lastMtMode() == AVS_MT_MULTI_INSTANCE,
                   Text() << "MT mode " << host.lastMtMode() << ", expected multi-instance");
      report.check(host.lastContractAnswer() == 0, "the contract check is not answered 0");
      report.check(host.sendCacheHint(filter, AVS_CACHE_GET_MT_THREADS, 4) == 0,
                   "the thread count is not answered 0");
    }
  }
  checkHostIsClean(report, host);
  report.endCase();
}

}  // namespace

void runCEntryCases(const PluginEntry& entry, EntryCaller caller, Report& report) {
  entryCase(entry, caller, report);
  if (caller || !Host::offersPropertyFrames()) {
    everyFunctionAtWork(entry, caller, report);
    return;
  }
  twoEnvironmentsCase(entry, report);
  outputCases(entry, report);
  depthOutputCases(entry, report);
  for (const FunctionFacts& f : kFunctions) fetchOrderCase(entry, report, f);
  for (FrameSharing sharing : kSharings) {
    for (int v = 0; v < kWorkedValueCount; ++v) {
      workedValueCase(entry, report, atEightBits(kWorkedValues[v]), sharing);
    }
    for (int v = 0; v < kDepthWorkedValueCount; ++v) {
      workedValueCase(entry, report, kDepthWorkedValues[v], sharing);
    }
  }
  // On the short geometries, where the last row matters most, and on every
  // pair of bytes.
  for (int e = 0; e < kExpressionCount; ++e) {
    for (FrameSharing sharing : kSharings) {
      for (int g = 0; g < kShortGeometryCount; ++g) {
        expressionCase(entry, report, kExpressions[e], kGeometries[g], sharing);
      }
      expressionCase(entry, report, kExpressions[e], kGeometries[kGeometryCount - 1], sharing);
    }
  }
  checkCases(entry, report);
  for (const FunctionFacts& f : kFunctions) {
    for (FrameSharing sharing : kSharings) {
      hostFailureCase(entry, report, f, sharing);
    }
    destructionCase(entry, report, f);
    filterRecordCase(entry, report, f);
  }
}

}  // namespace quorvant::test::avsc
