// The embedded host's side of the AviSynth+ C plugin interface
// (interfaces/avisynth_c.h): the handles it lends a C plugin, the clips
// that such a plugin makes with avs_new_c_filter, and the calls of the
// plugin's entry and creators, under the interface's rules:
//  - references: every handle, frame and clip value the host gives is one
//    reference, dropped by its release call; a creator's arguments are
//    lent; the creator's clip value and a filter's frame are handed over;
//  - errors: a failed frame request answers NULL with the clip handle's
//    message; a creator answers an error value, a filter sets its record's
//    error: both become a ScriptError with that text, nothing left held;
//  - threads: a filter is asked for its MT mode once made. A nice one is
//    entered by any number of threads at once, a serialized one by one at
//    a time, and a multi-instance one (also one without a mode, the host's
//    default) by one thread at a time per instance: each thread that finds
//    every instance busy gets a new one, made by calling the creator again
//    with the same arguments, as AviSynth+ does under Prefetch.
// The host's functions themselves (avs_*) are in c_exports.cpp, which a
// program links to export them for the plugins it loads.
#ifndef QUORVANT_EMBEDDED_HOST_C_INTERFACE_H
#define QUORVANT_EMBEDDED_HOST_C_INTERFACE_H

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "embedded_host/environment.h"
#include "embedded_host/frame.h"
#include "interfaces/avisynth.h"
#include "interfaces/avisynth_c.h"

namespace quorvant::embedded {

// The message of a handle's last failed call: a text the environment
// keeps (it must outlive the call), set and read whole, since the filters
// of a nice plugin share their handles among threads.
class LastError {
 public:
  const char* get() const { return text.load(std::memory_order_relaxed); }
  void clear() { text.store(nullptr, std::memory_order_relaxed); }
  // Keeps a copy of `message` in `env`; never throws.
  void set(Environment& env, const char* message) noexcept;

 private:
  std::atomic<const char*> text{nullptr};
};

// What an AVS_ScriptEnvironment handle is: the environment and the message
// of the last call that failed on this handle. A creator's handle also
// notes the filters made during the call, to settle them when it returns.
struct CEnvironment {
  explicit CEnvironment(Environment& env) : env(env) {}
  Environment& env;
  LastError error;
  std::vector<PClip>* madeFilters = nullptr;
};

// What an AVS_Clip handle is: one reference to a clip, its description in
// the interface's layout and the message of its last failed frame request.
struct CClip {
  CClip(const PClip& clip, Environment& env);
  const char* lastError() const { return error.get(); }
  PClip clip;
  Environment& env;
  AVS_VideoInfo vi;
  LastError error;
};

inline CEnvironment& cEnvironment(AVS_ScriptEnvironment* handle) {
  return *reinterpret_cast<CEnvironment*>(handle);
}
inline AVS_ScriptEnvironment* handleOf(CEnvironment& env) {
  return reinterpret_cast<AVS_ScriptEnvironment*>(&env);
}
inline CClip& cClip(AVS_Clip* handle) { return *reinterpret_cast<CClip*>(handle); }
inline AVS_Clip* handleOf(CClip* clip) { return reinterpret_cast<AVS_Clip*>(clip); }
// A frame handle is the frame itself, one reference counted in it.
inline Frame& frameOf(const AVS_VideoFrame* handle) {
  return *reinterpret_cast<Frame*>(const_cast<AVS_VideoFrame*>(handle));
}
inline AVS_VideoFrame* handleOf(Frame& frame) { return reinterpret_cast<AVS_VideoFrame*>(&frame); }

// A clip value's payload is a PClip of its own (made by avs_set_to_clip,
// dropped by avs_release_value), or one the host lends to a creator.
inline const PClip& clipOfValue(const AVS_Value& value) {
  return *static_cast<const PClip*>(value.d.clip);
}

VideoInfo videoInfoOf(const AVS_VideoInfo& vi);
AVS_VideoInfo cVideoInfoOf(const VideoInfo& vi);

// A clip made by a C plugin's avs_new_c_filter: the record the plugin
// fills in, and the frame requests that go through its callbacks.
class CFilterClip : public IClip {
 public:
  // `child`: the creator's value; stored (one reference of the filter's
  // own) when `storeChild` is set.
  CFilterClip(CEnvironment& creatorEnv, const AVS_Value& child, bool storeChild);
  ~CFilterClip() override;
  CFilterClip(const CFilterClip&) = delete;
  CFilterClip& operator=(const CFilterClip&) = delete;

  AVS_FilterInfo* record() { return &info; }

  PVideoFrame AVS_STDCALL GetFrame(int n, IScriptEnvironment* env) override;
  bool AVS_STDCALL GetParity(int n) override;
  void AVS_STDCALL GetAudio(void* buf, int64 start, int64 count, IScriptEnvironment* env) override;
  void AVS_STDCALL SetCacheHints(int hints, int range) override;
  // The record's description (the creator may change it until it returns).
  const VideoInfo& AVS_STDCALL GetVideoInfo() override;

  // The filter's MT mode (0 when it has none), asked once its creator has
  // returned; from then on the description stays as it is.
  int settle();

 private:
  // Raises the record's error, else the child's, after a callback.
  void raiseError();

  CEnvironment filterEnv;  // the record's env: lasts as long as the filter
  AVS_FilterInfo info;
  CClip* child = nullptr;  // the stored child's handle, the record's `child`
  VideoInfo vi;
  bool settled = false;
};

// Calls a library's C entry with an environment handle lent for the call.
const char* callCEntry(Environment& env, AVS_PluginInitFunc entry);

// Calls a function that a C plugin registered, its arguments already
// checked against its parameter string; answers its value (a clip in the
// way its MT mode asks). Raises ScriptError with the creator's message.
AVSValue callCFunction(Environment& env, const RegisteredFunction& function,
                       const std::vector<AVSValue>& args);

}  // namespace quorvant::embedded

#endif  // QUORVANT_EMBEDDED_HOST_C_INTERFACE_H
