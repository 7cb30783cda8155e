/*
 * Implements a strict test host for C plugins. The exported avs_* functions give plugins clip
 * handles, frames and environments, while the Host class loads a plugin, calls its registered
 * functions and fetches frames. A HostState owned by each Host is reached from every environment,
 * clip and frame, and holds the live counts, the registrations and the fault-injection counter.
 * Each frame sits on a FrameBuffer whose planes lie between guard bytes, which are checked when
 * the buffer is freed. Source clips render bytes from a callback, while filter clips wrap the
 * plugin's AVS_FilterInfo and forward requests to its get_frame, or to the child when get_frame is
 * null.
 */
#include "tests/c_host/c_test_host.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>

// Gives each declared host function C linkage and default visibility, so its avs_ name leaves the
// library unmangled.
#define QUORVANT_C_TEST_HOST_EXPORT extern "C" QUORVANT_C_TEST_HOST_API

// Every host function the interface offers a plugin: those that the plugin
// looks up (declared from the same list, so their types cannot drift), and
// the others a plugin may call.
#define QUORVANT_DECLARE_HOST_FUNCTION(name, result, params) \
  QUORVANT_C_TEST_HOST_EXPORT result avs_##name params;
// Each list entry expands to one exported prototype; the optional list is skipped when
// QUORVANT_C_TEST_HOST_OLDER is set.
QUORVANT_AVS_C_FUNCTIONS(QUORVANT_DECLARE_HOST_FUNCTION)
#ifndef QUORVANT_C_TEST_HOST_OLDER
QUORVANT_AVS_C_OPTIONAL_FUNCTIONS(QUORVANT_DECLARE_HOST_FUNCTION)
#endif
#undef QUORVANT_DECLARE_HOST_FUNCTION
QUORVANT_C_TEST_HOST_EXPORT void avs_release_value(AVS_Value value);
QUORVANT_C_TEST_HOST_EXPORT int avs_get_version(AVS_Clip* clip);
QUORVANT_C_TEST_HOST_EXPORT int avs_check_version(AVS_ScriptEnvironment* env, int version);
QUORVANT_C_TEST_HOST_EXPORT AVS_VideoFrame* avs_copy_video_frame(AVS_VideoFrame* frame);
QUORVANT_C_TEST_HOST_EXPORT int avs_make_writable(AVS_ScriptEnvironment* env,
                                                  AVS_VideoFrame** frame);
QUORVANT_C_TEST_HOST_EXPORT char* avs_save_string(AVS_ScriptEnvironment* env, const char* s,
                                                  int length);
QUORVANT_C_TEST_HOST_EXPORT const char* avs_get_error(AVS_ScriptEnvironment* env);
QUORVANT_C_TEST_HOST_EXPORT void avs_bit_blt(AVS_ScriptEnvironment* env, uint8_t* dst,
                                             int dst_pitch, const uint8_t* src, int src_pitch,
                                             int row_size, int height);

