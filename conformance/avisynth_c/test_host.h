// Our host of the C plugin interface, for the C entry's conformance program
// and the gtest suites (tests/c_host), written from the interface's facts
// over interfaces/avisynth_c.h and the C runtime alone, so that it builds
// into a freestanding Windows DLL (our own AviSynth.dll) as well as a Linux
// shared library, which the conformance program opens and the gtest suites
// link. That library exports the host functions a C plugin looks up (avs_*;
// on 32-bit Windows __stdcall, under the plain names as well as the
// decorated ones, as the real host library does) and calls the plugin's
// entry from inside itself, as AviSynth+ does.
//
// Its frames have the planes of their pixel type (Y, U and V by the type's
// subsampling, Y alone, or with alpha; two bytes a sample above 8 bits) and
// a property map, which a new frame made with avs_new_video_frame_p_a
// copies from its source frame. Built as an older host
// (QUORVANT_C_TEST_HOST_OLDER: before frame properties reached the C
// interface), it does not export avs_new_video_frame_p_a.
//
// It keeps the interface's reference rules and is strict where the real
// host is silent: it counts clips, handles and frames still held, bytes
// written outside a plane's rows (guard bytes around every plane, and in
// place of the planes a frame does not have), frames returned together with
// an error, uses of an environment after the call that lent it, and, on
// 32-bit Windows, calls of the plugin's functions that did not remove their
// own arguments from the stack; it can make any host call that has a
// failure channel fail.
//
// Frames may be asked for from several threads at once, each thread through
// a filter instance of its own over shared sources (as AviSynth+ does under
// Prefetch): references, counts and the host's shared records are atomic or
// locked. Everything else (calls, settings, reading counts and logs) is done
// from one thread while no frame is being asked for.
#ifndef QUORVANT_CONFORMANCE_AVISYNTH_C_TEST_HOST_H
#define QUORVANT_CONFORMANCE_AVISYNTH_C_TEST_HOST_H

#include <stdint.h>

#include "conformance/avisynth_c/plugin_entry.h"
#include "conformance/case_list.h"
#include "interfaces/avisynth_c.h"

// The host's own side, for the gtest suites that link the Linux library.
// The Windows DLL exports only the host functions and the run of the cases.
#if defined(_WIN32)
#define QUORVANT_C_TEST_HOST_API
#else
#define QUORVANT_C_TEST_HOST_API __attribute__((visibility("default")))
#endif

namespace quorvant::test::avsc {

class HostState;

// The planes of a frame, by index.
enum PlaneIndex { kPlaneY, kPlaneU, kPlaneV, kPlaneA };
constexpr int kFramePlanes = 4;

// One plane's bytes: row size, rows, pitch. A plane that a frame does not
// have is all 0.
struct PlaneLayout {
  int rowSize;
  int height;
  int pitch;
};
struct FrameLayout {
  PlaneLayout planes[kFramePlanes];
};
// The planes of a frame of `vi`, by its pixel type: Y, U and V by the
// type's subsampling, Y alone (greyscale), or with alpha; packed types and
// planar RGB one plane (all that a plugin reads of them). `lumaPitch` in
// bytes; U and V get it divided by their subsampling, alpha all of it; 0,
// and for packed types: each plane's row size rounded up to 64.
QUORVANT_C_TEST_HOST_API FrameLayout frameLayout(const AVS_VideoInfo& vi, int lumaPitch);

// The byte that the host's new frames hold everywhere before a plugin
// writes them.
constexpr uint8_t kNewFrameByte = 0xE7;

// What a source clip's frames hold, over every plane's whole pitch: luma
// samples of `bits` bits (two bytes, little-endian, above 8) by a pattern of
// the case list, the hashed one within the range; every other plane's
// bytes hashed by the clip's id and the frame number.
struct SourcePattern {
  int id;  // 1 and up; names the clip in the logs
  LumaPattern luma;
  int constant;  // the constant pattern's sample
  int bits;
  SampleRange range;
};
// A luma pattern of 8-bit samples within their range.
constexpr SourcePattern pattern8(int id, LumaPattern luma, int constant = 0) {
  return SourcePattern{id, luma, constant, 8, SampleRange::withinDepth};
}
// Luma sample x of row y of frame n.
QUORVANT_C_TEST_HOST_API int lumaSample(const SourcePattern& pattern, int n, int x, int y);
// Byte x of row y of frame n's plane (a PlaneIndex).
QUORVANT_C_TEST_HOST_API uint8_t sourceByte(const SourcePattern& pattern, int plane, int n, int x,
                                            int y);
// The property map of frame n of source clip `id`, as a token.
QUORVANT_C_TEST_HOST_API long sourceProperties(int id, int n);

// Source clips hand out each frame either fresh (held only by the caller,
// hence writable) or shared (the clip keeps a reference to every frame it
// handed out, as a cache does).
enum class FrameSharing { writable, shared };

// One counted reference to a clip, as a script variable holds it.
class QUORVANT_C_TEST_HOST_API ClipValue {
 public:
  ClipValue() = default;
  ~ClipValue() { reset(); }
  ClipValue(const ClipValue& other);
  ClipValue& operator=(const ClipValue& other);
  ClipValue(ClipValue&& other) noexcept : value(other.value) { other.value = kNoClip; }
  ClipValue& operator=(ClipValue&& other) noexcept;

  explicit operator bool() const { return value.type == AVS_TYPE_CLIP; }
  const AVS_Value& get() const { return value; }
  // References held on the clip, this one included; 0 for no clip.
  int references() const;
  // The filter's record when the clip is a C filter, else null.
  const AVS_FilterInfo* filterInfo() const;
  void reset();

