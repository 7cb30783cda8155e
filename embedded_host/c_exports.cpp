// The host's functions of the AviSynth+ C interface, as C symbols: a
// program that loads C plugins into the embedded host links this file and
// exports them (c_exports.list), so that a plugin finds them as it finds
// AviSynth+'s. Each keeps the interface's rules (embedded_host/c_interface.h)
// and never lets an exception reach the plugin.
#include <algorithm>
#include <new>

#include "embedded_host/c_interface.h"

using namespace quorvant::embedded;

#define QUORVANT_DECLARE_AVS_C(name, result, params) \
  extern "C" __attribute__((visibility("default"))) result avs_##name params;
QUORVANT_AVS_C_FUNCTIONS(QUORVANT_DECLARE_AVS_C)
#undef QUORVANT_DECLARE_AVS_C

// Optional for plugins: a new frame with another frame's properties.
extern "C" __attribute__((visibility("default"))) AVS_VideoFrame* avs_new_video_frame_p_a(
    AVS_ScriptEnvironment* env, const AVS_VideoInfo* vi, const AVS_VideoFrame* prop_src, int align);

namespace {

// The plane a plane id names, without the "aligned" modifier (8): 0 for Y
// (also id 0), 1 for U, 2 for V; -1 for any other.
int planeOf(int plane) { return planeIndex(plane & ~8); }

// A plane the frame has and whose rows hold bytes.
bool hasBytes(const Frame& frame, int index) { return frame.plane(index).rowBytes > 0; }

// Within a catch: the failure's message, as a handle's last error.
void noteFailure(LastError& error, Environment& env) noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    error.set(env, "out of memory");
  } catch (const std::exception& failure) {
    error.set(env, failure.what());
  } catch (...) {
    error.set(env, nullptr);
  }
}

AVS_VideoFrame* newFrame(AVS_ScriptEnvironment* env, const AVS_VideoInfo* vi,
                         const AVS_VideoFrame* propertySource, int align) {
  CEnvironment& host = cEnvironment(env);
  try {
    const PVideoFrame frame =
        host.env.NewVideoFrame(videoInfoOf(*vi), std::max(align, int(AVS_FRAME_ALIGN)));
    Frame& handed = frameOf(frame);
    if (propertySource) handed.setProperties(frameOf(propertySource).properties());
    handed.AddRef();
    return handleOf(handed);
  } catch (...) {
    noteFailure(host.error, host.env);
  }
  return nullptr;
}

}  // namespace

int avs_add_function(AVS_ScriptEnvironment* env, const char* name, const char* params,
                     AVS_ApplyFunc apply, void* user_data) {
  CEnvironment& host = cEnvironment(env);
  if (!name || !params || !apply) {
    host.error.set(host.env, "add_function: a name, a parameter string and a creator are needed");
    return -1;
  }
  try {
    host.env.addCFunction(name, params, apply, user_data);
    return 0;
  } catch (...) {
    host.error.set(host.env, "out of memory");
    return -1;
  }
}

AVS_Clip* avs_new_c_filter(AVS_ScriptEnvironment* env, AVS_FilterInfo** fi, AVS_Value child,
                           int store_child) {
  CEnvironment& host = cEnvironment(env);
  CClip* handle = nullptr;
  try {
    const PClip filter = new CFilterClip(host, child, store_child != 0);
    CFilterClip& made = *static_cast<CFilterClip*>(filter.operator->());
    if (host.madeFilters) {
      host.madeFilters->push_back(filter);
    } else {
      made.settle();
    }
    handle = new CClip(filter, host.env);
    *fi = made.record();
  } catch (...) {
    host.error.set(host.env, "out of memory");
    return nullptr;
  }
  return handleOf(handle);
}

AVS_Clip* avs_take_clip(AVS_Value v, AVS_ScriptEnvironment* env) {
  if (v.type != AVS_TYPE_CLIP || !v.d.clip) return nullptr;
  CEnvironment& host = cEnvironment(env);
  return handleOf(new (std::nothrow) CClip(clipOfValue(v), host.env));
}

void avs_set_to_clip(AVS_Value* v, AVS_Clip* clip) {
  PClip* held = new (std::nothrow) PClip(cClip(clip).clip);
  v->type = held ? AVS_TYPE_CLIP : AVS_TYPE_VOID;
  v->array_size = 0;
  v->d.clip = held;
}

void avs_release_clip(AVS_Clip* clip) { delete &cClip(clip); }

const AVS_VideoInfo* avs_get_video_info(AVS_Clip* clip) { return &cClip(clip).vi; }

AVS_VideoFrame* avs_get_frame(AVS_Clip* clip, int n) {
  CClip& source = cClip(clip);
  source.error.clear();
  try {
    const PVideoFrame frame = source.clip->GetFrame(n, &source.env);
    if (!frame) {
      source.error.set(source.env, "the clip gave no frame");
      return nullptr;
    }
    Frame& handed = frameOf(frame);
    handed.AddRef();
    return handleOf(handed);
  } catch (...) {
    noteFailure(source.error, source.env);
  }
  return nullptr;
}

const char* avs_clip_get_error(AVS_Clip* clip) { return cClip(clip).lastError(); }

void avs_release_video_frame(AVS_VideoFrame* frame) {
  if (frame) frameOf(frame).Release();
}

AVS_VideoFrame* avs_new_video_frame_a(AVS_ScriptEnvironment* env, const AVS_VideoInfo* vi,
                                      int align) {
  return newFrame(env, vi, nullptr, align);
}

AVS_VideoFrame* avs_new_video_frame_p_a(AVS_ScriptEnvironment* env, const AVS_VideoInfo* vi,
                                        const AVS_VideoFrame* prop_src, int align) {
  return newFrame(env, vi, prop_src, align);
}

int avs_is_writable(const AVS_VideoFrame* frame) { return frameOf(frame).IsWritable() ? 1 : 0; }

int avs_get_pitch_p(const AVS_VideoFrame* frame, int plane) {
  const Frame& planes = frameOf(frame);
  const int index = planeOf(plane);
  return hasBytes(planes, index) ? planes.plane(index).pitch : 0;
}

// With the "aligned" modifier, the row rounded up to 16 bytes when the
// pitch holds that much.
int avs_get_row_size_p(const AVS_VideoFrame* frame, int plane) {
  const PlaneLayout& layout = frameOf(frame).plane(planeOf(plane));
  if (!(plane & 8) || layout.rowBytes == 0) return layout.rowBytes;
  const int aligned = (layout.rowBytes + 15) & ~15;
  return aligned <= layout.pitch ? aligned : layout.rowBytes;
}

int avs_get_height_p(const AVS_VideoFrame* frame, int plane) {
  return frameOf(frame).plane(planeOf(plane)).height;
}

const uint8_t* avs_get_read_ptr_p(const AVS_VideoFrame* frame, int plane) {
  const Frame& planes = frameOf(frame);
  const int index = planeOf(plane);
  return hasBytes(planes, index) ? planes.data(index) : nullptr;
}

// The luma plane's address only while the frame is writable; the chroma
// planes' without any check, as AviSynth+ answers them.
uint8_t* avs_get_write_ptr_p(const AVS_VideoFrame* frame, int plane) {
  Frame& planes = frameOf(frame);
  const int index = planeOf(plane);
  if (!hasBytes(planes, index)) return nullptr;
  return index == 0 ? planes.GetWritePtr(PLANAR_Y) : planes.data(index);
}

int avs_get_cpu_flags(AVS_ScriptEnvironment* env) { return cEnvironment(env).env.GetCPUFlags(); }
