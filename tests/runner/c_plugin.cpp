// A plugin of the C interface for the runner's tests, which finds the
// host's functions as plain undefined symbols (the runner exports them):
//   Probe(clip c, int mode)  frame n is a copy of c's frame n in a new frame
//                            made with avs_new_video_frame_p_a (its
//                            properties copied), from a filter declaring MT
//                            mode `mode` (1 nice, 2 multi-instance, 3
//                            serialized; 0 declares none). It fails a frame
//                            when a thread enters an instance that another
//                            thread is in (but nice), and in modes 0 to 2
//                            when frame n + 1 (n even) does not enter any
//                            instance while frame n waits for it: frames
//                            must be computed in parallel.
//   ProbeInstances()         Probe instances made since the last call.
// Its entries: avisynth_c_plugin_init2 registers these; avisynth_c_plugin_init
// and AvisynthPluginInit2 register WrongEntry, which a host looking for
// them in the right order never sees.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>

#include "interfaces/avisynth.h"
#include "interfaces/avisynth_c.h"

#define QUORVANT_DECLARE_AVS_C(name, result, params) extern "C" result avs_##name params;
QUORVANT_AVS_C_FUNCTIONS(QUORVANT_DECLARE_AVS_C)
#undef QUORVANT_DECLARE_AVS_C
extern "C" AVS_VideoFrame* avs_new_video_frame_p_a(AVS_ScriptEnvironment* env,
                                                   const AVS_VideoInfo* vi,
                                                   const AVS_VideoFrame* prop_src, int align);

namespace {

// What every Probe filter of the process shares: the frames that have
// entered one, and how many instances were made.
struct Shared {
  std::mutex mutex;
  std::condition_variable entered;
  std::set<int> frames;
  int instances = 0;
};

Shared& shared() {
  static Shared state;
  return state;
}

struct Probe {
  int mode;
  std::mutex mutex;
  int inside = 0;  // threads in this instance
};

AVS_Value errorValue(const char* message) {
  AVS_Value value = {AVS_TYPE_ERROR, 0, {nullptr}};
  value.d.string = message;
  return value;
}

// Waits (at most 20 s) until frame `other` has entered a Probe filter.
bool awaitFrame(int other) {
  Shared& state = shared();
  std::unique_lock<std::mutex> lock(state.mutex);
  return state.entered.wait_for(lock, std::chrono::seconds(20),
                                [&] { return state.frames.count(other) != 0; });
}

AVS_VideoFrame* copyFrame(AVS_FilterInfo* fi, int n, const char*& error) {
  AVS_VideoFrame* source = avs_get_frame(fi->child, n);
  if (!source) {
    error = avs_clip_get_error(fi->child);
    return nullptr;
  }
  AVS_VideoFrame* copy = avs_new_video_frame_p_a(fi->env, &fi->vi, source, AVS_FRAME_ALIGN);
  if (!copy) {
    avs_release_video_frame(source);
    error = "Probe: no new frame.";
    return nullptr;
  }
  for (const int plane : {AVS_PLANAR_Y, AVS_PLANAR_U, AVS_PLANAR_V}) {
    const int rowSize = avs_get_row_size_p(source, plane);
    const uint8_t* from = avs_get_read_ptr_p(source, plane);
    uint8_t* to = avs_get_write_ptr_p(copy, plane);
    for (int y = 0; y < avs_get_height_p(source, plane); ++y) {
      for (int x = 0; x < rowSize; ++x) {
        to[y * avs_get_pitch_p(copy, plane) + x] = from[y * avs_get_pitch_p(source, plane) + x];
      }
    }
  }
  avs_release_video_frame(source);
  return copy;
}

// The record's error is written only on failure: a nice instance's record
// is shared by the threads in it.
AVS_VideoFrame* getFrame(AVS_FilterInfo* fi, int n) {
  Probe& probe = *static_cast<Probe*>(fi->user_data);
  const char* error = nullptr;
  {
    const std::lock_guard<std::mutex> lock(probe.mutex);
    if (probe.inside++ > 0 && probe.mode != AVS_MT_NICE_FILTER) {
      error = "Probe: two threads entered one instance at once.";
    }
  }
  {
    const std::lock_guard<std::mutex> lock(shared().mutex);
    shared().frames.insert(n);
  }
  shared().entered.notify_all();
  const bool pairs = probe.mode != AVS_MT_SERIALIZED && n % 2 == 0 && n + 1 < fi->vi.num_frames;
  if (!error && pairs && !awaitFrame(n + 1)) {
    error = "Probe: frames were not computed in parallel.";
  }
  AVS_VideoFrame* frame = error ? nullptr : copyFrame(fi, n, error);
  {
    const std::lock_guard<std::mutex> lock(probe.mutex);
    --probe.inside;
  }
  if (error) fi->error = error;
  return frame;
}

int setCacheHints(AVS_FilterInfo* fi, int hints, int) {
  return hints == AVS_CACHE_GET_MTMODE ? static_cast<Probe*>(fi->user_data)->mode : 0;
}

void freeFilter(AVS_FilterInfo* fi) { delete static_cast<Probe*>(fi->user_data); }

AVS_Value CreateProbe(AVS_ScriptEnvironment* env, AVS_Value args, void*) {
  const int mode = args.d.array[1].d.integer;
  if (mode < 0 || mode > 3) return errorValue("Probe: the mode must be 0 to 3.");
  AVS_FilterInfo* fi = nullptr;
  AVS_Clip* clip = avs_new_c_filter(env, &fi, args.d.array[0], 1);
  fi->user_data = new Probe{mode, {}, 0};
  fi->get_frame = getFrame;
  fi->set_cache_hints = mode ? setCacheHints : nullptr;
  fi->free_filter = freeFilter;
  {
    const std::lock_guard<std::mutex> lock(shared().mutex);
    ++shared().instances;
  }
  AVS_Value result = {AVS_TYPE_VOID, 0, {nullptr}};
  avs_set_to_clip(&result, clip);
  avs_release_clip(clip);
  return result;
}

AVS_Value CreateProbeInstances(AVS_ScriptEnvironment*, AVS_Value, void*) {
  Shared& state = shared();
  const std::lock_guard<std::mutex> lock(state.mutex);
  AVS_Value result = {AVS_TYPE_INT, 0, {nullptr}};
  result.d.integer = state.instances;
  state.instances = 0;
  state.frames.clear();
  return result;
}

AVS_Value CreateWrongEntry(AVS_ScriptEnvironment*, AVS_Value, void*) {
  return errorValue("WrongEntry: the wrong entry was called.");
}

AVSValue AVS_CDECL CreateWrongEntry2(AVSValue, void*, IScriptEnvironment* env) {
  env->ThrowError("WrongEntry: the wrong entry was called.");
  return AVSValue();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const char* avisynth_c_plugin_init2(
    AVS_ScriptEnvironment* env) {
  avs_add_function(env, "Probe", "ci", CreateProbe, nullptr);
  avs_add_function(env, "ProbeInstances", "", CreateProbeInstances, nullptr);
  return "runner test plugin of the C interface";
}

extern "C" __attribute__((visibility("default"))) const char* avisynth_c_plugin_init(
    AVS_ScriptEnvironment* env) {
  avs_add_function(env, "WrongEntry", "", CreateWrongEntry, nullptr);
  return "wrong entry";
}

extern "C" __attribute__((visibility("default"))) const char* AVS_STDCALL
AvisynthPluginInit2(IScriptEnvironment* env) {
  env->AddFunction("WrongEntry", "", CreateWrongEntry2, nullptr);
  return "wrong entry";
}
