/*
 * Runs AviSynth+ C-interface plugins inside the host's C++ clip interface. create turns the
 * script's arguments into C values and calls the plugin's creator with a CEnvironment that
 * collects each filter it makes. After the creator returns, every collected filter is settled,
 * which fixes its video info and asks its MT mode. callCFunction then wraps the answered filter by
 * that mode: as is, behind one mutex, or as a pool of instances made by calling the creator again.
 * CFilterClip forwards frame, parity and audio requests to the plugin's callbacks, falls back to
 * the stored child when a callback is absent, and raises the error field as a ScriptError.
 */
#include "embedded_host/c_interface.h"

#include <cstring>
#include <memory>
#include <utility>

#include "embedded_host/script_error.h"

namespace quorvant::embedded {
namespace {

// The two interfaces lay out the same description, field by field.
template <typename To, typename From>
To copyVideoInfo(const From& vi) {
  // Value-initialized so that any field of the target layout beyond these eleven stays zero.
  To info{};
  info.width = vi.width;
  info.height = vi.height;
  info.fps_numerator = vi.fps_numerator;
  info.fps_denominator = vi.fps_denominator;
  info.num_frames = vi.num_frames;
  info.pixel_type = vi.pixel_type;
  info.audio_samples_per_second = vi.audio_samples_per_second;
  info.sample_type = vi.sample_type;
  info.num_audio_samples = vi.num_audio_samples;
  info.nchannels = vi.nchannels;
  info.image_type = vi.image_type;
  return info;
}

// A filter's callbacks set `error`, while in a nice filter other threads
// run the same callbacks: read and cleared whole.
void clearError(AVS_FilterInfo& info) { __atomic_store_n(&info.error, nullptr, __ATOMIC_RELAXED); }
const char* errorOf(const AVS_FilterInfo& info) {
  return __atomic_load_n(&info.error, __ATOMIC_RELAXED);
}

// A frame that the plugin hands over, its reference taken over by a handle.
PVideoFrame adopt(AVS_VideoFrame* handle) {
  // Wrapping the frame in PVideoFrame before releasing the plugin's reference keeps its count
  // above zero while that reference is dropped.
  Frame& frame = frameOf(handle);
  PVideoFrame held(&frame);
  frame.Release();
  return held;
}

// A creator's arguments as the interface lends them: values whose clips
// point at handles the call keeps.
class CreatorArguments {
 public:
  // clips gets its final size before any value points into it, so no later growth can move the
  // PClips whose addresses the values carry.
  explicit CreatorArguments(const std::vector<AVSValue>& args) : clips(args.size()) {
    for (size_t i = 0; i < args.size(); ++i) {
      const AVSValue& arg = args[i];
      // An argument of any kind not handled below stays a void value.
      AVS_Value value = {AVS_TYPE_VOID, 0, {nullptr}};
      if (arg.IsClip()) {
        clips[i] = arg.AsClip();
        value.type = AVS_TYPE_CLIP;
        value.d.clip = &clips[i];
      } else if (arg.IsBool()) {
        value.type = AVS_TYPE_BOOL;
        value.d.boolean = arg.AsBool();
      } else if (arg.IsInt()) {
        value.type = AVS_TYPE_INT;
        value.d.integer = arg.AsInt();
      } else if (arg.IsFloat()) {
        value.type = AVS_TYPE_FLOAT;
        // The C value holds a float, so a double argument is narrowed here.
        value.d.floating_pt = float(arg.AsFloat());
      } else if (arg.IsString()) {
        value.type = AVS_TYPE_STRING;
        value.d.string = arg.AsString();
      }
      values.push_back(value);
    }
  }

