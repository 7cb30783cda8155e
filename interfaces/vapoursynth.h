// The VapourSynth host's plugin interface, API 4: the entry, the two tables
// of host functions, the plain structs and the constants, laid out as the
// host's build expects on x86-64. Written for this library from the host's
// binary facts; handle types are opaque to a plugin and declared incomplete.
// A host program (such as the tests' own host) can complete them.
#ifndef QUORVANT_INTERFACES_VAPOURSYNTH_H
#define QUORVANT_INTERFACES_VAPOURSYNTH_H

#include <stddef.h>
#include <stdint.h>

// Every host function and every plugin callback: the platform's C
// convention, __stdcall on 32-bit Windows.
#if defined(_WIN32) && !defined(_WIN64)
#define VS_CALL __stdcall
#else
#define VS_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Versions are (major << 16) | minor.
enum { VS_API_VERSION_4_0 = 0x00040000 };

typedef struct VSCore VSCore;
typedef struct VSNode VSNode;
typedef struct VSFrame VSFrame;
typedef struct VSMap VSMap;
typedef struct VSPlugin VSPlugin;
typedef struct VSFrameContext VSFrameContext;
typedef struct VSFunction VSFunction;
typedef struct VSPluginFunction VSPluginFunction;
typedef struct VSLogHandle VSLogHandle;
// Audio and core descriptions: only passed through pointers here.
typedef struct VSAudioFormat VSAudioFormat;
typedef struct VSAudioInfo VSAudioInfo;
typedef struct VSCoreInfo VSCoreInfo;

enum VSColorFamily { cfUndefined = 0, cfGray = 1, cfRGB = 2, cfYUV = 3 };
enum VSSampleType { stInteger = 0, stFloat = 1 };
enum VSFilterMode { fmParallel = 0, fmParallelRequests = 1, fmUnordered = 2, fmFrameState = 3 };
enum VSActivationReason { arError = -1, arInitial = 0, arAllFramesReady = 1 };
enum VSRequestPattern {
  rpGeneral = 0,
  rpNoFrameReuse = 1,
  rpStrictSpatial = 2,
  rpFrameReuseLastOnly = 3  // API 4.1 hosts only
};
enum VSMapPropertyError { peSuccess = 0, peUnset = 1, peType = 2, peError = 3, peIndex = 4 };
enum VSMapAppendMode { maReplace = 0, maAppend = 1 };
enum VSPropertyType {
  ptUnset = 0,
  ptInt = 1,
  ptFloat = 2,
  ptData = 3,
  ptFunction = 4,
  ptVideoNode = 5,
  ptAudioNode = 6,
  ptVideoFrame = 7,
  ptAudioFrame = 8
};
enum VSPluginConfigFlags { pcModifiable = 1 };

// Two formats are the same when the first five fields but bytesPerSample
// are equal; subsampling is log2 and applies to planes 1 and 2.
typedef struct VSVideoFormat {
  int colorFamily;
  int sampleType;
  int bitsPerSample;
  int bytesPerSample;
  int subSamplingW;
  int subSamplingH;
  int numPlanes;
} VSVideoFormat;

// colorFamily cfUndefined: the format varies per frame; width or height 0:
// the size does.
typedef struct VSVideoInfo {
  VSVideoFormat format;
  int64_t fpsNum;
  int64_t fpsDen;
  int width;
  int height;
  int numFrames;
} VSVideoInfo;

typedef struct VSFilterDependency {
  VSNode* source;
  int requestPattern;
} VSFilterDependency;

typedef struct VSAPI VSAPI;
typedef struct VSPLUGINAPI VSPLUGINAPI;

typedef void(VS_CALL* VSPublicFunction)(const VSMap* in, VSMap* out, void* userData, VSCore* core,
                                        const VSAPI* vsapi);
typedef const VSFrame*(VS_CALL* VSFilterGetFrame)(int n, int activationReason, void* instanceData,
                                                  void** frameData, VSFrameContext* frameCtx,
                                                  VSCore* core, const VSAPI* vsapi);
