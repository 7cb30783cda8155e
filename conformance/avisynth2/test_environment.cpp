/*
 * Implements the conformance host's script environment. AddFunction fills a fixed table that call
 * searches by name, checking the argument count and each type letter before running the creator.
 * makeFrame puts each frame's planes in one allocated block between guard bytes, prefilled with
 * newFrameByte, and keeps the record until collectFrames or the destructor frees it. NewVideoFrame
 * and the sources' fetches go through hostCall, which counts them and throws kInjectedFailure at
 * the number failHostCall chose. ThrowError and the host's own failures leave as a ScriptError
 * exception; unused interface methods only count an unexpected call.
 */
#include "conformance/avisynth2/test_environment.h"

#include "base/c_runtime.h"

namespace quorvant::test {

const char kInjectedFailure[] = "conformance host: injected failure";

namespace {

const char kOutOfFrames[] = "conformance host: out of frames";
const char kArgumentsDoNotMatch[] = "conformance host: arguments do not match";
const char kUnknownFunction[] = "conformance host: no such function";

// Only 'c' and 'i' are known; any other letter in a parameter string makes every call of that
// function fail to match.
bool argumentMatches(char letter, const AVSValue& value) {
  switch (letter) {
    case 'c':
      return value.IsClip();
    case 'i':
      return value.IsInt();
    default:
      return false;
  }
}

}  // namespace

// Example: pitch 144, height 3 gives luma 432 bytes, chroma pitch 72 and chroma planes of 72 * 2 =
// 144 bytes each, the odd height rounded up.
PlaneGeometry planeGeometry(const FrameLayout& layout) {
  PlaneGeometry g;
  g.lumaSize = layout.pitch * layout.height;
  g.chromaPitch = layout.pitch / 2;
  g.chromaSize = g.chromaPitch * ((layout.height + 1) / 2);
  return g;
}

TestEnvironment::TestEnvironment(int flags) : cpuFlags(flags) {}

TestEnvironment::~TestEnvironment() {
  // Frames still held here would be a fault of the code under test; the
  // cases report it. Their memory goes back either way.
  for (int i = 0; i < frameCount; ++i) {
    free(frames[i]->block);
    delete frames[i];
  }
}

int TestEnvironment::GetCPUFlags() { return cpuFlags; }

// Only the format string travels; the variadic arguments are never formatted, so the message
// points at the plugin's own text.
void TestEnvironment::ThrowError(const char* fmt, ...) { throw ScriptError{fmt}; }

void TestEnvironment::AddFunction(const char* name, const char* params, ApplyFunc apply,
                                  void* user_data) {
  // A full table drops the registration and counts it as unexpected, so the function count then
  // differs.
  if (registered == kMaxFunctions) {
    unexpected();
    return;
  }
  table[registered++] = RegisteredFunction{name, params, apply, user_data};
}

PVideoFrame TestEnvironment::NewVideoFrame(const VideoInfo& vi, int align) {
  hostCall();
  ++newFrameCount;
  // Any other alignment is counted as unexpected but still served.
  if (align != FRAME_ALIGN) unexpected();
  // Example: width 130 gives pitch 144, width 128 stays 128.
  const int rounded = (vi.width + 15) & ~15;
  return makeFrame(FrameLayout{vi.width, vi.height, newFramePitch ? newFramePitch : rounded});
}

PVideoFrame TestEnvironment::makeFrame(const FrameLayout& layout) {
  // More than kMaxFrames live records raise the same error as a failed allocation.
  if (frameCount == kMaxFrames) throw ScriptError{kOutOfFrames};
  const PlaneGeometry g = planeGeometry(layout);
  const int dataSize = g.lumaSize + 2 * g.chromaSize;
  HostFrame* host = new HostFrame();
  // Example: 130x3 at pitch 144 gives 432 + 2 * 144 = 720 data bytes and a block of 848.
  host->blockSize = kGuardBytes + dataSize + kGuardBytes;
  host->block = static_cast<uint8_t*>(malloc(size_t(host->blockSize)));
  if (!host->block) {
    delete host;
    throw ScriptError{kOutOfFrames};
  }
  memset(host->block, kGuardValue, size_t(host->blockSize));
  uint8_t* data = host->block + kGuardBytes;
  // The guard bytes keep kGuardValue; the planes get a known pattern, so bytes a filter never
  // wrote can be told apart.
  for (int i = 0; i < dataSize; ++i) data[i] = newFrameByte(i);

  host->buffer.data = data;
  host->buffer.data_size = dataSize;
  host->buffer.sequence_number = 0;
  host->buffer.refcount = 1;  // one frame uses it: writable once one handle holds the frame
  host->frame.refcount = 0;   // the handle below takes the first count
  host->frame.vfb = &host->buffer;
  host->frame.offset = 0;
  host->frame.pitch = layout.pitch;
  host->frame.row_size = layout.width;
  host->frame.height = layout.height;
  // Chroma follows luma back to back, U then V, which is the layout PatternClip fills in one run.
  host->frame.offsetU = g.lumaSize;
  host->frame.offsetV = g.lumaSize + g.chromaSize;
  host->frame.pitchUV = g.chromaPitch;
  frames[frameCount++] = host;
  return PVideoFrame(&host->frame);
}

void TestEnvironment::hostCall() {
  ++hostCallCount;
  // After the chosen call the count moves past failAt, so only that one call throws until
  // failHostCall or collectFrames resets it.
  if (failAt != 0 && hostCallCount == failAt) throw ScriptError{kInjectedFailure};
}

void TestEnvironment::failHostCall(int number) {
  failAt = number;
  // Resetting the count makes `number` count from the next host call.
  hostCallCount = 0;
}

AVSValue TestEnvironment::call(const char* name, const AVSValue* args, int count) {
  for (int i = 0; i < registered; ++i) {
    const RegisteredFunction& f = table[i];
    if (strcmp(f.name, name) != 0) continue;
    int letters = 0;
    while (f.params[letters]) ++letters;
    // The first entry with the name decides: a mismatch throws rather than going on to a later
    // entry of the same name.
    if (letters != count) throw ScriptError{kArgumentsDoNotMatch};
    for (int a = 0; a < count; ++a) {
      if (!argumentMatches(f.params[a], args[a])) throw ScriptError{kArgumentsDoNotMatch};
    }
    return f.apply(AVSValue(args, count), f.userData, this);
  }
  throw ScriptError{kUnknownFunction};
}

int TestEnvironment::framesHeld() const {
  int held = 0;
  for (int i = 0; i < frameCount; ++i) {
    // The last handle of a frame also drops the buffer's count: idle is 0 and 0.
    if (frames[i]->frame.refcount != 0 || frames[i]->buffer.refcount != 0) ++held;
  }
  return held;
}

bool TestEnvironment::guardsIntact() const {
  for (int i = 0; i < frameCount; ++i) {
    const HostFrame& host = *frames[i];
    // Each block has kGuardBytes at its start and at its end; both must still hold kGuardValue.
    const uint8_t* tail = host.block + host.blockSize - kGuardBytes;
    for (int b = 0; b < kGuardBytes; ++b) {
      if (host.block[b] != kGuardValue || tail[b] != kGuardValue) return false;
    }
  }
  return true;
}

void TestEnvironment::collectFrames() {
  int kept = 0;
  for (int i = 0; i < frameCount; ++i) {
    HostFrame* host = frames[i];
    // Idle frames are freed; held ones move down in their order, so their records stay valid for a
    // later count.
    if (host->frame.refcount == 0 && host->buffer.refcount == 0) {
      free(host->block);
      delete host;
    } else {
      frames[kept++] = host;
    }
  }
  frameCount = kept;
  // The function table and the new-frame pitch stay; counters and any pending injected failure are
  // cleared for the next run.
  newFrameCount = 0;
  hostCallCount = 0;
  failAt = 0;
  unexpectedCallCount = 0;
}

// --- never used by the plugin: counted, answered with nothing ---

char* TestEnvironment::SaveString(const char*, int) {
  // Each of these counts one unexpected call and answers with a null, zero, false or empty value.
  unexpected();
  return nullptr;
}
char* TestEnvironment::Sprintf(const char*, ...) {
  unexpected();
  return nullptr;
}
char* TestEnvironment::VSprintf(const char*, va_list) {
  unexpected();
  return nullptr;
}
bool TestEnvironment::FunctionExists(const char*) {
  unexpected();
  return false;
}
AVSValue TestEnvironment::Invoke(const char*, const AVSValue, const char**) {
  unexpected();
  return AVSValue();
}
AVSValue TestEnvironment::GetVar(const char*) {
  unexpected();
  return AVSValue();
}
bool TestEnvironment::SetVar(const char*, const AVSValue&) {
  unexpected();
  return false;
}
bool TestEnvironment::SetGlobalVar(const char*, const AVSValue&) {
  unexpected();
  return false;
}
void TestEnvironment::PushContext(int) { unexpected(); }
void TestEnvironment::PopContext() { unexpected(); }
bool TestEnvironment::MakeWritable(PVideoFrame*) {
  unexpected();
  return false;
}
void TestEnvironment::BitBlt(BYTE*, int, const BYTE*, int, int, int) { unexpected(); }
void TestEnvironment::AtExit(ShutdownFunc, void*) { unexpected(); }
void TestEnvironment::CheckVersion(int) { unexpected(); }
PVideoFrame TestEnvironment::Subframe(PVideoFrame, int, int, int, int) {
  unexpected();
  return PVideoFrame();
}
int TestEnvironment::SetMemoryMax(int) {
  unexpected();
  return 0;
}
int TestEnvironment::SetWorkingDir(const char*) {
  unexpected();
  return 0;
}
void* TestEnvironment::ManageCache(int, void*) {
  unexpected();
  return nullptr;
}
bool TestEnvironment::PlanarChromaAlignment(PlanarChromaAlignmentMode) {
  unexpected();
  return false;
}
PVideoFrame TestEnvironment::SubframePlanar(PVideoFrame, int, int, int, int, int, int, int) {
  unexpected();
  return PVideoFrame();
}

}  // namespace quorvant::test