namespace quorvant::test::c_host {
namespace {

// The version that avs_get_version answers; avs_check_version accepts any requested version up to
// it.
constexpr int kInterfaceVersion = 12;
// A write that runs more than this many bytes past a plane's end reaches the next plane and is not
// counted.
constexpr int kGuardSize = 64;
// Every guard byte starts at this value; any other value found there when the buffer is freed
// counts as overwritten.
constexpr uint8_t kGuardByte = 0x5A;
// The x86 flags, and on ARM the flag of its own that AviSynth+ reports there.
// On x86 those of a processor with every set the library has forms for, up
// to the fast AVX-512 group: the library checks the processor itself.
#if defined(__aarch64__) || defined(_M_ARM64)
constexpr int kDefaultCpuFlags =
    AVS_CPU_MMX | AVS_CPU_INTEGER_SSE | AVS_CPU_SSE | AVS_CPU_SSE2 | AVS_CPU_ARM_NEON;
#else
constexpr int kDefaultCpuFlags = AVS_CPU_MMX | AVS_CPU_INTEGER_SSE | AVS_CPU_SSE | AVS_CPU_SSE2 |
                                 AVS_CPU_AVX2 | AVS_CPU_AVX512F | AVS_CPU_AVX512BW |
                                 AVS_CPU_AVX512VL | AVS_CPU_AVX512_BASE | AVS_CPU_AVX512_FAST;
#endif

// Expects a positive multiple. For example, roundUp(70, 64) = (70 + 63) / 64 * 64 = 128.
int roundUp(int value, int multiple) { return (value + multiple - 1) / multiple * multiple; }

// 0 for Y (also the default plane 0), 1 for U, 2 for V, 3 for A.
int planeIndex(int plane) {
  // Clearing bit 8 maps the aligned variants like the plain ids; any unknown id falls to 0, the
  // luma plane.
  switch (plane & ~8) {  // without the "aligned" modifier
    case AVS_PLANAR_U:
      return 1;
    case AVS_PLANAR_V:
      return 2;
    case AVS_PLANAR_A:
      return 3;
    default:
      return 0;
  }
}

constexpr int kPlaneCount = 4;
// Listed in planeIndex order, so kPlanes[i] names the layout stored in planes[i].
constexpr int kPlanes[kPlaneCount] = {AVS_PLANAR_Y, AVS_PLANAR_U, AVS_PLANAR_V, AVS_PLANAR_A};

// The planes of a pixel type's frames, decoded from its bit fields as the
// host does. Types that are not planar (YUY2, packed RGB) are laid out as
// 8-bit 4:2:0: a plugin reads no more of them than the first plane.
struct FrameShape {
  // 1 for 8 bits, 4 for float, 2 for every other depth.
  int sampleBytes = 1;
  // Y, U, V and A in that order; the default is the fallback for non-planar types: three planes,
  // no alpha.
  bool planes[kPlaneCount] = {true, true, true, false};
  int shiftX = 1;  // of U and V, log2
  int shiftY = 1;
};

// A subsampling field: 3 none, 0 by 2, 1 by 4.
int subsamplingShift(unsigned field) { return field == 3 ? 0 : field == 1 ? 2 : 1; }

// The top bit gates all decoding. Bits 16 to 18 give the sample size, bit 28 planar RGB, bits 0 to
// 2 and 8 to 10 the horizontal and vertical subsampling fields, all three top bits together
// greyscale, and bit 27 alpha.
FrameShape frameShape(int pixelType) {
  const unsigned type = unsigned(pixelType);
  FrameShape shape;
  // A type without the top bit keeps the 8-bit 4:2:0 fallback shape.
  if (!(type & 0x80000000u)) return shape;
  switch ((type >> 16) & 7) {
    case 0:
      shape.sampleBytes = 1;
      break;
    case 2:
      shape.sampleBytes = 4;  // float
      break;
    default:
      shape.sampleBytes = 2;
  }
  // Returns before the alpha bit is read, so planes[3] stays false for these types.
  if (type & 0x10000000u) {  // planar RGB: three planes of the full size
    shape.shiftX = shape.shiftY = 0;
    return shape;
  }
  shape.shiftX = subsamplingShift(type & 7);
  shape.shiftY = subsamplingShift((type >> 8) & 7);
  if ((type & 0xE0000000u) == 0xE0000000u) {  // greyscale: Y alone
    shape.planes[1] = shape.planes[2] = false;
  }
  // Set independently of the greyscale test, so a greyscale type can still have an alpha plane.
  shape.planes[3] = (type & 0x08000000u) != 0;
  return shape;
}

}  // namespace

// Everything one Host owns and counts; reached from every host object.
class HostState {
 public:
  // Atomic, so updates from several threads are not lost; none of these counters is taken under
  // the mutex.
  std::atomic<long> clips{0}, handles{0}, frames{0}, framesKept{0}, guardBytesOverwritten{0},
      framesReturnedWithError{0}, deadEnvironmentUses{0}, nullFramesWithoutError{0},
      filtersFreed{0};
  std::atomic<int> cpuFlags{kDefaultCpuFlags};
  // The luma pitch given to frames from avs_new_video_frame_a and _p_a; 0 means computed from each
  // row size.
  std::atomic<int> newFramePitch{0};
  // failAt holds the 1-based index of the call to fail, with 0 disarmed; fallibleCalls counts
  // since failFallibleCall reset it.
  std::atomic<long> failAt{0}, fallibleCalls{0};

  // These five fields are not under the mutex; they are written during plugin init and by
  // Host::call.
  std::vector<Registration> registrations;
  std::string entryName;
  std::vector<void*> libraries;
  // Both stay -1 until a call returns a FilterClip.
  int lastMtMode = -1;
  int lastContractAnswer = -1;

  std::mutex mutex;  // guards what follows
  // Each environment sits behind a unique_ptr that lives until the Host dies. An environment kept
  // past its call therefore still points at live memory, and its use is counted instead of reading
  // freed memory.
  std::deque<std::unique_ptr<AVS_ScriptEnvironment>> environments;
  // push_back on a deque does not move existing elements, so pointers that avs_save_string handed
  // out earlier stay valid.
  std::deque<std::string> savedStrings;
  // Each SourceClip adds itself in its constructor and removes itself in its destructor.
  std::vector<class SourceClip*> sources;
  std::vector<std::string> destroyedClips;
  std::vector<std::string> fetchedClips;

  // True when this fallible call is the one armed to fail.
  bool injectFailure() {
    // After failFallibleCall(3), the third call sees 3 and fails; later calls see 4, 5 and so on
    // and pass. With failAt at 0 no call matches, because the counter starts at 1.
    const long call = ++fallibleCalls;
    return call == failAt.load();
  }
  AVS_ScriptEnvironment* newEnvironment();
};

}  // namespace quorvant::test::c_host

using quorvant::test::c_host::HostState;

// The environment handed to plugins: a back pointer to its HostState, a liveness flag and the text
// of the last failure of a host call on it.
struct AVS_ScriptEnvironment {
  HostState* state;
  // Cleared when the call that lent the environment returns; a filter's own environment is never
  // cleared.
  std::atomic<bool> alive{true};
  // Only ever set to string literals here.
  const char* error = nullptr;

  // Counts a use of an environment whose call has ended.
  HostState* use() {
    // The call still goes ahead; only the count records the late use.
    if (!alive) ++state->deadEnvironmentUses;
    return state;
  }
};