typedef void(VS_CALL* VSFilterFree)(void* instanceData, VSCore* core, const VSAPI* vsapi);
typedef void(VS_CALL* VSFreeFunctionData)(void* userData);
typedef void(VS_CALL* VSFrameDoneCallback)(void* userData, const VSFrame* f, int n, VSNode* node,
                                           const char* errorMsg);
typedef void(VS_CALL* VSLogHandler)(int msgType, const char* msg, void* userData);
typedef void(VS_CALL* VSLogHandlerFree)(void* userData);
typedef void(VS_CALL* VSInitPlugin)(VSPlugin* plugin, const VSPLUGINAPI* vspapi);

// Handed to the entry, which calls configPlugin once and then
// registerFunction once per function (non-zero on success).
struct VSPLUGINAPI {
  int(VS_CALL* getAPIVersion)(void);
  int(VS_CALL* configPlugin)(const char* identifier, const char* pluginNamespace, const char* name,
                             int pluginVersion, int apiVersion, int flags, VSPlugin* plugin);
  int(VS_CALL* registerFunction)(const char* name, const char* args, const char* returnType,
                                 VSPublicFunction argsFunc, void* functionData, VSPlugin* plugin);
};

// The main table, members of API 4.0 in their order (the same in every
// API-4 host; later minors append). Map setters answer 0 on success.
struct VSAPI {
  void(VS_CALL* createVideoFilter)(VSMap* out, const char* name, const VSVideoInfo* vi,
                                   VSFilterGetFrame getFrame, VSFilterFree free, int filterMode,
                                   const VSFilterDependency* dependencies, int numDeps,
                                   void* instanceData, VSCore* core);
  VSNode*(VS_CALL* createVideoFilter2)(const char* name, const VSVideoInfo* vi,
                                       VSFilterGetFrame getFrame, VSFilterFree free, int filterMode,
                                       const VSFilterDependency* dependencies, int numDeps,
                                       void* instanceData, VSCore* core);
  void(VS_CALL* createAudioFilter)(VSMap* out, const char* name, const VSAudioInfo* ai,
                                   VSFilterGetFrame getFrame, VSFilterFree free, int filterMode,
                                   const VSFilterDependency* dependencies, int numDeps,
                                   void* instanceData, VSCore* core);
  VSNode*(VS_CALL* createAudioFilter2)(const char* name, const VSAudioInfo* ai,
                                       VSFilterGetFrame getFrame, VSFilterFree free, int filterMode,
                                       const VSFilterDependency* dependencies, int numDeps,
                                       void* instanceData, VSCore* core);
  int(VS_CALL* setLinearFilter)(VSNode* node);
  void(VS_CALL* setCacheMode)(VSNode* node, int mode);
  void(VS_CALL* setCacheOptions)(VSNode* node, int fixedSize, int maxSize, int maxHistorySize);
  void(VS_CALL* freeNode)(VSNode* node);
  VSNode*(VS_CALL* addNodeRef)(VSNode* node);
  int(VS_CALL* getNodeType)(VSNode* node);
  const VSVideoInfo*(VS_CALL* getVideoInfo)(VSNode* node);
  const VSAudioInfo*(VS_CALL* getAudioInfo)(VSNode* node);

  VSFrame*(VS_CALL* newVideoFrame)(const VSVideoFormat* format, int width, int height,
                                   const VSFrame* propSrc, VSCore* core);
  VSFrame*(VS_CALL* newVideoFrame2)(const VSVideoFormat* format, int width, int height,
                                    const VSFrame** planeSrc, const int* planes,
                                    const VSFrame* propSrc, VSCore* core);
  VSFrame*(VS_CALL* newAudioFrame)(const VSAudioFormat* format, int numSamples,
                                   const VSFrame* propSrc, VSCore* core);
  VSFrame*(VS_CALL* newAudioFrame2)(const VSAudioFormat* format, int numSamples,
                                    const VSFrame** channelSrc, const int* channels,
                                    const VSFrame* propSrc, VSCore* core);
  void(VS_CALL* freeFrame)(const VSFrame* f);
  const VSFrame*(VS_CALL* addFrameRef)(const VSFrame* f);
  VSFrame*(VS_CALL* copyFrame)(const VSFrame* f, VSCore* core);
  const VSMap*(VS_CALL* getFramePropertiesRO)(const VSFrame* f);
  VSMap*(VS_CALL* getFramePropertiesRW)(VSFrame* f);