  AVS_Value array() const {
    AVS_Value value = {AVS_TYPE_ARRAY, short(values.size()), {nullptr}};
    value.d.array = values.data();
    return value;
  }
  // Whether a clip value is one of those lent here (not the caller's own).
  bool lends(const AVS_Value& value) const {
    // A clip the creator passes straight back from its arguments points into clips, and only such
    // pointers fall inside this address range.
    return value.d.clip >= static_cast<const void*>(clips.data()) &&
           value.d.clip < static_cast<const void*>(clips.data() + clips.size());
  }

 private:
  std::vector<PClip> clips;
  std::vector<AVS_Value> values;
};

// What a creator answered, as a script value; its clip value's own
// reference is dropped. An error value raises its message.
AVSValue takeResult(const AVS_Value& result, const CreatorArguments& lent, Environment& env) {
  switch (result.type) {
    case AVS_TYPE_CLIP: {
      const PClip clip = clipOfValue(result);
      // A clip the creator set itself, as avs_set_to_clip does, owns a heap PClip that is deleted
      // once copied; a lent one belongs to CreatorArguments.
      if (!lent.lends(result)) delete static_cast<const PClip*>(result.d.clip);
      return AVSValue(clip);
    }
    case AVS_TYPE_ERROR:
      throw ScriptError(result.d.string ? result.d.string : "a C plugin's function failed");
    case AVS_TYPE_BOOL:
      return AVSValue(result.d.boolean != 0);
    case AVS_TYPE_INT:
      return AVSValue(result.d.integer);
    case AVS_TYPE_FLOAT:
      return AVSValue(result.d.floating_pt);
    case AVS_TYPE_STRING:
      // The string is saved in the environment so that the script value does not point into the
      // plugin's memory.
      return AVSValue(result.d.string ? env.SaveString(result.d.string) : "");
    default:
      return AVSValue();
  }
}

// Calls a creator with the same arguments and answers its value, every
// filter it made settled; `mode` learns the MT mode of a filter it made
// and answers, else -1.
AVSValue create(Environment& env, AVS_ApplyFunc apply, void* userData,
                const std::vector<AVSValue>& args, int& mode) {
  const CreatorArguments lent(args);
  // With madeFilters set, avs_new_c_filter collects each new filter instead of settling it at
  // once, so each filter is settled only after the creator has finished filling its info.
  CEnvironment creatorEnv(env);
  std::vector<PClip> made;
  creatorEnv.madeFilters = &made;
  const AVS_Value result = apply(handleOf(creatorEnv), lent.array(), userData);
  mode = -1;
  for (const PClip& clip : made) {
    const int filterMode = static_cast<CFilterClip*>(clip.operator->())->settle();
    // Only the filter the creator answers decides the mode; any other filter it made is settled
    // but does not affect the mode.
    if (result.type == AVS_TYPE_CLIP && clip.operator->() == clipOfValue(result).operator->()) {
      mode = filterMode;
    }
  }
  // The result is taken only after settling, so the answered clip already reports its final video
  // info.
  return takeResult(result, lent, env);
}

// One thread at a time in the filter.
class SerializedClip : public IClip {
 public:
  explicit SerializedClip(const PClip& filter) : filter(filter) {}
  PVideoFrame AVS_STDCALL GetFrame(int n, IScriptEnvironment* env) override {
    // Every call takes the same mutex, so the filter never serves two requests at once.
    const std::lock_guard<std::mutex> lock(mutex);
    return filter->GetFrame(n, env);
  }
  bool AVS_STDCALL GetParity(int n) override {
    const std::lock_guard<std::mutex> lock(mutex);
    return filter->GetParity(n);
  }
  void AVS_STDCALL GetAudio(void* buf, int64 start, int64 count, IScriptEnvironment* env) override {
    const std::lock_guard<std::mutex> lock(mutex);
    filter->GetAudio(buf, start, count, env);
  }
  // Cache hints are dropped here and never reach the wrapped filter.
  void AVS_STDCALL SetCacheHints(int, int) override {}
  const VideoInfo& AVS_STDCALL GetVideoInfo() override { return filter->GetVideoInfo(); }

