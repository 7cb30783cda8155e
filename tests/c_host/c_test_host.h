// A host of the C plugin interface for the tests: a shared library that
// exports the host functions a C plugin looks up (avs_*), with the interface's
// reference rules, and loads a plugin by its path as the real host does. Its
// frames have the planes of their pixel type (Y, U and V by the type's
// subsampling, Y alone, or with alpha; two bytes a sample above 8 bits) and
// a property map, which a new frame made with avs_new_video_frame_p_a copies
// from its source frame. It is strict where the real host is silent: it
// counts frames and clips still held, writes past a plane's rows (guard
// bytes around every plane, and in place of the planes a frame does not
// have), frames returned together with an error, uses of an environment
// after the call that lent it, and it can make any host call that has a
// failure channel fail.
//
// Built a second time as an older host (QUORVANT_C_TEST_HOST_OLDER: before
// frame properties reached the C interface), which does not export
// avs_new_video_frame_p_a.
#ifndef QUORVANT_TESTS_C_HOST_C_TEST_HOST_H
#define QUORVANT_TESTS_C_HOST_C_TEST_HOST_H

#include <stdint.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "interfaces/avisynth_c.h"

#define QUORVANT_C_TEST_HOST_API __attribute__((visibility("default")))

namespace quorvant::test::c_host {

class HostState;

// Source clips hand out each frame either fresh (held only by the caller,
// hence writable) or shared (the clip keeps a reference, as a cache does).
enum class FrameSharing { writable, shared };

// A clip's description (default: planar 4:2:0, 8 bits).
QUORVANT_C_TEST_HOST_API AVS_VideoInfo videoInfo(int width, int height, int frames,
                                                 unsigned pixelType = AVS_CS_YV12);

// One plane of a frame over its whole pitch and height (all sizes in
// bytes); a plane the frame does not have is 0 by 0 with pitch 0.
struct PlaneBytes {
  int pitch = 0;
  int rowSize = 0;
  int height = 0;
  std::vector<uint8_t> bytes;

  uint8_t at(int x, int y) const { return bytes[size_t(y) * size_t(pitch) + size_t(x)]; }
  uint8_t& at(int x, int y) { return bytes[size_t(y) * size_t(pitch) + size_t(x)]; }
};

struct QUORVANT_C_TEST_HOST_API FrameBytes {
  PlaneBytes y, u, v, a;
  bool operator==(const FrameBytes& other) const;
};

// A frame's property map, as far as the tests use it: integers by name.
using FrameProperties = std::map<std::string, int64_t>;

// The byte that new frames hold everywhere before a plugin writes them.
constexpr uint8_t kNewFrameByte = 0xE7;

// A byte of a source clip's frame n at column x (padding included), row y
// of `plane` (AVS_PLANAR_Y, _U, _V or _A): every value occurs.
QUORVANT_C_TEST_HOST_API uint8_t sourceByte(uint32_t seed, int plane, int n, int x, int y);

// One counted reference to a clip, as a script variable holds it.
class QUORVANT_C_TEST_HOST_API ClipValue {
 public:
  ClipValue() = default;
  ~ClipValue();
  ClipValue(const ClipValue& other);
  ClipValue& operator=(const ClipValue& other);
  ClipValue(ClipValue&& other) noexcept;
  ClipValue& operator=(ClipValue&& other) noexcept;

  explicit operator bool() const { return value.type == AVS_TYPE_CLIP; }
  const AVS_Value& get() const { return value; }
  const AVS_VideoInfo& videoInfo() const;
  // References held on the clip, this one included.
  long references() const;
  // The filter's record when the clip is a C filter, else null.
  const AVS_FilterInfo* filterInfo() const;