  ptrdiff_t(VS_CALL* getStride)(const VSFrame* f, int plane);
  const uint8_t*(VS_CALL* getReadPtr)(const VSFrame* f, int plane);
  uint8_t*(VS_CALL* getWritePtr)(VSFrame* f, int plane);
  const VSVideoFormat*(VS_CALL* getVideoFrameFormat)(const VSFrame* f);
  const VSAudioFormat*(VS_CALL* getAudioFrameFormat)(const VSFrame* f);
  int(VS_CALL* getFrameType)(const VSFrame* f);
  int(VS_CALL* getFrameWidth)(const VSFrame* f, int plane);
  int(VS_CALL* getFrameHeight)(const VSFrame* f, int plane);
  int(VS_CALL* getFrameLength)(const VSFrame* f);

  int(VS_CALL* getVideoFormatName)(const VSVideoFormat* format, char* buffer);
  int(VS_CALL* getAudioFormatName)(const VSAudioFormat* format, char* buffer);
  int(VS_CALL* queryVideoFormat)(VSVideoFormat* format, int colorFamily, int sampleType,
                                 int bitsPerSample, int subSamplingW, int subSamplingH,
                                 VSCore* core);
  int(VS_CALL* queryAudioFormat)(VSAudioFormat* format, int sampleType, int bitsPerSample,
                                 uint64_t channelLayout, VSCore* core);
  uint32_t(VS_CALL* queryVideoFormatID)(int colorFamily, int sampleType, int bitsPerSample,
                                        int subSamplingW, int subSamplingH, VSCore* core);
  int(VS_CALL* getVideoFormatByID)(VSVideoFormat* format, uint32_t id, VSCore* core);

  const VSFrame*(VS_CALL* getFrame)(int n, VSNode* node, char* errorMsg, int bufSize);
  void(VS_CALL* getFrameAsync)(int n, VSNode* node, VSFrameDoneCallback callback, void* userData);
  const VSFrame*(VS_CALL* getFrameFilter)(int n, VSNode* node, VSFrameContext* frameCtx);
  void(VS_CALL* requestFrameFilter)(int n, VSNode* node, VSFrameContext* frameCtx);
  void(VS_CALL* releaseFrameEarly)(VSNode* node, int n, VSFrameContext* frameCtx);
  void(VS_CALL* cacheFrame)(const VSFrame* frame, int n, VSFrameContext* frameCtx);
  void(VS_CALL* setFilterError)(const char* errorMessage, VSFrameContext* frameCtx);

  VSFunction*(VS_CALL* createFunction)(VSPublicFunction func, void* userData,
                                       VSFreeFunctionData free, VSCore* core);
  void(VS_CALL* freeFunction)(VSFunction* f);
  VSFunction*(VS_CALL* addFunctionRef)(VSFunction* f);
  void(VS_CALL* callFunction)(VSFunction* func, const VSMap* in, VSMap* out);

  VSMap*(VS_CALL* createMap)(void);
  void(VS_CALL* freeMap)(VSMap* map);
  void(VS_CALL* clearMap)(VSMap* map);
  void(VS_CALL* copyMap)(const VSMap* src, VSMap* dst);
  void(VS_CALL* mapSetError)(VSMap* map, const char* errorMessage);
  const char*(VS_CALL* mapGetError)(const VSMap* map);
  int(VS_CALL* mapNumKeys)(const VSMap* map);
  const char*(VS_CALL* mapGetKey)(const VSMap* map, int index);
  int(VS_CALL* mapDeleteKey)(VSMap* map, const char* key);
  int(VS_CALL* mapNumElements)(const VSMap* map, const char* key);
  int(VS_CALL* mapGetType)(const VSMap* map, const char* key);
  int(VS_CALL* mapSetEmpty)(VSMap* map, const char* key, int type);

