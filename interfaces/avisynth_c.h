// The C plugin interface of AviSynth+, as far as this library uses it, on
// Linux (x86-64, aarch64), 64-bit and 32-bit Windows: the value, clip
// description and filter record layouts, the constants, and the host's
// functions as one table of pointers. Written for this library from the
// interface's binary facts. The host's functions are found at run time
// (hosts/avisynth_c/host_lookup.h), so nothing here declares them as
// symbols: the plugin never links against a host library.
#ifndef QUORVANT_INTERFACES_AVISYNTH_C_H
#define QUORVANT_INTERFACES_AVISYNTH_C_H

#include <stddef.h>
#include <stdint.h>

// Every host function, the creator, the entry and every filter callback:
// the platform's C convention, __stdcall on 32-bit Windows.
#if defined(_WIN32) && !defined(_WIN64)
#define AVSC_CALL __stdcall
#else
#define AVSC_CALL
#endif

extern "C" {

// Host objects, never looked into.
struct AVS_ScriptEnvironment;
struct AVS_Clip;
struct AVS_VideoFrame;

// Passed and returned by value: it must stay a plain aggregate whose union
// holds pointer and integer members (on x86-64 Linux two general registers,
// on 32-bit Windows two stack words and EDX:EAX). The 64-bit members exist
// on 64-bit targets only, so that the value is 8 bytes on 32-bit ones.
struct AVS_Value {
  short type;  // a character code, see below
  short array_size;
  union {
    void* clip;
    char boolean;
    int integer;
    float floating_pt;
    const char* string;
    const AVS_Value* array;
#if UINTPTR_MAX > 0xFFFFFFFFu
    int64_t longlong;
    double double_pt;
#endif
  } d;
};

struct AVS_VideoInfo {
  int width;  // 0: no video
  int height;
  unsigned fps_numerator;
  unsigned fps_denominator;
  int num_frames;
  int pixel_type;
  int audio_samples_per_second;
  int sample_type;
  int64_t num_audio_samples;
  int nchannels;
  int image_type;
};

struct AVS_FilterInfo;

typedef AVS_VideoFrame*(AVSC_CALL* AVS_GetFrameFunc)(AVS_FilterInfo* fi, int n);
typedef int(AVSC_CALL* AVS_GetParityFunc)(AVS_FilterInfo* fi, int n);
typedef int(AVSC_CALL* AVS_GetAudioFunc)(AVS_FilterInfo* fi, void* buf, int64_t start,
                                         int64_t count);
typedef int(AVSC_CALL* AVS_SetCacheHintsFunc)(AVS_FilterInfo* fi, int hints, int range);
typedef void(AVSC_CALL* AVS_FreeFilterFunc)(AVS_FilterInfo* fi);

// A C filter's record, owned by the host. The host reads `error` after each
// callback; a NULL callback forwards to the stored child.
struct AVS_FilterInfo {
  AVS_Clip* child;  // the stored input clip, NULL when not stored
  AVS_VideoInfo vi;
  AVS_ScriptEnvironment* env;  // lasts as long as the filter
  AVS_GetFrameFunc get_frame;
  AVS_GetParityFunc get_parity;
  AVS_GetAudioFunc get_audio;
  AVS_SetCacheHintsFunc set_cache_hints;
  AVS_FreeFilterFunc free_filter;
  const char* error;  // must outlive the callback that sets it
  void* user_data;
};

// A script function's creator. `args` is borrowed; the result is taken over.
typedef AVS_Value(AVSC_CALL* AVS_ApplyFunc)(AVS_ScriptEnvironment* env, AVS_Value args,
                                            void* user_data);

// The plugin's entry, avisynth_c_plugin_init; on 32-bit Windows the host
// looks it up by its decorated name, _avisynth_c_plugin_init@4.
typedef const char*(AVSC_CALL* AVS_PluginInitFunc)(AVS_ScriptEnvironment* env);

}  // extern "C"

// The layouts the host's builds have: the same on every 64-bit target; on
// 32-bit Windows 4-byte pointers, and AVS_VideoInfo still aligned to 8 (its
// 64-bit member), so that the filter record's vi starts at 8 there too.
static_assert(sizeof(AVS_VideoInfo) == 48 && alignof(AVS_VideoInfo) == 8 &&
                  offsetof(AVS_VideoInfo, num_audio_samples) == 32,
              "AVS_VideoInfo layout");