namespace quorvant::test::c_host {
namespace {

// offset is measured from the start of the buffer's data. size() covers pitch times height, row
// padding included, and treats a negative height as 0.
struct PlaneLayout {
  size_t offset;
  int pitch;
  int rowSize;
  int height;
  size_t size() const { return size_t(pitch) * size_t(height > 0 ? height : 0); }
};

// A frame's memory: the planes of its type, each with guard bytes before it
// and after the last; a plane the type does not have is empty and sits
// between guards. The guards are checked when the buffer is freed.
struct FrameBuffer {
  HostState* state;
  std::atomic<long> references{1};
  PlaneLayout planes[kPlaneCount];
  std::vector<uint8_t> data;

  // `lumaPitch` 0: each plane's row size rounded up to the frame alignment.
  FrameBuffer(HostState* host, const AVS_VideoInfo& vi, uint8_t fill, int lumaPitch) : state(host) {
    const FrameShape shape = frameShape(vi.pixel_type);
    // The layout is guard, Y, guard, U, guard, V, guard, A, guard. An absent plane has size 0 at
    // its offset, so its two guards meet there.
    size_t offset = kGuardSize;
    for (int p = 0; p < kPlaneCount; ++p) {
      PlaneLayout& plane = planes[p];
      plane = PlaneLayout{offset, 0, 0, 0};
      if (!shape.planes[p]) {
        offset += kGuardSize;
        continue;
      }
      const bool chroma = p == 1 || p == 2;
      const int shiftX = chroma ? shape.shiftX : 0;
      // Chroma width is truncated: a width of 5 with shift 1 gives 2 samples.
      const int width = vi.width >> shiftX;
      plane.rowSize = width * shape.sampleBytes;
      plane.height = vi.height >> (chroma ? shape.shiftY : 0);
      // Ceil-divides the luma pitch by the subsampling. For 16 bits, a luma pitch of 202 with
      // shift 1 gives (202 + 1) >> 1 = 101, and roundUp(101, 2) = 102.
      const int ownPitch = (lumaPitch + (1 << shiftX) - 1) >> shiftX;
      plane.pitch = lumaPitch > 0 ? roundUp(ownPitch, shape.sampleBytes)
                                  : roundUp(plane.rowSize > 0 ? plane.rowSize : 1, AVS_FRAME_ALIGN);
      offset += plane.size() + kGuardSize;
    }
    // Everything starts as guard; then each plane's pitch times height bytes, padding included,
    // are set to fill. Absent planes have size 0 and stay guard.
    data.assign(offset, kGuardByte);
    for (const PlaneLayout& plane : planes) {
      std::fill_n(data.begin() + ptrdiff_t(plane.offset), plane.size(), fill);
    }
  }

  // A copy of another buffer's bytes, held once.
  FrameBuffer(const FrameBuffer& other) : state(other.state), data(other.data) {
    // The layout is copied unchanged, so its offsets match the copied data; references starts
    // again at 1 from its initializer.
    std::copy(other.planes, other.planes + kPlaneCount, planes);
  }
  FrameBuffer& operator=(const FrameBuffer&) = delete;

  // Counts the bytes that differ from kGuardByte in the gap before each plane and in everything
  // after the last plane. Row padding inside a plane's pitch belongs to the plane and is not
  // checked.
  ~FrameBuffer() {
    size_t from = 0;
    long overwritten = 0;
    for (const PlaneLayout& plane : planes) {
      overwritten +=
          std::count_if(data.begin() + ptrdiff_t(from), data.begin() + ptrdiff_t(plane.offset),
                        [](uint8_t b) { return b != kGuardByte; });
      from = plane.offset + plane.size();
    }
    overwritten += std::count_if(data.begin() + ptrdiff_t(from), data.end(),
                                 [](uint8_t b) { return b != kGuardByte; });
    state->guardBytesOverwritten += overwritten;
  }
};

}  // namespace
}  // namespace quorvant::test::c_host

using quorvant::test::c_host::FrameBuffer;

// A frame as plugins see it: a count of holders, its buffer, the name of the source that rendered
// it and its properties. It counts itself into HostState::frames while alive.
struct AVS_VideoFrame {
  HostState* state;
  std::atomic<long> references{1};
  FrameBuffer* buffer;
  std::string madeBy;  // the source clip's name; empty for the host's new frames
  quorvant::test::c_host::FrameProperties properties;

  AVS_VideoFrame(HostState* host, FrameBuffer* shared, std::string maker = "",
                 quorvant::test::c_host::FrameProperties map = {})
      : state(host), buffer(shared), madeBy(std::move(maker)), properties(std::move(map)) {
    ++state->frames;
  }
  ~AVS_VideoFrame() {
    // Dropping the last hold on the buffer runs its guard check.
    if (--buffer->references == 0) delete buffer;
    --state->frames;
  }
  // Any plane id, aligned or not, resolves through planeIndex; ids other than U, V and A read the
  // Y layout.
  const quorvant::test::c_host::PlaneLayout& plane(int p) const {
    return buffer->planes[quorvant::test::c_host::planeIndex(p)];
  }
  uint8_t* start(int p) const { return buffer->data.data() + plane(p).offset; }
};