  int64_t(VS_CALL* mapGetInt)(const VSMap* map, const char* key, int index, int* error);
  int(VS_CALL* mapGetIntSaturated)(const VSMap* map, const char* key, int index, int* error);
  const int64_t*(VS_CALL* mapGetIntArray)(const VSMap* map, const char* key, int* error);
  int(VS_CALL* mapSetInt)(VSMap* map, const char* key, int64_t i, int append);
  int(VS_CALL* mapSetIntArray)(VSMap* map, const char* key, const int64_t* i, int size);

  double(VS_CALL* mapGetFloat)(const VSMap* map, const char* key, int index, int* error);
  float(VS_CALL* mapGetFloatSaturated)(const VSMap* map, const char* key, int index, int* error);
  const double*(VS_CALL* mapGetFloatArray)(const VSMap* map, const char* key, int* error);
  int(VS_CALL* mapSetFloat)(VSMap* map, const char* key, double d, int append);
  int(VS_CALL* mapSetFloatArray)(VSMap* map, const char* key, const double* d, int size);

  const char*(VS_CALL* mapGetData)(const VSMap* map, const char* key, int index, int* error);
  int(VS_CALL* mapGetDataSize)(const VSMap* map, const char* key, int index, int* error);
  int(VS_CALL* mapGetDataTypeHint)(const VSMap* map, const char* key, int index, int* error);
  int(VS_CALL* mapSetData)(VSMap* map, const char* key, const char* data, int size, int type,
                           int append);

  VSNode*(VS_CALL* mapGetNode)(const VSMap* map, const char* key, int index, int* error);
  int(VS_CALL* mapSetNode)(VSMap* map, const char* key, VSNode* node, int append);
  int(VS_CALL* mapConsumeNode)(VSMap* map, const char* key, VSNode* node, int append);

  const VSFrame*(VS_CALL* mapGetFrame)(const VSMap* map, const char* key, int index, int* error);
  int(VS_CALL* mapSetFrame)(VSMap* map, const char* key, const VSFrame* f, int append);
  int(VS_CALL* mapConsumeFrame)(VSMap* map, const char* key, const VSFrame* f, int append);

  VSFunction*(VS_CALL* mapGetFunction)(const VSMap* map, const char* key, int index, int* error);
  int(VS_CALL* mapSetFunction)(VSMap* map, const char* key, VSFunction* func, int append);
  int(VS_CALL* mapConsumeFunction)(VSMap* map, const char* key, VSFunction* func, int append);

  int(VS_CALL* registerFunction)(const char* name, const char* args, const char* returnType,
                                 VSPublicFunction argsFunc, void* functionData, VSPlugin* plugin);
  VSPlugin*(VS_CALL* getPluginByID)(const char* identifier, VSCore* core);
  VSPlugin*(VS_CALL* getPluginByNamespace)(const char* ns, VSCore* core);
  VSPlugin*(VS_CALL* getNextPlugin)(VSPlugin* plugin, VSCore* core);
  const char*(VS_CALL* getPluginName)(VSPlugin* plugin);
  const char*(VS_CALL* getPluginID)(VSPlugin* plugin);
  const char*(VS_CALL* getPluginNamespace)(VSPlugin* plugin);
  VSPluginFunction*(VS_CALL* getNextPluginFunction)(VSPluginFunction* func, VSPlugin* plugin);
  VSPluginFunction*(VS_CALL* getPluginFunctionByName)(const char* name, VSPlugin* plugin);
  const char*(VS_CALL* getPluginFunctionName)(VSPluginFunction* func);
  const char*(VS_CALL* getPluginFunctionArguments)(VSPluginFunction* func);
  const char*(VS_CALL* getPluginFunctionReturnType)(VSPluginFunction* func);
  const char*(VS_CALL* getPluginPath)(const VSPlugin* plugin);
  int(VS_CALL* getPluginVersion)(const VSPlugin* plugin);
  VSMap*(VS_CALL* invoke)(VSPlugin* plugin, const char* name, const VSMap* args);

