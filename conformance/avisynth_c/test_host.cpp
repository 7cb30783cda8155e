#include "conformance/avisynth_c/test_host.h"

#include "base/c_runtime.h"
#include "base/export.h"
#include "conformance/avisynth_c/plugin_calls.h"
#include "conformance/library_loader.h"

// The host functions that the plugin looks up, exported by the library that
// holds this host; declared from the interface's own list, so that their
// types cannot drift from it.
#define QUORVANT_DECLARE_HOST_FUNCTION(name, result, params) \
  extern "C" QUORVANT_EXPORT result AVSC_CALL avs_##name params;
QUORVANT_AVS_C_FUNCTIONS(QUORVANT_DECLARE_HOST_FUNCTION)
#if !defined(QUORVANT_C_TEST_HOST_OLDER)
QUORVANT_AVS_C_OPTIONAL_FUNCTIONS(QUORVANT_DECLARE_HOST_FUNCTION)
#endif
#undef QUORVANT_DECLARE_HOST_FUNCTION

// On 32-bit Windows the host library exports each function under its plain
// name as well as under the name __stdcall decorates it with
// (_avs_add_function@20). The sizes are those of each function's arguments
// there, so that a function of another convention or signature fails to
// link.
#if defined(_WIN32) && !defined(_WIN64)
#define QUORVANT_PLAIN_EXPORT(name, bytes) \
  __pragma(comment(linker, "/export:avs_" #name "=_avs_" #name "@" #bytes))
#else
#define QUORVANT_PLAIN_EXPORT(name, bytes)
#endif
QUORVANT_PLAIN_EXPORT(add_function, 20)
QUORVANT_PLAIN_EXPORT(new_c_filter, 20)
QUORVANT_PLAIN_EXPORT(take_clip, 12)
QUORVANT_PLAIN_EXPORT(set_to_clip, 8)
QUORVANT_PLAIN_EXPORT(release_clip, 4)
QUORVANT_PLAIN_EXPORT(get_video_info, 4)
QUORVANT_PLAIN_EXPORT(get_frame, 8)
QUORVANT_PLAIN_EXPORT(clip_get_error, 4)
QUORVANT_PLAIN_EXPORT(release_video_frame, 4)
QUORVANT_PLAIN_EXPORT(new_video_frame_a, 12)
QUORVANT_PLAIN_EXPORT(is_writable, 4)
QUORVANT_PLAIN_EXPORT(get_pitch_p, 8)
QUORVANT_PLAIN_EXPORT(get_row_size_p, 8)
QUORVANT_PLAIN_EXPORT(get_height_p, 8)
QUORVANT_PLAIN_EXPORT(get_read_ptr_p, 8)
QUORVANT_PLAIN_EXPORT(get_write_ptr_p, 8)
QUORVANT_PLAIN_EXPORT(get_cpu_flags, 4)
#if !defined(QUORVANT_C_TEST_HOST_OLDER)
QUORVANT_PLAIN_EXPORT(new_video_frame_p_a, 16)
#endif
#undef QUORVANT_PLAIN_EXPORT

namespace quorvant::test::avsc {

const char kInjectedFrameFailure[] = "injected failure: avs_get_frame";

namespace {

constexpr int kGuardSize = 64;
constexpr uint8_t kGuardByte = 0x5A;
constexpr int kFrameAlignment = 64;
constexpr int kMaxRegistrations = 16;
constexpr char kInjectedNewFrameFailure[] = "injected failure: avs_new_video_frame_a";
constexpr char kInvalidRegistration[] = "invalid function registration";
constexpr char kNoSuchFunction[] = "no such function";
constexpr char kNotAClipOrError[] = "the creator answered neither a clip nor an error";
constexpr char kNullFrame[] = "a null frame without an error";

int roundUp(int value, int multiple) { return (value + multiple - 1) / multiple * multiple; }

// The index of a plane id, the "aligned" modifier (8) left out: Y also for
// the default plane 0; -1 for no plane.
int planeIndex(int plane) {
  switch (plane & ~8) {
    case 0:
    case AVS_PLANAR_Y:
      return kPlaneY;
    case AVS_PLANAR_U:
      return kPlaneU;
    case AVS_PLANAR_V:
      return kPlaneV;
    case AVS_PLANAR_A:
      return kPlaneA;
    default:
      return -1;
  }
}

// A subsampling field: 3 none, 0 by 2, 1 by 4; as a shift.
int subsamplingShift(unsigned field) {
  switch (field) {
    case 0:
      return 1;
    case 1:
      return 2;
    default:
      return 0;
  }
}

// The sample-bits field: 0 for 8 bits, 2 for 32-bit float, the others two
// bytes.
int sampleBytes(unsigned type) {
  const unsigned field = (type >> 16) & 7;
  return field == 0 ? 1 : field == 2 ? 4 : 2;
}

int packedPixelBytes(int type) {
  if (type == kYuy2) return 2;
  if (type == kBgr24) return 3;
  return 4;
}

uint32_t mixed(uint32_t h) {
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 13;
  h *= 0x297A2D39u;
  h ^= h >> 16;
  return h;
}

// Counts and references that threads asking for frames change at once.
int atomicAdd(int& value, int by) { return __atomic_add_fetch(&value, by, __ATOMIC_ACQ_REL); }
int atomicLoad(const int& value) { return __atomic_load_n(&value, __ATOMIC_ACQUIRE); }
void atomicStore(int& value, int stored) { __atomic_store_n(&value, stored, __ATOMIC_RELEASE); }

// Keeps other threads out of the host's shared records for the few
// instructions that read or change them: a spin on an atomic flag, which
// needs no library (the freestanding build has none).
class SpinLock {
 public:
  void lock() {
    while (__atomic_exchange_n(&held, true, __ATOMIC_ACQUIRE)) {
      while (__atomic_load_n(&held, __ATOMIC_RELAXED)) {
      }
    }
  }
  void unlock() { __atomic_store_n(&held, false, __ATOMIC_RELEASE); }

 private:
  bool held = false;
};

class Locked {
 public:
  explicit Locked(SpinLock& held) : lock(held) { lock.lock(); }
  ~Locked() { lock.unlock(); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  SpinLock& lock;
};

}  // namespace

FrameLayout frameLayout(const AVS_VideoInfo& vi, int lumaPitch) {
  FrameLayout layout = {};
  const unsigned type = unsigned(vi.pixel_type);
  PlaneLayout* planes = layout.planes;
  int shiftX = 0;
  const bool packed = !(type & 0x80000000u);
  if (packed) {
    planes[kPlaneY] = {vi.width * packedPixelBytes(vi.pixel_type), vi.height, 0};
  } else {
    const int bytes = sampleBytes(type);
    planes[kPlaneY] = {vi.width * bytes, vi.height, 0};
    const bool greyscale = (type & 0xE0000000u) == 0xE0000000u;
    const bool rgb = (type & 0x10000000u) != 0;
    if (!greyscale && !rgb) {
      shiftX = subsamplingShift(type & 7);
      const int shiftY = subsamplingShift((type >> 8) & 7);
      planes[kPlaneU] = planes[kPlaneV] = {(vi.width >> shiftX) * bytes, vi.height >> shiftY, 0};
    }
    if (type & 0x08000000u) planes[kPlaneA] = planes[kPlaneY];
  }
  for (int p = 0; p < kFramePlanes; ++p) {
    PlaneLayout& plane = planes[p];
    if (plane.rowSize <= 0 || plane.height <= 0) {
      plane = PlaneLayout{0, 0, 0};
    } else if (lumaPitch == 0 || packed) {
      plane.pitch = roundUp(plane.rowSize, kFrameAlignment);
    } else if (p == kPlaneU || p == kPlaneV) {
      const int bytes = sampleBytes(type);
      plane.pitch = roundUp(lumaPitch >> shiftX, bytes);
    } else {
      plane.pitch = lumaPitch;
    }
  }
  return layout;
}

namespace {

uint32_t hashed(const SourcePattern& pattern, int plane, int n, int x, int y) {
  return mixed(uint32_t(pattern.id) * 0x9E3779B1u ^ uint32_t(plane) * 0x165667B1u ^
               uint32_t(n) * 0x85EBCA77u ^ uint32_t(x) * 0xC2B2AE3Du ^ uint32_t(y) * 0x27D4EB2Fu);
}

}  // namespace

int lumaSample(const SourcePattern& pattern, int n, int x, int y) {
  const int largest = (1 << pattern.bits) - 1;
  switch (pattern.luma) {
    case LumaPattern::column:
      return x & largest;
    case LumaPattern::row:
      return y & largest;
    case LumaPattern::constant:
      return pattern.constant;
    case LumaPattern::hashed:
      break;
  }
  const int mask = pattern.range == SampleRange::anyTwoBytes && pattern.bits > 8 ? 0xFFFF : largest;
  return int(hashed(pattern, kPlaneY, n, x, y) >> 16) & mask;
}

uint8_t sourceByte(const SourcePattern& pattern, int plane, int n, int x, int y) {
  if (plane != kPlaneY) return uint8_t(hashed(pattern, plane, n, x, y) >> 24);
  const int sampleBytes = bytesPerSampleAt(pattern.bits);
  const int sample = lumaSample(pattern, n, x / sampleBytes, y);
  return uint8_t(sample >> (8 * (x % sampleBytes)));
}

long sourceProperties(int id, int n) { return long(id) * 1000 + n + 1; }

ClipLog::~ClipLog() { free(entries); }

void ClipLog::record(int id) {
  if (recorded == capacity) {
    const int larger = capacity > 0 ? 2 * capacity : 32;
    int* grown = static_cast<int*>(malloc(sizeof(int) * size_t(larger)));
    if (recorded > 0) memcpy(grown, entries, sizeof(int) * size_t(recorded));
    free(entries);
    entries = grown;
    capacity = larger;
  }
  entries[recorded++] = id;
}

namespace {

// A frame that a shared source keeps, as the host's cache does.
struct KeptFrame {
  const void* source;
  int number;
  AVS_VideoFrame* frame;
  KeptFrame* next;
};

}  // namespace

// Everything one Host owns and counts, reached from every host object.
class HostState {
 public:
  ~HostState();

  bool injectFailure() { return atomicAdd(fallibleCalls, 1) == atomicLoad(failAt); }
  void called(bool popped) {
    if (!popped) atomicAdd(counts.callsNotPoppingArguments, 1);
  }
  AVS_ScriptEnvironment* newEnvironment();
  void record(ClipLog& log, int id) {
    Locked locked(lock);
    log.record(id);
  }
  // Frame n of `source` with a reference for the caller, or null when the
  // source keeps none.
  AVS_VideoFrame* keptFrame(const void* source, int n);
  // The same without the reference, with the lock held.
  AVS_VideoFrame* findKept(const void* source, int n) const;
  // Keeps `made` as frame n of `source` and answers it, or, when another
  // thread kept one meanwhile, releases `made` and answers that one; with a
  // reference for the caller either way.
  AVS_VideoFrame* keep(const void* source, int n, AVS_VideoFrame* made);
  // The frames kept by `source`, or by every source (null), are released.
  void dropKeptFrames(const void* source);

  // Changed atomically; read while no frame is asked for.
  HostCounts counts = {};
  int cpuFlags = kAllCpuFlags;
  int newFramePitch = 0;
  int failAt = 0;
  int fallibleCalls = 0;
  Registration registrations[kMaxRegistrations];
  int registrationCount = 0;
  const char* description = nullptr;
  bool entryPopped = true;
  int lastMtMode = -1;
  int lastContractAnswer = -1;

  SpinLock lock;  // over what follows
  ClipLog fetches;
  ClipLog destructions;
  KeptFrame* kept = nullptr;
  AVS_ScriptEnvironment* environments = nullptr;
};

}  // namespace quorvant::test::avsc

using quorvant::test::avsc::FrameLayout;
using quorvant::test::avsc::HostState;

// An environment handle: the entry's and each creator's live for that call
// only, a filter's as long as the filter.
struct AVS_ScriptEnvironment {
  HostState* host;
  bool alive;
  const char* error;
  AVS_ScriptEnvironment* next;  // in the host's list

  HostState* use() {
    if (!alive) quorvant::test::avsc::atomicAdd(host->counts.deadEnvironmentUses, 1);
    return host;
  }
};

// A frame: its planes in one block, each between guard bytes.
struct AVS_VideoFrame {
  HostState* host;
  int references;  // changed atomically
  int madeBy;
  long properties;
  FrameLayout layout;
  uint8_t* planes[quorvant::test::avsc::kFramePlanes];
  uint8_t* block;
};

namespace quorvant::test::avsc {

class HostClip;

}  // namespace quorvant::test::avsc

struct AVS_Clip {
  quorvant::test::avsc::HostClip* clip;
  const char* error;
};

namespace quorvant::test::avsc {
namespace {

AVS_VideoFrame* newFrame(HostState* host, const FrameLayout& layout, uint8_t fill, int madeBy,
                         long properties) {
  AVS_VideoFrame* frame = new AVS_VideoFrame{host, 1, madeBy, properties, layout, {}, nullptr};
  int size = kGuardSize;
  for (const PlaneLayout& plane : layout.planes) size += plane.pitch * plane.height + kGuardSize;
  frame->block = static_cast<uint8_t*>(malloc(size_t(size)));
  memset(frame->block, kGuardByte, size_t(size));
  int offset = kGuardSize;
  for (int p = 0; p < kFramePlanes; ++p) {
    const PlaneLayout& plane = layout.planes[p];
    frame->planes[p] = plane.pitch > 0 ? frame->block + offset : nullptr;
    memset(frame->block + offset, fill, size_t(plane.pitch * plane.height));
    offset += plane.pitch * plane.height + kGuardSize;
  }
  atomicAdd(host->counts.frames, 1);
  return frame;
}

AVS_VideoFrame* addReference(AVS_VideoFrame* frame) {
  atomicAdd(frame->references, 1);
  return frame;
}

void releaseFrame(AVS_VideoFrame* frame) {
  if (!frame || atomicAdd(frame->references, -1) > 0) return;
  int overwritten = 0;
  int offset = 0;
  for (const PlaneLayout& plane : frame->layout.planes) {
    for (int i = 0; i < kGuardSize; ++i) overwritten += frame->block[offset + i] != kGuardByte;
    offset += kGuardSize + plane.pitch * plane.height;
  }
  for (int i = 0; i < kGuardSize; ++i) overwritten += frame->block[offset + i] != kGuardByte;
  if (overwritten > 0) atomicAdd(frame->host->counts.guardBytesOverwritten, overwritten);
  atomicAdd(frame->host->counts.frames, -1);
  free(frame->block);
  delete frame;
}

}  // namespace

AVS_VideoFrame* HostState::findKept(const void* source, int n) const {
  for (const KeptFrame* k = kept; k; k = k->next) {
    if (k->source == source && k->number == n) return k->frame;
  }
  return nullptr;
}

AVS_VideoFrame* HostState::keptFrame(const void* source, int n) {
  Locked locked(lock);
  AVS_VideoFrame* frame = findKept(source, n);
  return frame ? addReference(frame) : nullptr;
}

AVS_VideoFrame* HostState::keep(const void* source, int n, AVS_VideoFrame* made) {
  AVS_VideoFrame* other = nullptr;
  {
    Locked locked(lock);
    other = findKept(source, n);
    if (!other) {
      kept = new KeptFrame{source, n, addReference(made), kept};
      atomicAdd(counts.framesKeptBySources, 1);
      return made;
    }
    addReference(other);
  }
  releaseFrame(made);
  return other;
}

void HostState::dropKeptFrames(const void* source) {
  KeptFrame* dropped = nullptr;
  {
    Locked locked(lock);
    for (KeptFrame** k = &kept; *k;) {
      KeptFrame* const entry = *k;
      if (source && entry->source != source) {
        k = &entry->next;
        continue;
      }
      *k = entry->next;
      entry->next = dropped;
      dropped = entry;
    }
  }
  while (dropped) {
    KeptFrame* const next = dropped->next;
    releaseFrame(dropped->frame);
    atomicAdd(counts.framesKeptBySources, -1);
    delete dropped;
    dropped = next;
  }
}

// A counted clip of the host; its handles and clip values hold references.
class HostClip {
 public:
  HostClip(HostState* owner, const AVS_VideoInfo& info, int clipId)
      : host(owner), vi(info), id(clipId) {
    atomicAdd(host->counts.clips, 1);
  }
  virtual ~HostClip() {
    atomicAdd(host->counts.clips, -1);
    if (id) host->record(host->destructions, id);
  }
  HostClip(const HostClip&) = delete;
  HostClip& operator=(const HostClip&) = delete;

  void addReference() { atomicAdd(references, 1); }
  void release() {
    if (atomicAdd(references, -1) == 0) delete this;
  }
  int referenceCount() const { return atomicLoad(references); }

  // Frame n with a reference for the caller, or null with the error text.
  virtual AVS_VideoFrame* frame(int n, const char** error) = 0;
  // The record of a C filter, else null.
  virtual AVS_FilterInfo* filterInfo() { return nullptr; }

  HostState* const host;
  const AVS_VideoInfo vi;
  const int id;  // a source clip's; 0 for a filter

 private:
  int references = 0;  // changed atomically
};

namespace {

AVS_Clip* newHandle(HostClip* clip) {
  clip->addReference();
  atomicAdd(clip->host->counts.handles, 1);
  return new AVS_Clip{clip, nullptr};
}

HostClip* clipOf(const AVS_Value& value) {
  return value.type == AVS_TYPE_CLIP ? static_cast<HostClip*>(value.d.clip) : nullptr;
}

AVS_Value clipValue(HostClip* clip) {
  AVS_Value value = {AVS_TYPE_CLIP, 0, {nullptr}};
  clip->addReference();
  value.d.clip = clip;
  return value;
}

void releaseValue(const AVS_Value& value) {
  if (HostClip* clip = clipOf(value)) clip->release();
}

}  // namespace

// A clip whose frames hold its pattern. A shared one keeps every frame it
// handed out, as the host's cache does, until the host drops them.
class SourceClip : public HostClip {
 public:
  SourceClip(HostState* owner, const AVS_VideoInfo& info, const SourcePattern& sourcePattern,
             FrameSharing frameSharing, int lumaPitch)
      : HostClip(owner, info, sourcePattern.id),
        pattern(sourcePattern),
        sharing(frameSharing),
        layout(frameLayout(info, lumaPitch)) {}
  ~SourceClip() override { host->dropKeptFrames(this); }

  AVS_VideoFrame* frame(int n, const char**) override {
    host->record(host->fetches, id);
    if (sharing == FrameSharing::writable) return render(n);
    if (AVS_VideoFrame* kept = host->keptFrame(this, n)) return kept;
    // Made outside the lock, so that threads asking for frames wait for no
    // one's rendering.
    return host->keep(this, n, render(n));
  }

 private:
  AVS_VideoFrame* render(int n) {
    AVS_VideoFrame* made = newFrame(host, layout, 0, id, sourceProperties(id, n));
    for (int p = 0; p < kFramePlanes; ++p) {
      const PlaneLayout& plane = layout.planes[p];
      for (int y = 0; y < plane.height; ++y) {
        for (int x = 0; x < plane.pitch; ++x) {
          made->planes[p][y * plane.pitch + x] = sourceByte(pattern, p, n, x, y);
        }
      }
    }
    return made;
  }

  const SourcePattern pattern;
  const FrameSharing sharing;
  const FrameLayout layout;
};

// A C filter: the plugin's record, its stored child and its lasting
// environment. The host frees the filter (free_filter), then drops the child.
class FilterClip : public HostClip {
 public:
  FilterClip(HostState* owner, const AVS_VideoInfo& childInfo) : HostClip(owner, childInfo, 0) {
    memset(&info, 0, sizeof info);
    environment = AVS_ScriptEnvironment{owner, true, nullptr, nullptr};
    info.vi = childInfo;
    info.env = &environment;
  }

  ~FilterClip() override {
    if (info.free_filter) {
      bool popped = true;
      callFreeFilter(info.free_filter, &info, popped);
      host->called(popped);
      atomicAdd(host->counts.filtersFreed, 1);
    }
    if (info.child) avs_release_clip(info.child);
  }

  // The host's protocol: the error cleared first, then the filter's error,
  // else the stored child's, else the frame.
  AVS_VideoFrame* frame(int n, const char** error) override {
    info.error = nullptr;
    AVS_VideoFrame* made = nullptr;
    if (info.get_frame) {
      bool popped = true;
      made = callGetFrame(info.get_frame, &info, n, popped);
      host->called(popped);
    } else {
      made = avs_get_frame(info.child, n);
    }
    const char* failure = info.error;
    if (!failure && info.child) failure = info.child->error;
    if (failure) {
      if (made) {
        atomicAdd(host->counts.framesReturnedWithError, 1);
        releaseFrame(made);
      }
      *error = failure;
      return nullptr;
    }
    if (!made) {
      atomicAdd(host->counts.nullFramesWithoutError, 1);
      *error = kNullFrame;
    }
    return made;
  }

  AVS_FilterInfo* filterInfo() override { return &info; }

  int cacheHint(int hint, int range) {
    info.error = nullptr;
    if (!info.set_cache_hints) return 0;
    bool popped = true;
    const int answer = callSetCacheHints(info.set_cache_hints, &info, hint, range, popped);
    host->called(popped);
    return answer;
  }

  AVS_FilterInfo info;
  AVS_ScriptEnvironment environment;
};

HostState::~HostState() {
  while (environments) {
    AVS_ScriptEnvironment* next = environments->next;
    delete environments;
    environments = next;
  }
}

AVS_ScriptEnvironment* HostState::newEnvironment() {
  Locked locked(lock);
  environments = new AVS_ScriptEnvironment{this, true, nullptr, environments};
  return environments;
}

// --- the host's own side ---

ClipValue::ClipValue(const ClipValue& other) : value(other.value) {
  if (HostClip* clip = clipOf(value)) clip->addReference();
}

ClipValue& ClipValue::operator=(const ClipValue& other) {
  if (HostClip* clip = clipOf(other.value)) clip->addReference();
  reset();
  value = other.value;
  return *this;
}

ClipValue& ClipValue::operator=(ClipValue&& other) noexcept {
  if (this != &other) {
    reset();
    value = other.value;
    other.value = kNoClip;
  }
  return *this;
}

void ClipValue::reset() {
  releaseValue(value);
  value = kNoClip;
}

int ClipValue::references() const {
  const HostClip* clip = clipOf(value);
  return clip ? clip->referenceCount() : 0;
}

const AVS_FilterInfo* ClipValue::filterInfo() const {
  HostClip* clip = clipOf(value);
  return clip ? clip->filterInfo() : nullptr;
}

FrameHandle::~FrameHandle() { releaseFrame(frame); }

FrameHandle& FrameHandle::operator=(FrameHandle&& other) noexcept {
  if (this != &other) {
    releaseFrame(frame);
    frame = other.frame;
    other.frame = nullptr;
  }
  return *this;
}

const PlaneLayout& FrameHandle::layout(int plane) const { return frame->layout.planes[plane]; }
const uint8_t* FrameHandle::bytes(int plane) const { return frame->planes[plane]; }
int FrameHandle::madeBy() const { return frame->madeBy; }
long FrameHandle::properties() const { return frame->properties; }

PluginEntry loadPlugin(const char* path) {
  void* library = openLibrary(path);
  return library ? findPluginEntry(library) : PluginEntry{{0}, nullptr, false};
}

Host::Host(const PluginEntry& entry, EntryCaller caller) : state(new HostState) {
  if (!entry.cInterface) return;
  AVS_ScriptEnvironment* env = state->newEnvironment();
  const auto init = reinterpret_cast<AVS_PluginInitFunc>(entry.address);
  bool popped = true;
  const char* answer = caller ? caller(init, env) : callEntry(init, env, popped);
  env->alive = false;  // the entry's environment lives only for the call
  state->entryPopped = popped;
  state->description = answer;
  // A 32-bit host refuses the plugin when its entry left the argument on
  // the stack: nothing it registered can be called.
  if (!popped) {
    state->description = nullptr;
    state->registrationCount = 0;
  }
}

Host::~Host() { delete state; }

const char* Host::description() const { return state->description; }
bool Host::entryPoppedItsArgument() const { return state->entryPopped; }

bool Host::offersPropertyFrames() {
#if defined(QUORVANT_C_TEST_HOST_OLDER)
  return false;
#else
  return true;
#endif
}
int Host::registrationCount() const { return state->registrationCount; }
const Registration& Host::registration(int index) const { return state->registrations[index]; }
void Host::setCpuFlags(int flags) { state->cpuFlags = flags; }
void Host::setNewFramePitch(int pitch) { state->newFramePitch = pitch; }

ClipValue Host::sourceClip(const AVS_VideoInfo& vi, const SourcePattern& pattern,
                           FrameSharing sharing, int lumaPitch) {
  return ClipValue(clipValue(new SourceClip(state, vi, pattern, sharing, lumaPitch)));
}

void Host::dropKeptFrames() { state->dropKeptFrames(nullptr); }

CallResult Host::call(const char* name, const AVS_Value* args, int count) {
  CallResult answer;
  const Registration* registration = nullptr;
  for (int i = 0; i < state->registrationCount; ++i) {
    if (strcmp(state->registrations[i].name, name) == 0) registration = &state->registrations[i];
  }
  if (!registration) {
    answer.error = kNoSuchFunction;
    return answer;
  }
  AVS_Value array = {AVS_TYPE_ARRAY, short(count), {nullptr}};
  array.d.array = args;
  AVS_ScriptEnvironment* env = state->newEnvironment();
  bool popped = true;
  const AVS_Value result =
      callCreator(registration->apply, env, array, registration->userData, popped);
  state->called(popped);
  env->alive = false;  // the creator's environment lives only for the call

  if (result.type == AVS_TYPE_ERROR) {
    answer.error = result.d.string ? result.d.string : "(an error value without text)";
  } else if (HostClip* clip = clipOf(result)) {
    answer.clip = ClipValue(result);  // the creator's reference, taken over
    if (clip->filterInfo()) {
      FilterClip* filter = static_cast<FilterClip*>(clip);
      state->lastMtMode = filter->cacheHint(AVS_CACHE_GET_MTMODE, 0);
      state->lastContractAnswer = filter->cacheHint(AVS_CACHE_CONTRACT_CHECK, 0);
    }
  } else {
    releaseValue(result);
    answer.error = kNotAClipOrError;
  }
  return answer;
}

int Host::lastMtMode() const { return state->lastMtMode; }
int Host::lastContractAnswer() const { return state->lastContractAnswer; }

int Host::sendCacheHint(const ClipValue& filter, int hint, int range) {
  HostClip* clip = clipOf(filter.get());
  return clip && clip->filterInfo() ? static_cast<FilterClip*>(clip)->cacheHint(hint, range) : 0;
}

FrameResult Host::getFrame(const ClipValue& clip, int n) {
  FrameResult result;
  const char* error = nullptr;
  result.frame = FrameHandle(clipOf(clip.get())->frame(n, &error));
  if (!result.frame) result.error = error ? error : "(no error text)";
  return result;
}

const ClipLog& Host::fetches() const { return state->fetches; }
const ClipLog& Host::destructions() const { return state->destructions; }

void Host::failFallibleCall(int k) {
  atomicStore(state->failAt, k);
  atomicStore(state->fallibleCalls, 0);
}

int Host::fallibleCalls() const { return atomicLoad(state->fallibleCalls); }
HostCounts Host::counts() const { return state->counts; }

}  // namespace quorvant::test::avsc

using namespace quorvant::test::avsc;

// --- the host functions, with the interface's reference rules ---

int AVSC_CALL avs_add_function(AVS_ScriptEnvironment* env, const char* name, const char* params,
                               AVS_ApplyFunc apply, void* user_data) {
  HostState* host = env->use();
  bool valid = name && params && apply && host->registrationCount < kMaxRegistrations;
  for (const char* letter = params; valid && *letter; ++letter) {
    const char c = *letter;
    valid = c == 'c' || c == 'i' || c == 'b' || c == 'f' || c == 's' || c == '.' || c == '*' ||
            c == '+' || c == '[' || c == ']';
  }
  if (!valid) {
    env->error = kInvalidRegistration;
    return -1;
  }
  host->registrations[host->registrationCount++] = Registration{name, params, apply, user_data};
  return 0;
}

AVS_Clip* AVSC_CALL avs_new_c_filter(AVS_ScriptEnvironment* env, AVS_FilterInfo** fi,
                                     AVS_Value child, int store_child) {
  HostState* host = env->use();
  HostClip* childClip = clipOf(child);
  AVS_VideoInfo none;
  memset(&none, 0, sizeof none);
  FilterClip* filter = new FilterClip(host, childClip ? childClip->vi : none);
  if (store_child && childClip) filter->info.child = newHandle(childClip);
  *fi = &filter->info;
  return newHandle(filter);
}

AVS_Clip* AVSC_CALL avs_take_clip(AVS_Value v, AVS_ScriptEnvironment* env) {
  env->use();
  HostClip* clip = clipOf(v);
  return clip ? newHandle(clip) : nullptr;
}

void AVSC_CALL avs_set_to_clip(AVS_Value* v, AVS_Clip* clip) { *v = clipValue(clip->clip); }

void AVSC_CALL avs_release_clip(AVS_Clip* clip) {
  if (!clip) return;
  atomicAdd(clip->clip->host->counts.handles, -1);
  clip->clip->release();
  delete clip;
}

const AVS_VideoInfo* AVSC_CALL avs_get_video_info(AVS_Clip* clip) { return &clip->clip->vi; }

AVS_VideoFrame* AVSC_CALL avs_get_frame(AVS_Clip* clip, int n) {
  clip->error = nullptr;
  if (clip->clip->host->injectFailure()) {
    clip->error = kInjectedFrameFailure;
    return nullptr;
  }
  const char* error = nullptr;
  AVS_VideoFrame* frame = clip->clip->frame(n, &error);
  if (!frame) clip->error = error;
  return frame;
}

const char* AVSC_CALL avs_clip_get_error(AVS_Clip* clip) { return clip->error; }

void AVSC_CALL avs_release_video_frame(AVS_VideoFrame* frame) { releaseFrame(frame); }

AVS_VideoFrame* AVSC_CALL avs_new_video_frame_a(AVS_ScriptEnvironment* env, const AVS_VideoInfo* vi,
                                                int) {
  HostState* host = env->use();
  env->error = nullptr;
  if (host->injectFailure()) {
    env->error = kInjectedNewFrameFailure;
    return nullptr;
  }
  return newFrame(host, frameLayout(*vi, host->newFramePitch), kNewFrameByte, 0, 0);
}

#if !defined(QUORVANT_C_TEST_HOST_OLDER)
// A new frame with a copy of the source frame's property map.
AVS_VideoFrame* AVSC_CALL avs_new_video_frame_p_a(AVS_ScriptEnvironment* env,
                                                  const AVS_VideoInfo* vi,
                                                  const AVS_VideoFrame* prop_src, int align) {
  AVS_VideoFrame* frame = avs_new_video_frame_a(env, vi, align);
  if (frame) frame->properties = prop_src->properties;
  return frame;
}
#endif

int AVSC_CALL avs_is_writable(const AVS_VideoFrame* frame) {
  return atomicLoad(frame->references) == 1;
}

int AVSC_CALL avs_get_pitch_p(const AVS_VideoFrame* frame, int plane) {
  const int index = planeIndex(plane);
  return index < 0 ? 0 : frame->layout.planes[index].pitch;
}

int AVSC_CALL avs_get_row_size_p(const AVS_VideoFrame* frame, int plane) {
  const int index = planeIndex(plane);
  return index < 0 ? 0 : frame->layout.planes[index].rowSize;
}

int AVSC_CALL avs_get_height_p(const AVS_VideoFrame* frame, int plane) {
  const int index = planeIndex(plane);
  return index < 0 ? 0 : frame->layout.planes[index].height;
}

const uint8_t* AVSC_CALL avs_get_read_ptr_p(const AVS_VideoFrame* frame, int plane) {
  const int index = planeIndex(plane);
  return index < 0 ? nullptr : frame->planes[index];
}

// Luma: only while the frame is writable; the other planes without a check.
uint8_t* AVSC_CALL avs_get_write_ptr_p(const AVS_VideoFrame* frame, int plane) {
  const int index = planeIndex(plane);
  if (index < 0) return nullptr;
  if (index == kPlaneY && (frame->host->injectFailure() || !avs_is_writable(frame))) {
    return nullptr;
  }
  return frame->planes[index];
}

int AVSC_CALL avs_get_cpu_flags(AVS_ScriptEnvironment* env) { return env->use()->cpuFlags; }