namespace quorvant::test::c_host {
namespace {

// Both the frame and its buffer start with one reference, which belongs to the caller.
AVS_VideoFrame* newFrame(HostState* state, const AVS_VideoInfo& vi, uint8_t fill, int lumaPitch,
                         const std::string& madeBy = "", const FrameProperties& properties = {}) {
  return new AVS_VideoFrame(state, new FrameBuffer(state, vi, fill, lumaPitch), madeBy, properties);
}

// Accepts null; the last release deletes the frame and, through it, its buffer.
void releaseFrame(AVS_VideoFrame* frame) {
  if (frame && --frame->references == 0) delete frame;
}

// A counted host clip. Its handles and clip values hold references.
class Clip {
 public:
  Clip(HostState* host, const AVS_VideoInfo& info) : state(host), vi(info) { ++state->clips; }
  virtual ~Clip() { --state->clips; }
  Clip(const Clip&) = delete;
  Clip& operator=(const Clip&) = delete;

  void addReference() { ++references; }
  // Deletes itself at zero, so a Clip must be created with new and must gain a reference before
  // any release.
  void release() {
    if (--references == 0) delete this;
  }
  long referenceCount() const { return references; }

  // Frame n with a reference for the caller, or null with the error text.
  virtual AVS_VideoFrame* frame(int n, const char** error) = 0;

  HostState* const state;
  const AVS_VideoInfo vi;

 private:
  // Starts at zero: the first handle or clip value made from a new clip takes the first reference.
  std::atomic<long> references{0};
};

}  // namespace
}  // namespace quorvant::test::c_host

// A plugin's handle on a Clip. Each handle holds one Clip reference, and error keeps the text of
// the handle's last failed avs_get_frame.
struct AVS_Clip {
  quorvant::test::c_host::Clip* clip;
  const char* error;
};

namespace quorvant::test::c_host {
namespace {

// Each handle is counted in HostState::handles until avs_release_clip.
AVS_Clip* newHandle(Clip* clip) {
  clip->addReference();
  ++clip->state->handles;
  return new AVS_Clip{clip, nullptr};
}

// Answers null for every value that is not a clip; clip values built here hold a Clip* in d.clip.
Clip* clipOf(const AVS_Value& value) {
  return value.type == AVS_TYPE_CLIP ? static_cast<Clip*>(value.d.clip) : nullptr;
}

// The value owns one new reference, which avs_release_value or ~ClipValue gives back.
AVS_Value clipValue(Clip* clip) {
  AVS_Value value = {AVS_TYPE_CLIP, 0, {nullptr}};
  clip->addReference();
  value.d.clip = clip;
  return value;
}

}  // namespace

// A source whose bytes come from a SourceBytes callback. It lists itself in HostState::sources so
// that Host::dropKeptFrames can reach it.
class SourceClip : public Clip {
 public:
  SourceClip(HostState* host, const AVS_VideoInfo& info, SourceBytes sourceBytes, int lumaPitch,
             FrameSharing framePolicy, std::string clipName, FrameProperties frameProperties)
      : Clip(host, info),
        bytes(std::move(sourceBytes)),
        pitch(lumaPitch),
        policy(framePolicy),
        name(std::move(clipName)),
        properties(std::move(frameProperties)) {
    std::lock_guard<std::mutex> lock(state->mutex);
    state->sources.push_back(this);
  }

  ~SourceClip() override {
    // Kept frames are released before the clip leaves the list; the name is logged only when
    // non-empty.
    dropKeptFrames();
    std::lock_guard<std::mutex> lock(state->mutex);
    state->sources.erase(std::find(state->sources.begin(), state->sources.end(), this));
    if (!name.empty()) state->destroyedClips.push_back(name);
  }

  // Logs every fetch, including those of unnamed clips. The writable policy renders a fresh frame
  // for each request. The shared policy renders once per n, counts the frame as kept and adds a
  // reference for the caller, so the caller's frame has two holders and avs_is_writable answers
  // false.
  AVS_VideoFrame* frame(int n, const char**) override {
    {
      std::lock_guard<std::mutex> lock(state->mutex);
      state->fetchedClips.push_back(name);
    }
    if (policy == FrameSharing::writable) return render(n);
    std::lock_guard<std::mutex> lock(keptMutex);
    // operator[] inserts null for a new n, so the first request for that n renders the frame.
    AVS_VideoFrame*& frame = kept[n];
    if (!frame) {
      frame = render(n);
      ++state->framesKept;
    }
    ++frame->references;
    return frame;
  }

  // Releases only the clip's own hold on each kept frame; frames still held by callers live on. A
  // later request renders the frame again.
  void dropKeptFrames() {
    std::lock_guard<std::mutex> lock(keptMutex);
    for (auto& entry : kept) {
      releaseFrame(entry.second);
      --state->framesKept;
    }
    kept.clear();
  }

 private:
  // Writes each plane over its whole pitch, padding included, so x runs to pitch - 1. Absent
  // planes have height 0, so the row loop skips them.
  AVS_VideoFrame* render(int n) {
    AVS_VideoFrame* frame = newFrame(state, vi, 0, pitch, name, properties);
    for (int p : kPlanes) {
      const PlaneLayout& plane = frame->plane(p);
      uint8_t* start = frame->start(p);
      for (int y = 0; y < plane.height; ++y) {
        for (int x = 0; x < plane.pitch; ++x) {
          start[size_t(y) * size_t(plane.pitch) + size_t(x)] = bytes(p, n, x, y);
        }
      }
    }
    return frame;
  }