  VSCore*(VS_CALL* createCore)(int flags);
  void(VS_CALL* freeCore)(VSCore* core);
  int64_t(VS_CALL* setMaxCacheSize)(int64_t bytes, VSCore* core);
  int(VS_CALL* setThreadCount)(int threads, VSCore* core);
  void(VS_CALL* getCoreInfo)(VSCore* core, VSCoreInfo* info);
  int(VS_CALL* getAPIVersion)(void);

  void(VS_CALL* logMessage)(int msgType, const char* msg, VSCore* core);
  VSLogHandle*(VS_CALL* addLogHandler)(VSLogHandler handler, VSLogHandlerFree free, void* userData,
                                       VSCore* core);
  int(VS_CALL* removeLogHandler)(VSLogHandle* handle, VSCore* core);
};

#ifdef __cplusplus
}  // extern "C"
#endif

#if defined(__cplusplus) && (defined(__x86_64__) || defined(_M_X64) || defined(__aarch64__))
// The layout on x86-64, member by member where a plugin depends on it; 64-bit
// ARM Linux lays these types out the same way.
static_assert(sizeof(VSVideoFormat) == 28 && alignof(VSVideoFormat) == 4, "VSVideoFormat");
static_assert(offsetof(VSVideoFormat, numPlanes) == 24, "VSVideoFormat");
static_assert(sizeof(VSVideoInfo) == 64 && offsetof(VSVideoInfo, fpsNum) == 32 &&
                  offsetof(VSVideoInfo, width) == 48 && offsetof(VSVideoInfo, numFrames) == 56,
              "VSVideoInfo");
static_assert(sizeof(VSFilterDependency) == 16 && offsetof(VSFilterDependency, requestPattern) == 8,
              "VSFilterDependency");
static_assert(sizeof(VSPLUGINAPI) == 24 && offsetof(VSPLUGINAPI, registerFunction) == 16,
              "VSPLUGINAPI");
static_assert(sizeof(VSAPI) == 848, "VSAPI has the 106 members of API 4.0");
static_assert(offsetof(VSAPI, createVideoFilter2) == 8 && offsetof(VSAPI, freeNode) == 56 &&
                  offsetof(VSAPI, getVideoInfo) == 80 && offsetof(VSAPI, newVideoFrame2) == 104 &&
                  offsetof(VSAPI, freeFrame) == 128 && offsetof(VSAPI, getStride) == 168 &&
                  offsetof(VSAPI, getReadPtr) == 176 && offsetof(VSAPI, getWritePtr) == 184 &&
                  offsetof(VSAPI, getFrameWidth) == 216 && offsetof(VSAPI, getFrameHeight) == 224 &&
                  offsetof(VSAPI, getFrameFilter) == 304 &&
                  offsetof(VSAPI, requestFrameFilter) == 312 &&
                  offsetof(VSAPI, setFilterError) == 336 && offsetof(VSAPI, mapSetError) == 408 &&
                  offsetof(VSAPI, mapNumElements) == 448 && offsetof(VSAPI, mapGetInt) == 472 &&
                  offsetof(VSAPI, mapGetNode) == 584 && offsetof(VSAPI, mapConsumeNode) == 600 &&
                  offsetof(VSAPI, registerFunction) == 656 && offsetof(VSAPI, invoke) == 768 &&
                  offsetof(VSAPI, removeLogHandler) == 840,
              "VSAPI member offsets");
#endif

#endif  // QUORVANT_INTERFACES_VAPOURSYNTH_H