 private:
  friend class Host;
  static constexpr AVS_Value kNoClip = {AVS_TYPE_VOID, 0, {nullptr}};
  explicit ClipValue(const AVS_Value& taken) : value(taken) {}
  AVS_Value value = kNoClip;
};

// One reference to a frame, released with the handle.
class QUORVANT_C_TEST_HOST_API FrameHandle {
 public:
  FrameHandle() = default;
  explicit FrameHandle(AVS_VideoFrame* held) : frame(held) {}
  ~FrameHandle();
  FrameHandle(const FrameHandle&) = delete;
  FrameHandle& operator=(const FrameHandle&) = delete;
  FrameHandle(FrameHandle&& other) noexcept : frame(other.frame) { other.frame = nullptr; }
  FrameHandle& operator=(FrameHandle&& other) noexcept;

  explicit operator bool() const { return frame != nullptr; }
  const PlaneLayout& layout(int plane) const;
  const uint8_t* bytes(int plane) const;
  // The id of the source clip whose frame it is; 0 for a new frame of the
  // host.
  int madeBy() const;
  // Its property map, as a token: 0 is the empty map.
  long properties() const;

 private:
  AVS_VideoFrame* frame = nullptr;
};

// A script call's answer: a clip, or the text it failed with.
struct CallResult {
  ClipValue clip;
  const char* error = nullptr;
};

// A frame request's answer: the frame, or the text it failed with.
struct FrameResult {
  FrameHandle frame;
  const char* error = nullptr;
};

struct Registration {
  const char* name;
  const char* parameters;
  AVS_ApplyFunc apply;
  void* userData;
};

// Things still held and faults seen, over the host's life.
struct HostCounts {
  int clips;    // clip objects alive
  int handles;  // clip handles alive
  int frames;   // frames alive
  int framesKeptBySources;
  int guardBytesOverwritten;  // found when a frame is freed
  int framesReturnedWithError;
  int deadEnvironmentUses;
  int nullFramesWithoutError;
  int callsNotPoppingArguments;  // 32-bit Windows only
  int filtersFreed;              // free_filter calls
};

// A log of clip ids, in order.
class QUORVANT_C_TEST_HOST_API ClipLog {
 public:
  ClipLog() = default;
  ~ClipLog();
  ClipLog(const ClipLog&) = delete;
  ClipLog& operator=(const ClipLog&) = delete;

  void record(int id);
  int count() const { return recorded; }
  const int* ids() const { return entries; }

 private:
  int* entries = nullptr;
  int recorded = 0;
  int capacity = 0;
};

// The entry of the plugin library at `path`, opened as AviSynth+ opens it
// (it stays loaded); none when it cannot be opened (the reason is printed)
// or has no entry.
QUORVANT_C_TEST_HOST_API PluginEntry loadPlugin(const char* path);

// One script environment of the host: calls the plugin's entry in its
// constructor, as the host does when a script environment loads the
// plugin, and owns every object made through it.
class QUORVANT_C_TEST_HOST_API Host {
 public:
  // Calls the entry from this library, or, with `caller`, from the
  // program: from a module that does not have the host's functions.
  explicit Host(const PluginEntry& entry, EntryCaller caller = nullptr);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // The entry's answer; null when it was not called (no C entry) or refused
  // (it left its argument on the stack).
  const char* description() const;
  // Whether the C entry removed its argument from the stack (on 32-bit
  // Windows; always true elsewhere).
  bool entryPoppedItsArgument() const;
  // Whether this host exports avs_new_video_frame_p_a (not as an older
  // host).
  static bool offersPropertyFrames();
  int registrationCount() const;
  const Registration& registration(int index) const;

  // The flag word avs_get_cpu_flags answers (default: every flag of the
  // processor's family that the library reads, kAllCpuFlags).
  void setCpuFlags(int flags);
  // The luma pitch of the host's new frames, in bytes (0: as for sources).
  void setNewFramePitch(int pitch);

  // A source clip of `vi` holding `pattern`, with this luma pitch in bytes
  // (see frameLayout).
  ClipValue sourceClip(const AVS_VideoInfo& vi, const SourcePattern& pattern, FrameSharing sharing,
                       int lumaPitch = 0);
  // Frames kept by shared sources are released (a cache being flushed).
  void dropKeptFrames();

  // Calls a registered function as a script would, with arguments borrowed
  // for the call. After a clip result the host asks the filter its MT mode
  // (hint 509) and runs the contract check (hint 1000).
  CallResult call(const char* name, const AVS_Value* args, int count);
  int lastMtMode() const;
  int lastContractAnswer() const;
  // Sends a cache hint to a filter as the host would; answers its reply.
  int sendCacheHint(const ClipValue& filter, int hint, int range);

  // Frame n of a clip, through the host's error handling.
  FrameResult getFrame(const ClipValue& clip, int n);

  // Source clips that handed out frames, and that were destroyed, by id.
  const ClipLog& fetches() const;
  const ClipLog& destructions() const;

  // Fault injection: every host call with a failure channel (avs_get_frame,
  // avs_new_video_frame_a and _p_a, avs_get_write_ptr_p of Y) is counted;
  // the k-th one after arming fails (k = 0 disarms). fallibleCalls counts since
  // arming.
  void failFallibleCall(int k);
  int fallibleCalls() const;

  HostCounts counts() const;

 private:
  HostState* state;
};

// What an injected failure of avs_get_frame reports.
extern QUORVANT_C_TEST_HOST_API const char kInjectedFrameFailure[];

}  // namespace quorvant::test::avsc

#endif  // QUORVANT_CONFORMANCE_AVISYNTH_C_TEST_HOST_H