  const SourceBytes bytes;
  const int pitch;
  const FrameSharing policy;
  const std::string name;
  const FrameProperties properties;
  std::mutex keptMutex;
  std::map<int, AVS_VideoFrame*> kept;
};

namespace {

// A C filter: the plugin's record, its stored child and its lasting
// environment. The host frees the filter (free_filter), then drops the child.
class FilterClip : public Clip {
 public:
  // info.vi and Clip::vi both start as the child's info; a filter made without a clip child gets a
  // zeroed VideoInfo.
  FilterClip(HostState* host, const AVS_VideoInfo& childInfo) : Clip(host, childInfo) {
    environment.state = host;
    info.vi = childInfo;
    info.env = &environment;
  }

  ~FilterClip() override {
    // free_filter runs while info.child is still held, so the plugin may still use the child
    // there.
    if (info.free_filter) {
      info.free_filter(&info);
      ++state->filtersFreed;
    }
    if (info.child) avs_release_clip(info.child);
  }

  // Without a get_frame, the request goes straight to the child. The failure text comes from
  // info.error, or else from the child handle's error. A frame returned together with an error is
  // counted and released, and null goes back. A null frame without an error is counted and gets
  // stock text.
  AVS_VideoFrame* frame(int n, const char** error) override {
    info.error = nullptr;
    AVS_VideoFrame* frame =
        info.get_frame ? info.get_frame(&info, n) : avs_get_frame(info.child, n);
    const char* failure = info.error;
    if (!failure && info.child) failure = info.child->error;
    if (failure) {
      if (frame) {
        ++state->framesReturnedWithError;
        releaseFrame(frame);
      }
      *error = failure;
      return nullptr;
    }
    if (!frame) {
      ++state->nullFramesWithoutError;
      *error = "null frame without an error";
    }
    return frame;
  }

  // Clears info.error first; a filter without set_cache_hints answers 0.
  int cacheHint(int hint, int range) {
    info.error = nullptr;
    return info.set_cache_hints ? info.set_cache_hints(&info, hint, range) : 0;
  }

  AVS_FilterInfo info = {};
  // A member, so the address stored in info.env is fixed for the filter's life, and this
  // environment is never marked dead.
  AVS_ScriptEnvironment environment;
};

// dynamic_cast answers null for source clips and for values that are not clips.
FilterClip* filterOf(const AVS_Value& value) { return dynamic_cast<FilterClip*>(clipOf(value)); }

// Copies pitch times height bytes, padding included; an absent plane gives 0 by 0 with pitch 0 and
// no bytes.
PlaneBytes capturePlane(const AVS_VideoFrame* frame, int p) {
  const PlaneLayout& layout = frame->plane(p);
  PlaneBytes plane;
  plane.pitch = layout.pitch;
  plane.rowSize = layout.rowSize;
  plane.height = layout.height;
  const uint8_t* start = frame->start(p);
  plane.bytes.assign(start, start + layout.size());
  return plane;
}

}  // namespace

// Each call makes a new environment, owned by environments and kept until the Host dies.
AVS_ScriptEnvironment* HostState::newEnvironment() {
  std::lock_guard<std::mutex> lock(mutex);
  environments.push_back(std::make_unique<AVS_ScriptEnvironment>());
  environments.back()->state = this;
  return environments.back().get();
}

// The frame rate is fixed at 25/1 and every other field is zeroed.
AVS_VideoInfo videoInfo(int width, int height, int frames, unsigned pixelType) {
  AVS_VideoInfo vi = {};
  vi.width = width;
  vi.height = height;
  vi.fps_numerator = 25;
  vi.fps_denominator = 1;
  vi.num_frames = frames;
  vi.pixel_type = int(pixelType);
  return vi;
}

// Multiplies each input by its own constant, XORs the products, then folds high bits down and
// keeps the top byte, so neighbouring inputs give unrelated bytes.
uint8_t sourceByte(uint32_t seed, int plane, int n, int x, int y) {
  uint32_t h = seed * 0x9E3779B1u ^ uint32_t(plane) * 0x165667B1u ^ uint32_t(n) * 0x85EBCA77u ^
               uint32_t(x) * 0xC2B2AE3Du ^ uint32_t(y) * 0x27D4EB2Fu;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 13;
  return uint8_t(h >> 24);
}

// Equal only when every plane matches in pitch, row size, height and every byte, padding included.
bool FrameBytes::operator==(const FrameBytes& other) const {
  auto same = [](const PlaneBytes& a, const PlaneBytes& b) {
    return a.pitch == b.pitch && a.rowSize == b.rowSize && a.height == b.height &&
           a.bytes == b.bytes;
  };
  return same(y, other.y) && same(u, other.u) && same(v, other.v) && same(a, other.a);
}

// A void value releases nothing.
ClipValue::~ClipValue() { avs_release_value(value); }
ClipValue::ClipValue(const ClipValue& other) : value(other.value) {
  // The copy takes its own reference on the same clip.
  if (Clip* clip = clipOf(value)) clip->addReference();
}
ClipValue& ClipValue::operator=(const ClipValue& other) {
  // The copy takes its reference first, so self-assignment is harmless; the old value ends up in
  // copy and is released when copy goes out of scope.
  ClipValue copy(other);
  std::swap(value, copy.value);
  return *this;
}
ClipValue::ClipValue(ClipValue&& other) noexcept : value(other.value) {
  // The moved-from value becomes void, so its destructor releases nothing.
  other.value = AVS_Value{AVS_TYPE_VOID, 0, {nullptr}};
}
ClipValue& ClipValue::operator=(ClipValue&& other) noexcept {
  // The old value passes to other, whose destructor releases it.
  std::swap(value, other.value);
  return *this;
}
// Requires a clip value.
const AVS_VideoInfo& ClipValue::videoInfo() const { return clipOf(value)->vi; }
long ClipValue::references() const {
  const Clip* clip = clipOf(value);
  return clip ? clip->referenceCount() : 0;
}
const AVS_FilterInfo* ClipValue::filterInfo() const {
  const FilterClip* filter = filterOf(value);
  return filter ? &filter->info : nullptr;
}

Host::Host() : state(std::make_unique<HostState>()) {}

Host::~Host() {
  // A library stays loaded while any of its filters could still be called.
  if (state->clips == 0) {
    // When any clip is still alive, the libraries are left loaded.
    for (void* library : state->libraries) dlclose(library);
  }
}

// RTLD_LOCAL keeps each plugin's symbols out of the global namespace. Only the first entry found
// is called, init2 before init. A library stays in libraries even when the call throws.
std::string Host::loadPlugin(const std::string& path) {
  void* library = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!library) throw std::runtime_error(std::string("cannot load ") + path + ": " + dlerror());
  state->libraries.push_back(library);
  for (const char* name : {"avisynth_c_plugin_init2", "avisynth_c_plugin_init"}) {
    auto entry = reinterpret_cast<AVS_PluginInitFunc>(dlsym(library, name));
    if (!entry) continue;
    AVS_ScriptEnvironment* env = state->newEnvironment();
    const char* answer = entry(env);
    env->alive = false;  // the entry's environment lives only for the call
    state->entryName = name;
    // A throw inside the conditional turns a null answer into an exception.
    return answer ? answer : throw std::runtime_error("the entry answered null");
  }
  throw std::runtime_error(path + " has no C plugin entry");
}