 private:
  PClip filter;
  std::mutex mutex;
};

// Instances of a multi-instance filter, each lent to one thread at a time;
// a thread that finds them all busy makes one more.
class MultiInstanceClip : public IClip {
 public:
  MultiInstanceClip(const PClip& first, Environment& env, AVS_ApplyFunc apply, void* userData,
                    std::vector<AVSValue> args)
      : first(first),
        env(env),
        apply(apply),
        userData(userData),
        args(std::move(args)),
        instances{first},
        idle{first} {}

  PVideoFrame AVS_STDCALL GetFrame(int n, IScriptEnvironment* scriptEnv) override {
    // The lease gives the instance back to idle when the call ends, also when the call throws.
    const Lease lease(*this);
    return lease.instance->GetFrame(n, scriptEnv);
  }
  bool AVS_STDCALL GetParity(int n) override {
    const Lease lease(*this);
    return lease.instance->GetParity(n);
  }
  void AVS_STDCALL GetAudio(void* buf, int64 start, int64 count,
                            IScriptEnvironment* scriptEnv) override {
    const Lease lease(*this);
    lease.instance->GetAudio(buf, start, count, scriptEnv);
  }
  void AVS_STDCALL SetCacheHints(int, int) override {}
  const VideoInfo& AVS_STDCALL GetVideoInfo() override { return first->GetVideoInfo(); }

 private:
  struct Lease {
    explicit Lease(MultiInstanceClip& owner) : owner(owner), instance(owner.take()) {}
    ~Lease() { owner.giveBack(instance); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    MultiInstanceClip& owner;
    PClip instance;
  };

  PClip take() {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      if (!idle.empty()) {
        PClip instance = idle.back();
        idle.pop_back();
        return instance;
      }
    }
    int mode = 0;
    const AVSValue made = create(env, apply, userData, args, mode);
    // A creator that answered a clip the first time but answers anything else now is reported as a
    // script error.
    if (!made.IsClip()) throw ScriptError("a C plugin's function gave no clip the second time");
    const PClip instance = made.AsClip();
    const std::lock_guard<std::mutex> lock(mutex);
    instances.push_back(instance);
    return instance;
  }

  void giveBack(const PClip& instance) {
    const std::lock_guard<std::mutex> lock(mutex);
    idle.push_back(instance);
  }