#if UINTPTR_MAX > 0xFFFFFFFFu
static_assert(sizeof(AVS_Value) == 16 && alignof(AVS_Value) == 8 && offsetof(AVS_Value, d) == 8,
              "AVS_Value layout");
static_assert(offsetof(AVS_FilterInfo, vi) == 8 && offsetof(AVS_FilterInfo, env) == 56 &&
                  offsetof(AVS_FilterInfo, get_frame) == 64 &&
                  offsetof(AVS_FilterInfo, get_parity) == 72 &&
                  offsetof(AVS_FilterInfo, get_audio) == 80 &&
                  offsetof(AVS_FilterInfo, set_cache_hints) == 88 &&
                  offsetof(AVS_FilterInfo, free_filter) == 96 &&
                  offsetof(AVS_FilterInfo, error) == 104 &&
                  offsetof(AVS_FilterInfo, user_data) == 112 && sizeof(AVS_FilterInfo) == 120,
              "AVS_FilterInfo layout");
#else
static_assert(sizeof(AVS_Value) == 8 && alignof(AVS_Value) == 4 && offsetof(AVS_Value, d) == 4,
              "AVS_Value layout");
static_assert(offsetof(AVS_FilterInfo, vi) == 8 && offsetof(AVS_FilterInfo, env) == 56 &&
                  offsetof(AVS_FilterInfo, get_frame) == 60 &&
                  offsetof(AVS_FilterInfo, get_parity) == 64 &&
                  offsetof(AVS_FilterInfo, get_audio) == 68 &&
                  offsetof(AVS_FilterInfo, set_cache_hints) == 72 &&
                  offsetof(AVS_FilterInfo, free_filter) == 76 &&
                  offsetof(AVS_FilterInfo, error) == 80 &&
                  offsetof(AVS_FilterInfo, user_data) == 84 && sizeof(AVS_FilterInfo) == 88,
              "AVS_FilterInfo layout");
#endif

// Value type codes.
enum : short {
  AVS_TYPE_VOID = 'v',
  AVS_TYPE_CLIP = 'c',
  AVS_TYPE_BOOL = 'b',
  AVS_TYPE_INT = 'i',
  AVS_TYPE_FLOAT = 'f',
  AVS_TYPE_STRING = 's',
  AVS_TYPE_ARRAY = 'a',
  AVS_TYPE_ERROR = 'e',
};

enum : unsigned {
  AVS_CS_YV12 = 0xA0000008u,
  AVS_CS_I420 = 0xA0000010u,
};

// The bit fields of a pixel type.
enum : unsigned {
  AVS_CS_PLANAR = 1u << 31,
  AVS_CS_INTERLEAVED = 1u << 30,  // with planar and YUV: greyscale Y
  AVS_CS_YUV = 1u << 29,
  AVS_CS_BGR = 1u << 28,
  AVS_CS_YUVA = 1u << 27,  // YUV with alpha; without the YUV bit
  AVS_CS_UPLANEFIRST = 1u << 4,
  AVS_CS_VPLANEFIRST = 1u << 3,
  // Chroma subsampling, one field per direction: 3 none, 0 by 2, 1 by 4.
  AVS_CS_SUB_WIDTH_SHIFT = 0,
  AVS_CS_SUB_HEIGHT_SHIFT = 8,
  AVS_CS_SUB_MASK = 7,
  // Sample bits: 0 for 8, 5 for 10, 6 for 12, 7 for 14, 1 for 16, 2 for
  // 32-bit float.
  AVS_CS_SAMPLE_BITS_SHIFT = 16,
  AVS_CS_SAMPLE_BITS_MASK = 7,
};

enum {
  AVS_CPU_MMX = 0x04,
  AVS_CPU_INTEGER_SSE = 0x08,
  AVS_CPU_SSE = 0x10,
  AVS_CPU_SSE2 = 0x20,
  AVS_CPU_AVX2 = 0x2000,
  // AVX-512 features as the processor reports them, and the groups: the
  // base group (F, CD, BW, DQ, VL) and the fast group (the base group with
  // VBMI, VNNI, VBMI2, BITALG, VPOPCNTDQ and the vector crypto features),
  // which the host reports on processors that run AVX-512 at full speed.
  AVS_CPU_AVX512F = 0x100000,
  AVS_CPU_AVX512BW = 0x2000000,
  AVS_CPU_AVX512VL = 0x4000000,
  AVS_CPU_AVX512_BASE = 0x20000000,
  AVS_CPU_AVX512_FAST = 0x40000000,
  AVS_CPU_ARM_NEON = 0x01,  // the flags of AviSynth+ on ARM
};