const std::string& Host::entryName() const { return state->entryName; }
const std::vector<Registration>& Host::registrations() const { return state->registrations; }
void Host::setCpuFlags(int flags) { state->cpuFlags = flags; }

bool Host::offersPropertyFrames() const {
#ifdef QUORVANT_C_TEST_HOST_OLDER
  return false;
#else
  return true;
#endif
}

ClipValue Host::sourceClip(const AVS_VideoInfo& vi, uint32_t seed, FrameSharing policy,
                           const std::string& name) {
  // The seed becomes a SourceBytes callback, with luma pitch 0 and no properties.
  return sourceClip(
      vi, [seed](int plane, int n, int x, int y) { return sourceByte(seed, plane, n, x, y); },
      policy, name);
}

ClipValue Host::sourceClip(const AVS_VideoInfo& vi, SourceBytes bytes, FrameSharing policy,
                           const std::string& name, int lumaPitch,
                           const FrameProperties& properties) {
  // The clip starts with no references; clipValue takes the first, and ClipValue adopts it through
  // its private constructor.
  Clip* clip =
      new SourceClip(state.get(), vi, std::move(bytes), lumaPitch, policy, name, properties);
  return ClipValue(clipValue(clip));
}

void Host::setNewFramePitch(int lumaPitch) { state->newFramePitch = lumaPitch; }

void Host::dropKeptFrames() {
  // The list is copied under the mutex and the frames are dropped after unlocking, so no keptMutex
  // is taken while HostState::mutex is held.
  std::vector<SourceClip*> sources;
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    sources = state->sources;
  }
  for (SourceClip* source : sources) source->dropKeptFrames();
}

std::vector<std::string> Host::destroyedClips() const {
  std::lock_guard<std::mutex> lock(state->mutex);
  return state->destroyedClips;
}

std::vector<std::string> Host::fetchedClips() const {
  std::lock_guard<std::mutex> lock(state->mutex);
  return state->fetchedClips;
}

CallResult Host::call(const std::string& name, const std::vector<Argument>& args) {
  const auto registration = std::find_if(state->registrations.begin(), state->registrations.end(),
                                         [&](const Registration& r) { return r.name == name; });
  if (registration == state->registrations.end()) {
    throw std::runtime_error("no function named " + name);
  }
  // Arguments are borrowed: the array points into elements, which lives until the call returns,
  // and no references are added.
  std::vector<AVS_Value> elements;
  for (const Argument& arg : args) elements.push_back(arg.value);
  // The count is stored in a short.
  AVS_Value array = {AVS_TYPE_ARRAY, short(elements.size()), {nullptr}};
  array.d.array = elements.data();

  AVS_ScriptEnvironment* env = state->newEnvironment();
  // Each call gets a new environment, which is marked dead as soon as apply returns.
  const AVS_Value result = registration->apply(env, array, registration->userData);
  env->alive = false;  // the creator's environment lives only for the call

  CallResult answer;
  if (result.type == AVS_TYPE_ERROR) {
    answer.error = result.d.string ? result.d.string : "(an error value without text)";
  } else if (result.type == AVS_TYPE_CLIP) {
    answer.clip = ClipValue(result);  // the creator's reference, taken over
    if (FilterClip* filter = filterOf(result)) {
      // Asks for the MT mode first, then runs the contract check, both with range 0.
      state->lastMtMode = filter->cacheHint(AVS_CACHE_GET_MTMODE, 0);
      state->lastContractAnswer = filter->cacheHint(AVS_CACHE_CONTRACT_CHECK, 0);
    }
  } else {
    avs_release_value(result);
    // The result is released first; its type code is printed as a character.
    answer.error = std::string("the creator answered a value of type '") + char(result.type) + "'";
  }
  return answer;
}