  const PClip first;
  Environment& env;
  const AVS_ApplyFunc apply;
  void* const userData;
  const std::vector<AVSValue> args;
  std::mutex mutex;              // guards what follows
  std::vector<PClip> instances;  // every one made
  std::vector<PClip> idle;
};

}  // namespace

void LastError::set(Environment& env, const char* message) noexcept {
  // If SaveString throws, the literal "out of memory" is stored instead, so set itself never
  // throws.
  const char* kept = "out of memory";
  try {
    kept = env.SaveString(message ? message : "unknown error");
  } catch (...) {
  }
  // Relaxed ordering suffices because the pointer is written and read as one whole value.
  text.store(kept, std::memory_order_relaxed);
}

CClip::CClip(const PClip& clip, Environment& env)
    : clip(clip), env(env), vi(cVideoInfoOf(clip->GetVideoInfo())) {}

VideoInfo videoInfoOf(const AVS_VideoInfo& vi) { return copyVideoInfo<VideoInfo>(vi); }

AVS_VideoInfo cVideoInfoOf(const VideoInfo& vi) { return copyVideoInfo<AVS_VideoInfo>(vi); }

CFilterClip::CFilterClip(CEnvironment& creatorEnv, const AVS_Value& childValue, bool storeChild)
    : filterEnv(creatorEnv.env), info{} {
  info.env = handleOf(filterEnv);
  // Without a clip child, info.vi stays all zero until the plugin fills it.
  if (childValue.type == AVS_TYPE_CLIP) {
    const PClip& childClip = clipOfValue(childValue);
    info.vi = cVideoInfoOf(childClip->GetVideoInfo());
    if (storeChild) {
      child = new CClip(childClip, creatorEnv.env);
      info.child = handleOf(child);
    }
  }
  vi = videoInfoOf(info.vi);
}

// The plugin frees its state first; the stored child goes after it.
CFilterClip::~CFilterClip() {
  if (info.free_filter) info.free_filter(&info);
  delete child;
}

void CFilterClip::raiseError() {
  if (const char* error = errorOf(info)) throw ScriptError(error);
}

PVideoFrame CFilterClip::GetFrame(int n, IScriptEnvironment* env) {
  // With no get_frame callback, the frame comes straight from the stored child, which is a script
  // error when there is none.
  if (!info.get_frame) {
    if (!child) throw ScriptError("a C filter without get_frame has no child");
    return child->clip->GetFrame(n, env);
  }
  clearError(info);
  AVS_VideoFrame* frame = info.get_frame(&info, n);
  if (errorOf(info)) {
    if (frame) adopt(frame);  // handed over with the error: dropped here
    raiseError();
  }
  // A null frame without an error of its own takes the child's last error, such as one set by
  // avs_get_frame inside the plugin; with none, an empty frame is answered.
  if (!frame) {
    if (const char* childError = child ? child->lastError() : nullptr)
      throw ScriptError(childError);
    return PVideoFrame();
  }
  return adopt(frame);
}

bool CFilterClip::GetParity(int n) {
  if (!info.get_parity) return child ? child->clip->GetParity(n) : false;
  clearError(info);
  const int parity = info.get_parity(&info, n);
  raiseError();
  return parity != 0;
}

void CFilterClip::GetAudio(void* buf, int64 start, int64 count, IScriptEnvironment* env) {
  if (!info.get_audio) {
    if (child) {
      child->clip->GetAudio(buf, start, count, env);
    } else if (buf && count > 0 && info.vi.nchannels > 0) {
      std::memset(buf, 0, size_t(count) * size_t(info.vi.nchannels) * 2);
    }
    return;
  }
  clearError(info);
  info.get_audio(&info, buf, start, count);
  raiseError();
}

void CFilterClip::SetCacheHints(int hints, int range) {
  if (info.set_cache_hints) info.set_cache_hints(&info, hints, range);
}

const VideoInfo& CFilterClip::GetVideoInfo() {
  // Before settling, the plugin may still change info.vi, so each call reads it again; after
  // settling, the copy made by settle is answered.
  if (!settled) vi = videoInfoOf(info.vi);
  return vi;
}

int CFilterClip::settle() {
  vi = videoInfoOf(info.vi);
  settled = true;
  if (!info.set_cache_hints) return 0;
  clearError(info);
  // No set_cache_hints callback, or an error it sets, gives mode 0.
  const int mode = info.set_cache_hints(&info, AVS_CACHE_GET_MTMODE, 0);
  return errorOf(info) ? 0 : mode;
}

const char* callCEntry(Environment& env, AVS_PluginInitFunc entry) {
  // entryEnv lives only for the entry call, and the entry's returned string is answered as is.
  CEnvironment entryEnv(env);
  return entry(handleOf(entryEnv));
}

AVSValue callCFunction(Environment& env, const RegisteredFunction& function,
                       const std::vector<AVSValue>& args) {
  // mode stays -1 unless the creator answered one of the filters it made itself.
  int mode = -1;
  AVSValue value = create(env, function.applyC, function.userData, args, mode);
  switch (mode) {
    case -1:  // not a filter of its own
    case AVS_MT_NICE_FILTER:
      return value;
    case AVS_MT_SERIALIZED:
      // A serialized filter gets one mutex around all of its calls.
      return AVSValue(new SerializedClip(value.AsClip()));
    default:  // multi-instance, the host's default too
      return AVSValue(
          new MultiInstanceClip(value.AsClip(), env, function.applyC, function.userData, args));
  }
}

}  // namespace quorvant::embedded