 private:
  friend class Host;
  explicit ClipValue(AVS_Value taken) : value(taken) {}
  AVS_Value value = {AVS_TYPE_VOID, 0, {nullptr}};
};

// A script argument: a clip (borrowed from the caller for the call) or an
// integer.
struct Argument {
  Argument(const ClipValue& clip) : value(clip.get()) {}
  Argument(int integer) : value{AVS_TYPE_INT, 0, {nullptr}} { value.d.integer = integer; }
  AVS_Value value;
};

// What a script call answers: a clip, or the error text it failed with.
struct CallResult {
  ClipValue clip;
  std::string error;
};

// What a frame request answers: the frame's bytes, its properties and the
// name of the source clip that made the frame (empty for a new frame of the
// host), or the error text it failed with.
struct FrameResult {
  bool ok = false;
  FrameBytes bytes;
  FrameProperties properties;
  std::string madeBy;
  std::string error;
};

// The byte of a source clip's frame n at column x in bytes (padding
// included), row y of `plane` (AVS_PLANAR_Y, _U, _V or _A).
using SourceBytes = std::function<uint8_t(int plane, int n, int x, int y)>;

struct Registration {
  std::string name;
  std::string parameters;
  AVS_ApplyFunc apply;
  void* userData;
};

// Things still held and faults seen, over the host's life.
struct HostCounts {
  long clips;    // clip objects alive
  long handles;  // clip handles alive
  long frames;   // frames alive
  long framesKeptBySources;
  long guardBytesOverwritten;  // bytes outside a plane's rows changed, found when freed
  long framesReturnedWithError;
  long deadEnvironmentUses;
  long nullFramesWithoutError;
  long filtersFreed;  // free_filter calls
};

class QUORVANT_C_TEST_HOST_API Host {
 public:
  Host();
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Opens the library by its path and calls its C entry, looked up in the
  // host's order (avisynth_c_plugin_init2, then avisynth_c_plugin_init).
  // Answers the entry's result; `entryName()` says which entry was called.
  // Throws std::runtime_error when the library cannot be opened or has no
  // C entry.
  std::string loadPlugin(const std::string& path);
  const std::string& entryName() const;
  const std::vector<Registration>& registrations() const;

  // The flag word avs_get_cpu_flags answers (default: MMX to SSE2, AVX2 and
  // the AVX-512 flags up to the fast group, and on ARM NEON).
  void setCpuFlags(int flags);
  // Whether this host exports avs_new_video_frame_p_a (not as an older host).
  bool offersPropertyFrames() const;

  // A source clip of `vi` whose frames hold sourceByte(seed, ...) over every
  // plane's whole pitch. `name` is logged when the clip is destroyed and
  // when it hands out a frame.
  ClipValue sourceClip(const AVS_VideoInfo& vi, uint32_t seed, FrameSharing policy,
                       const std::string& name = "");
  // The same with bytes of the caller's choice, a luma pitch in bytes of its
  // choice (0: each plane's row size rounded up to the frame alignment; else
  // U and V get the luma pitch divided by their subsampling, rounded up to
  // whole samples, and alpha the luma pitch) and properties on every frame.
  ClipValue sourceClip(const AVS_VideoInfo& vi, SourceBytes bytes, FrameSharing policy,
                       const std::string& name, int lumaPitch = 0,
                       const FrameProperties& properties = {});
  // The luma pitch of the host's new frames (0: as for sources).
  void setNewFramePitch(int lumaPitch);
  // Frames kept by shared sources are released (a cache being flushed).
  void dropKeptFrames();
  // Names of destroyed source clips, in order.
  std::vector<std::string> destroyedClips() const;
  // Names of the source clips that handed out frames, in order.
  std::vector<std::string> fetchedClips() const;

  // Calls a registered function as a script would. After a clip result the
  // host asks the filter its MT mode (hint 509) and runs the contract check
  // (hint 1000); see lastMtMode and lastContractAnswer.
  CallResult call(const std::string& name, const std::vector<Argument>& args);
  int lastMtMode() const;
  int lastContractAnswer() const;
  // Sends a cache hint to a filter as the host would; answers its reply.
  int sendCacheHint(const ClipValue& filter, int hint, int range);

  // Frame n of a clip, through the host's error handling.
  FrameResult getFrame(const ClipValue& clip, int n);

  // Fault injection: every host call with a failure channel (avs_get_frame,
  // avs_new_video_frame_a and _p_a, avs_get_write_ptr_p of Y) is counted;
  // the k-th one after arming fails (k = 0 disarms). fallibleCalls counts
  // since arming.
  void failFallibleCall(long k);
  long fallibleCalls() const;

  HostCounts counts() const;

 private:
  std::unique_ptr<HostState> state;
};

}  // namespace quorvant::test::c_host

// For a program that opens the test host privately (RTLD_LOCAL): loads the
// plugin, calls Sign on a 128x2 clip and checks one frame. Answers the number
// of registrations when the frame's first byte is right, else -1.
extern "C" QUORVANT_C_TEST_HOST_API int quorvant_c_test_host_smoke(const char* pluginPath);

#endif  // QUORVANT_TESTS_C_HOST_C_TEST_HOST_H