int Host::lastMtMode() const { return state->lastMtMode; }
int Host::lastContractAnswer() const { return state->lastContractAnswer; }

int Host::sendCacheHint(const ClipValue& filter, int hint, int range) {
  FilterClip* clip = filterOf(filter.get());
  // Answers 0 when the value is not a FilterClip.
  return clip ? clip->cacheHint(hint, range) : 0;
}

FrameResult Host::getFrame(const ClipValue& clip, int n) {
  FrameResult result;
  const char* error = nullptr;
  // Requires a clip value. The outermost request skips avs_get_frame, so it neither counts as a
  // fallible call nor sets a handle's error.
  AVS_VideoFrame* frame = clipOf(clip.get())->frame(n, &error);
  if (!frame) {
    result.error = error ? error : "(no error text)";
    return result;
  }
  result.ok = true;
  result.madeBy = frame->madeBy;
  result.properties = frame->properties;
  result.bytes.y = capturePlane(frame, AVS_PLANAR_Y);
  result.bytes.u = capturePlane(frame, AVS_PLANAR_U);
  result.bytes.v = capturePlane(frame, AVS_PLANAR_V);
  result.bytes.a = capturePlane(frame, AVS_PLANAR_A);
  // The caller's reference is released only after all four planes have been copied.
  releaseFrame(frame);
  return result;
}

void Host::failFallibleCall(long k) {
  // The counter is reset so that k counts from the next fallible call.
  state->failAt = k;
  state->fallibleCalls = 0;
}

long Host::fallibleCalls() const { return state->fallibleCalls; }

HostCounts Host::counts() const {
  // Each counter is read on its own, so the counts are not taken at one instant.
  return HostCounts{state->clips,
                    state->handles,
                    state->frames,
                    state->framesKept,
                    state->guardBytesOverwritten,
                    state->framesReturnedWithError,
                    state->deadEnvironmentUses,
                    state->nullFramesWithoutError,
                    state->filtersFreed};
}

}  // namespace quorvant::test::c_host

using namespace quorvant::test::c_host;

// The host functions, with the interface's reference rules.

int avs_add_function(AVS_ScriptEnvironment* env, const char* name, const char* params,
                     AVS_ApplyFunc apply, void* user_data) {
  // Rejects a null name, params or apply, and params holding any character outside the set; empty
  // params pass. Duplicate names are kept, and Host::call uses the first one.
  HostState* state = env->use();
  if (!name || !params || !apply || std::strspn(params, "cibfs.*+[]") != std::strlen(params)) {
    env->error = "invalid function registration";
    return -1;
  }
  state->registrations.push_back(Registration{name, params, apply, user_data});
  return 0;
}

AVS_Clip* avs_new_c_filter(AVS_ScriptEnvironment* env, AVS_FilterInfo** fi, AVS_Value child,
                           int store_child) {
  // The returned handle holds the filter's first reference. With store_child and a clip child,
  // info.child is a second handle on the child, which ~FilterClip releases.
  HostState* state = env->use();
  Clip* childClip = clipOf(child);
  auto* filter = new FilterClip(state, childClip ? childClip->vi : AVS_VideoInfo{});
  if (store_child && childClip) filter->info.child = newHandle(childClip);
  *fi = &filter->info;
  return newHandle(filter);
}

AVS_Clip* avs_take_clip(AVS_Value v, AVS_ScriptEnvironment* env) {
  // The new handle takes its own reference; the value keeps its own.
  env->use();
  Clip* clip = clipOf(v);
  return clip ? newHandle(clip) : nullptr;
}

// The value takes a reference of its own, separate from the handle's.
void avs_set_to_clip(AVS_Value* v, AVS_Clip* clip) { *v = clipValue(clip->clip); }

void avs_release_clip(AVS_Clip* clip) {
  // Accepts null. The handle's reference goes first, which may delete the clip, and then the
  // handle itself.
  if (!clip) return;
  --clip->clip->state->handles;
  clip->clip->release();
  delete clip;
}

void avs_release_value(AVS_Value value) {
  if (Clip* clip = clipOf(value)) clip->release();
}

const AVS_VideoInfo* avs_get_video_info(AVS_Clip* clip) { return &clip->clip->vi; }

int avs_get_version(AVS_Clip*) { return kInterfaceVersion; }

int avs_check_version(AVS_ScriptEnvironment* env, int version) {
  env->use();
  return kInterfaceVersion >= version ? 0 : -1;
}

AVS_VideoFrame* avs_get_frame(AVS_Clip* clip, int n) {
  // Clears the handle's error, then counts one fallible call; an injected failure returns null
  // before the clip is asked. A failure's text stays on the handle for avs_clip_get_error and for
  // a FilterClip reading its child.
  clip->error = nullptr;
  if (clip->clip->state->injectFailure()) {
    clip->error = "injected failure: avs_get_frame";
    return nullptr;
  }
  const char* error = nullptr;
  AVS_VideoFrame* frame = clip->clip->frame(n, &error);
  if (!frame) clip->error = error;
  return frame;
}

const char* avs_clip_get_error(AVS_Clip* clip) { return clip->error; }

void avs_release_video_frame(AVS_VideoFrame* frame) { releaseFrame(frame); }