enum {
  AVS_PLANAR_Y = 1,
  AVS_PLANAR_U = 2,
  AVS_PLANAR_V = 4,
  AVS_PLANAR_A = 16,
};

// The host raises a requested alignment to its own (64).
enum { AVS_FRAME_ALIGN = 64 };

// Cache hints the host sends through set_cache_hints.
enum {
  AVS_CACHE_GET_MTMODE = 509,       // answer one of the modes below
  AVS_CACHE_GET_MT_THREADS = 514,   // the thread count, for information
  AVS_CACHE_CONTRACT_CHECK = 1000,  // must answer 0
};

// MT modes.
enum {
  AVS_MT_NICE_FILTER = 1,
  AVS_MT_MULTI_INSTANCE = 2,
  AVS_MT_SERIALIZED = 3,
};

// The host's functions that the plugin and our test host use: name (without
// the `avs_` prefix), return type, parameters.
#define QUORVANT_AVS_C_FUNCTIONS(X)                                                          \
  X(add_function, int,                                                                       \
    (AVS_ScriptEnvironment * env, const char* name, const char* params, AVS_ApplyFunc apply, \
     void* user_data))                                                                       \
  X(new_c_filter, AVS_Clip*,                                                                 \
    (AVS_ScriptEnvironment * env, AVS_FilterInfo * *fi, AVS_Value child, int store_child))   \
  X(take_clip, AVS_Clip*, (AVS_Value v, AVS_ScriptEnvironment * env))                        \
  X(set_to_clip, void, (AVS_Value * v, AVS_Clip * clip))                                     \
  X(release_clip, void, (AVS_Clip * clip))                                                   \
  X(get_video_info, const AVS_VideoInfo*, (AVS_Clip * clip))                                 \
  X(get_frame, AVS_VideoFrame*, (AVS_Clip * clip, int n))                                    \
  X(clip_get_error, const char*, (AVS_Clip * clip))                                          \
  X(release_video_frame, void, (AVS_VideoFrame * frame))                                     \
  X(new_video_frame_a, AVS_VideoFrame*,                                                      \
    (AVS_ScriptEnvironment * env, const AVS_VideoInfo* vi, int align))                       \
  X(is_writable, int, (const AVS_VideoFrame* frame))                                         \
  X(get_pitch_p, int, (const AVS_VideoFrame* frame, int plane))                              \
  X(get_row_size_p, int, (const AVS_VideoFrame* frame, int plane))                           \
  X(get_height_p, int, (const AVS_VideoFrame* frame, int plane))                             \
  X(get_read_ptr_p, const uint8_t*, (const AVS_VideoFrame* frame, int plane))                \
  X(get_write_ptr_p, uint8_t*, (const AVS_VideoFrame* frame, int plane))                     \
  X(get_cpu_flags, int, (AVS_ScriptEnvironment * env))

// Host functions that older hosts do not have, in the same form: frames
// with the property map of another frame (interface version 8 and later).
#define QUORVANT_AVS_C_OPTIONAL_FUNCTIONS(X)                                               \
  X(new_video_frame_p_a, AVS_VideoFrame*,                                                  \
    (AVS_ScriptEnvironment * env, const AVS_VideoInfo* vi, const AVS_VideoFrame* prop_src, \
     int align))

// One pointer per host function, found once when the host calls the entry
// and read-only after; an optional one is null where the host has none.
struct AvsCFunctions {
#define QUORVANT_AVS_C_POINTER(name, result, params) result(AVSC_CALL* name) params;
  QUORVANT_AVS_C_FUNCTIONS(QUORVANT_AVS_C_POINTER)
  QUORVANT_AVS_C_OPTIONAL_FUNCTIONS(QUORVANT_AVS_C_POINTER)
#undef QUORVANT_AVS_C_POINTER
};

#endif  // QUORVANT_INTERFACES_AVISYNTH_C_H