AVS_VideoFrame* avs_copy_video_frame(AVS_VideoFrame* frame) {
  // Returns the same frame with one more holder, so it is no longer writable.
  ++frame->references;
  return frame;
}

// The alignment argument is ignored; the pitch comes from setNewFramePitch, and every byte of
// every plane starts as kNewFrameByte.
AVS_VideoFrame* avs_new_video_frame_a(AVS_ScriptEnvironment* env, const AVS_VideoInfo* vi, int) {
  HostState* state = env->use();
  env->error = nullptr;
  if (state->injectFailure()) {
    env->error = "injected failure: avs_new_video_frame_a";
    return nullptr;
  }
  return newFrame(state, *vi, kNewFrameByte, state->newFramePitch);
}

#ifndef QUORVANT_C_TEST_HOST_OLDER
// Copies prop_src's properties, or none when it is null; the alignment argument is ignored, as in
// the _a form.
AVS_VideoFrame* avs_new_video_frame_p_a(AVS_ScriptEnvironment* env, const AVS_VideoInfo* vi,
                                        const AVS_VideoFrame* prop_src, int) {
  HostState* state = env->use();
  env->error = nullptr;
  if (state->injectFailure()) {
    env->error = "injected failure: avs_new_video_frame_p_a";
    return nullptr;
  }
  return newFrame(state, *vi, kNewFrameByte, state->newFramePitch, "",
                  prop_src ? prop_src->properties : FrameProperties{});
}
#endif

int avs_is_writable(const AVS_VideoFrame* frame) {
  // Writable only with one holder of the frame and one of its buffer; a frame kept by a shared
  // source has two holders.
  return frame->references == 1 && frame->buffer->references == 1;
}

int avs_make_writable(AVS_ScriptEnvironment* env, AVS_VideoFrame** frame) {
  env->use();
  // When the frame is shared, its buffer is copied into a new frame with the same properties and
  // no source name, and the caller's hold on the old frame is dropped; answers 1 for a copy and 0
  // when no copy was needed.
  if (avs_is_writable(*frame)) return 0;
  auto* copy = new AVS_VideoFrame((*frame)->state, new FrameBuffer(*(*frame)->buffer), "",
                                  (*frame)->properties);
  releaseFrame(*frame);
  *frame = copy;
  return 1;
}

// An absent plane answers pitch, row size and height 0.
int avs_get_pitch_p(const AVS_VideoFrame* frame, int plane) { return frame->plane(plane).pitch; }
int avs_get_row_size_p(const AVS_VideoFrame* frame, int plane) {
  return frame->plane(plane).rowSize;
}
int avs_get_height_p(const AVS_VideoFrame* frame, int plane) { return frame->plane(plane).height; }
const uint8_t* avs_get_read_ptr_p(const AVS_VideoFrame* frame, int plane) {
  return frame->start(plane);
}

uint8_t* avs_get_write_ptr_p(const AVS_VideoFrame* frame, int plane) {
  // Only Y, and unknown ids, which map to Y, are fallible and checked for writability; U, V and A
  // pointers come back even for a shared frame.
  if (planeIndex(plane) != 0) return frame->start(plane);
  // The fallible call is counted before writability is checked, so a frame that is not writable
  // still uses up a call number.
  if (frame->state->injectFailure() || !avs_is_writable(frame)) return nullptr;
  return frame->start(plane);
}

int avs_get_cpu_flags(AVS_ScriptEnvironment* env) { return env->use()->cpuFlags; }

char* avs_save_string(AVS_ScriptEnvironment* env, const char* s, int length) {
  HostState* state = env->use();
  std::lock_guard<std::mutex> lock(state->mutex);
  // A negative length means strlen; the copy lives in savedStrings until the Host dies.
  state->savedStrings.emplace_back(s, length < 0 ? std::strlen(s) : size_t(length));
  return state->savedStrings.back().data();
}

// The comma operator counts any late use first, then answers the last error.
const char* avs_get_error(AVS_ScriptEnvironment* env) { return env->use(), env->error; }

void avs_bit_blt(AVS_ScriptEnvironment* env, uint8_t* dst, int dst_pitch, const uint8_t* src,
                 int src_pitch, int row_size, int height) {
  env->use();
  for (int y = 0; y < height; ++y) {
    // Offsets are signed, so a negative pitch steps backwards through the rows.
    std::memcpy(dst + ptrdiff_t(y) * dst_pitch, src + ptrdiff_t(y) * src_pitch, size_t(row_size));
  }
}

int quorvant_c_test_host_smoke(const char* pluginPath) {
  try {
    Host host;
    host.loadPlugin(pluginPath);
    // One frame of 128x2 YV12 with seed 7. Sign must return a clip whose first luma byte is the
    // source byte with its top bit flipped; any exception gives -1.
    const ClipValue source = host.sourceClip(videoInfo(128, 2, 1), 7, FrameSharing::writable);
    const CallResult signed_ = host.call("Sign", {source});
    if (!signed_.clip) return -1;
    const FrameResult frame = host.getFrame(signed_.clip, 0);
    const uint8_t expected = sourceByte(7, AVS_PLANAR_Y, 0, 0, 0) ^ 0x80;
    if (!frame.ok || frame.bytes.y.at(0, 0) != expected) return -1;
    return int(host.registrations().size());
  } catch (const std::exception&) {
    return -1;
  }
}
