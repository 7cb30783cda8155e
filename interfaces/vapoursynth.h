// The VapourSynth host's plugin interface, API 4: the entry, the two tables
// of host functions, the plain structs and the constants, laid out as the
// host's builds expect (checked member by member at the end). Written for
// this library from the host's binary facts; handle types are opaque to a
// plugin and declared incomplete. A host program (such as the tests' own
// host) can complete them.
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

// Each handle is a typedef of an incomplete struct of the same name, so C code can write VSCore
// without the struct keyword and the plugin can hold and pass pointers, but it cannot take sizeof
// or read members.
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
// getCoreInfo fills a caller-provided VSCoreInfo, and an incomplete type cannot be allocated, so
// that call needs a definition of the struct from elsewhere.
typedef struct VSCoreInfo VSCoreInfo;

// Fields and parameters that take these values (colorFamily, filterMode, requestPattern, append
// and others) are declared int, not as the enum type, so their size and offsets do not depend on
// how a compiler sizes an enum; the enumerators are only the values to compare with and pass.
enum VSColorFamily { cfUndefined = 0, cfGray = 1, cfRGB = 2, cfYUV = 3 };
enum VSSampleType { stInteger = 0, stFloat = 1 };
enum VSFilterMode { fmParallel = 0, fmParallelRequests = 1, fmUnordered = 2, fmFrameState = 3 };
// The activationReason a VSFilterGetFrame receives; arError is negative and the others are 0 and
// 1.
enum VSActivationReason { arError = -1, arInitial = 0, arAllFramesReady = 1 };
// Stored in VSFilterDependency.requestPattern for each input node a filter declares.
enum VSRequestPattern {
  rpGeneral = 0,
  rpNoFrameReuse = 1,
  rpStrictSpatial = 2,
  rpFrameReuseLastOnly = 3  // API 4.1 hosts only
};
// Map getters store one of these through their int* error argument; peSuccess is 0, so a zero test
// means the read worked.
enum VSMapPropertyError { peSuccess = 0, peUnset = 1, peType = 2, peError = 3, peIndex = 4 };
// The append argument of the map setters: maReplace drops any values already under the key,
// maAppend adds one more element.
enum VSMapAppendMode { maReplace = 0, maAppend = 1 };
// mapGetType answers one of these for a key, and mapSetEmpty takes one to create a key with no
// elements.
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
// Passed in the flags argument of configPlugin.
enum VSPluginConfigFlags { pcModifiable = 1 };

// Two formats are the same when the first five fields but bytesPerSample
// are equal; subsampling is log2 and applies to planes 1 and 2.
typedef struct VSVideoFormat {
  // Holds a VSColorFamily value. For 8-bit 4:2:0 YUV the fields read 3, 0, 8, 1, 1, 1, 3; a 1920
  // by 1080 frame then has planes 1 and 2 of 1920 >> 1 = 960 by 1080 >> 1 = 540.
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
  // Embedded by value at offset 0, so a format can be read straight from the start of the info.
  VSVideoFormat format;
  // The 64-bit member makes the struct 8-aligned: the 28-byte format is padded to 32, so fpsNum
  // lies at 32, not 28.
  int64_t fpsNum;
  int64_t fpsDen;
  int width;
  int height;
  // The last int ends at 60; 4 bytes of tail padding bring the size to 64, a multiple of the
  // alignment.
  int numFrames;
} VSVideoInfo;

// One entry per input node, handed as an array with its count to the createVideoFilter and
// createAudioFilter calls.
typedef struct VSFilterDependency {
  VSNode* source;
  int requestPattern;
} VSFilterDependency;

// Declared before the callback types so that those can take const VSAPI* and const VSPLUGINAPI*
// parameters before the tables are defined.
typedef struct VSAPI VSAPI;
typedef struct VSPLUGINAPI VSPLUGINAPI;

// Called for a script-level function: arguments are read from `in`, results or an error are
// written to `out`, and userData is the pointer given alongside the function when it was
// registered or created.
typedef void(VS_CALL* VSPublicFunction)(const VSMap* in, VSMap* out, void* userData, VSCore* core,
                                        const VSAPI* vsapi);
// Called first with arInitial to request input frames and again with arAllFramesReady to fetch
// them and return the output; returning NULL with no frame ready is the normal answer to the first
// call. frameData is a per-request slot kept between those calls.
typedef const VSFrame*(VS_CALL* VSFilterGetFrame)(int n, int activationReason, void* instanceData,
                                                  void** frameData, VSFrameContext* frameCtx,
                                                  VSCore* core, const VSAPI* vsapi);
// Receives the instanceData passed at filter creation, once the node is released.
typedef void(VS_CALL* VSFilterFree)(void* instanceData, VSCore* core, const VSAPI* vsapi);
// Frees the userData given to createFunction when the function object goes away.
typedef void(VS_CALL* VSFreeFunctionData)(void* userData);
// Called when a getFrameAsync request finishes; on failure f is NULL and errorMsg describes the
// error.
typedef void(VS_CALL* VSFrameDoneCallback)(void* userData, const VSFrame* f, int n, VSNode* node,
                                           const char* errorMsg);
typedef void(VS_CALL* VSLogHandler)(int msgType, const char* msg, void* userData);
typedef void(VS_CALL* VSLogHandlerFree)(void* userData);
// The type of the plugin's exported entry, which receives the plugin handle and the VSPLUGINAPI
// table.
typedef void(VS_CALL* VSInitPlugin)(VSPlugin* plugin, const VSPLUGINAPI* vspapi);

// Handed to the entry, which calls configPlugin once and then
// registerFunction once per function (non-zero on success).
struct VSPLUGINAPI {
  // For an API 4.1 host this reads 0x00040001, which compares above VS_API_VERSION_4_0.
  int(VS_CALL* getAPIVersion)(void);
  // apiVersion is the version the plugin is built for, such as VS_API_VERSION_4_0; flags take
  // VSPluginConfigFlags values.
  int(VS_CALL* configPlugin)(const char* identifier, const char* pluginNamespace, const char* name,
                             int pluginVersion, int apiVersion, int flags, VSPlugin* plugin);
  // args is the argument signature string and returnType the result signature; the plugin pointer
  // must be the one the entry received.
  int(VS_CALL* registerFunction)(const char* name, const char* args, const char* returnType,
                                 VSPublicFunction argsFunc, void* functionData, VSPlugin* plugin);
};

// The main table, members of API 4.0 in their order (the same in every
// API-4 host; later minors append). Map setters answer 0 on success.
struct VSAPI {
  // This form puts the new node, or an error, into the out map; createVideoFilter2 returns the
  // node instead, for use outside a public function.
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
  // Nodes are reference-counted: freeNode drops one reference and addNodeRef adds one and returns
  // the same node.
  void(VS_CALL* freeNode)(VSNode* node);
  VSNode*(VS_CALL* addNodeRef)(VSNode* node);
  int(VS_CALL* getNodeType)(VSNode* node);
  // The returned info lives inside the node, so it must not be used after the last reference is
  // freed.
  const VSVideoInfo*(VS_CALL* getVideoInfo)(VSNode* node);
  const VSAudioInfo*(VS_CALL* getAudioInfo)(VSNode* node);

  // propSrc, when not NULL, gives the frame whose properties are copied to the new frame.
  VSFrame*(VS_CALL* newVideoFrame)(const VSVideoFormat* format, int width, int height,
                                   const VSFrame* propSrc, VSCore* core);
  // planeSrc and planes are arrays with one entry per plane: a plane can be taken from plane
  // planes[i] of frame planeSrc[i] instead of being newly allocated.
  VSFrame*(VS_CALL* newVideoFrame2)(const VSVideoFormat* format, int width, int height,
                                    const VSFrame** planeSrc, const int* planes,
                                    const VSFrame* propSrc, VSCore* core);
  VSFrame*(VS_CALL* newAudioFrame)(const VSAudioFormat* format, int numSamples,
                                   const VSFrame* propSrc, VSCore* core);
  VSFrame*(VS_CALL* newAudioFrame2)(const VSAudioFormat* format, int numSamples,
                                    const VSFrame** channelSrc, const int* channels,
                                    const VSFrame* propSrc, VSCore* core);
  // Frames are reference-counted like nodes: each get or new call must be matched by one
  // freeFrame.
  void(VS_CALL* freeFrame)(const VSFrame* f);
  const VSFrame*(VS_CALL* addFrameRef)(const VSFrame* f);
  // Gives a writable frame with the same content, for when only a const frame is at hand.
  VSFrame*(VS_CALL* copyFrame)(const VSFrame* f, VSCore* core);
  const VSMap*(VS_CALL* getFramePropertiesRO)(const VSFrame* f);
  VSMap*(VS_CALL* getFramePropertiesRW)(VSFrame* f);

  // The distance in bytes between row starts of a plane: with a stride of 2048, row 3 begins 6144
  // bytes past the read pointer.
  ptrdiff_t(VS_CALL* getStride)(const VSFrame* f, int plane);
  const uint8_t*(VS_CALL* getReadPtr)(const VSFrame* f, int plane);
  // Takes a non-const frame, so it works only on frames from a new or copy call, not on frames
  // received from other nodes.
  uint8_t*(VS_CALL* getWritePtr)(VSFrame* f, int plane);
  const VSVideoFormat*(VS_CALL* getVideoFrameFormat)(const VSFrame* f);
  const VSAudioFormat*(VS_CALL* getAudioFrameFormat)(const VSFrame* f);
  int(VS_CALL* getFrameType)(const VSFrame* f);
  // Width and height are per plane, so subsampled chroma planes report their reduced size.
  int(VS_CALL* getFrameWidth)(const VSFrame* f, int plane);
  int(VS_CALL* getFrameHeight)(const VSFrame* f, int plane);
  int(VS_CALL* getFrameLength)(const VSFrame* f);

  int(VS_CALL* getVideoFormatName)(const VSVideoFormat* format, char* buffer);
  int(VS_CALL* getAudioFormatName)(const VSAudioFormat* format, char* buffer);
  // Fills format from its parts and answers non-zero on success; queryVideoFormatID packs the same
  // parts into one number and getVideoFormatByID unpacks it.
  int(VS_CALL* queryVideoFormat)(VSVideoFormat* format, int colorFamily, int sampleType,
                                 int bitsPerSample, int subSamplingW, int subSamplingH,
                                 VSCore* core);
  int(VS_CALL* queryAudioFormat)(VSAudioFormat* format, int sampleType, int bitsPerSample,
                                 uint64_t channelLayout, VSCore* core);
  uint32_t(VS_CALL* queryVideoFormatID)(int colorFamily, int sampleType, int bitsPerSample,
                                        int subSamplingW, int subSamplingH, VSCore* core);
  int(VS_CALL* getVideoFormatByID)(VSVideoFormat* format, uint32_t id, VSCore* core);

  // Blocks until the frame is ready; on failure it returns NULL and writes up to bufSize bytes of
  // message into errorMsg.
  const VSFrame*(VS_CALL* getFrame)(int n, VSNode* node, char* errorMsg, int bufSize);
  void(VS_CALL* getFrameAsync)(int n, VSNode* node, VSFrameDoneCallback callback, void* userData);
  // Valid inside a filter's getFrame callback for frames requested earlier through
  // requestFrameFilter with the same frameCtx.
  const VSFrame*(VS_CALL* getFrameFilter)(int n, VSNode* node, VSFrameContext* frameCtx);
  void(VS_CALL* requestFrameFilter)(int n, VSNode* node, VSFrameContext* frameCtx);
  void(VS_CALL* releaseFrameEarly)(VSNode* node, int n, VSFrameContext* frameCtx);
  void(VS_CALL* cacheFrame)(const VSFrame* frame, int n, VSFrameContext* frameCtx);
  // Reports an error for the frame being produced; the filter then returns NULL.
  void(VS_CALL* setFilterError)(const char* errorMessage, VSFrameContext* frameCtx);

  VSFunction*(VS_CALL* createFunction)(VSPublicFunction func, void* userData,
                                       VSFreeFunctionData free, VSCore* core);
  void(VS_CALL* freeFunction)(VSFunction* f);
  VSFunction*(VS_CALL* addFunctionRef)(VSFunction* f);
  void(VS_CALL* callFunction)(VSFunction* func, const VSMap* in, VSMap* out);

  // A map from createMap is owned by the caller and released with freeMap.
  VSMap*(VS_CALL* createMap)(void);
  void(VS_CALL* freeMap)(VSMap* map);
  void(VS_CALL* clearMap)(VSMap* map);
  void(VS_CALL* copyMap)(const VSMap* src, VSMap* dst);
  void(VS_CALL* mapSetError)(VSMap* map, const char* errorMessage);
  const char*(VS_CALL* mapGetError)(const VSMap* map);
  int(VS_CALL* mapNumKeys)(const VSMap* map);
  const char*(VS_CALL* mapGetKey)(const VSMap* map, int index);
  int(VS_CALL* mapDeleteKey)(VSMap* map, const char* key);
  // Answers the element count under a key, a negative value when the key is unset.
  int(VS_CALL* mapNumElements)(const VSMap* map, const char* key);
  int(VS_CALL* mapGetType)(const VSMap* map, const char* key);
  int(VS_CALL* mapSetEmpty)(VSMap* map, const char* key, int type);

  int64_t(VS_CALL* mapGetInt)(const VSMap* map, const char* key, int index, int* error);
  // Clamps the 64-bit value to the int range, so 3000000000 reads as 2147483647.
  int(VS_CALL* mapGetIntSaturated)(const VSMap* map, const char* key, int index, int* error);
  const int64_t*(VS_CALL* mapGetIntArray)(const VSMap* map, const char* key, int* error);
  int(VS_CALL* mapSetInt)(VSMap* map, const char* key, int64_t i, int append);
  int(VS_CALL* mapSetIntArray)(VSMap* map, const char* key, const int64_t* i, int size);

  double(VS_CALL* mapGetFloat)(const VSMap* map, const char* key, int index, int* error);
  // The float counterpart of mapGetIntSaturated: the stored double is narrowed to float range.
  float(VS_CALL* mapGetFloatSaturated)(const VSMap* map, const char* key, int index, int* error);
  const double*(VS_CALL* mapGetFloatArray)(const VSMap* map, const char* key, int* error);
  int(VS_CALL* mapSetFloat)(VSMap* map, const char* key, double d, int append);
  int(VS_CALL* mapSetFloatArray)(VSMap* map, const char* key, const double* d, int size);

  const char*(VS_CALL* mapGetData)(const VSMap* map, const char* key, int index, int* error);
  int(VS_CALL* mapGetDataSize)(const VSMap* map, const char* key, int index, int* error);
  int(VS_CALL* mapGetDataTypeHint)(const VSMap* map, const char* key, int index, int* error);
  // type is a data type hint that mapGetDataTypeHint later answers.
  int(VS_CALL* mapSetData)(VSMap* map, const char* key, const char* data, int size, int type,
                           int append);

  VSNode*(VS_CALL* mapGetNode)(const VSMap* map, const char* key, int index, int* error);
  int(VS_CALL* mapSetNode)(VSMap* map, const char* key, VSNode* node, int append);
  // The Consume setters take over the caller's reference, while the Set setters add a reference of
  // their own; the same holds for frames and functions below.
  int(VS_CALL* mapConsumeNode)(VSMap* map, const char* key, VSNode* node, int append);

  const VSFrame*(VS_CALL* mapGetFrame)(const VSMap* map, const char* key, int index, int* error);
  int(VS_CALL* mapSetFrame)(VSMap* map, const char* key, const VSFrame* f, int append);
  int(VS_CALL* mapConsumeFrame)(VSMap* map, const char* key, const VSFrame* f, int append);

  VSFunction*(VS_CALL* mapGetFunction)(const VSMap* map, const char* key, int index, int* error);
  int(VS_CALL* mapSetFunction)(VSMap* map, const char* key, VSFunction* func, int append);
  int(VS_CALL* mapConsumeFunction)(VSMap* map, const char* key, VSFunction* func, int append);

  // The same call as in VSPLUGINAPI, reachable through the main table.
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
  // Calls a plugin's function by name and returns a new map that the caller must free with
  // freeMap.
  VSMap*(VS_CALL* invoke)(VSPlugin* plugin, const char* name, const VSMap* args);

  // Core creation and setup, used by host programs rather than by plugins.
  VSCore*(VS_CALL* createCore)(int flags);
  void(VS_CALL* freeCore)(VSCore* core);
  int64_t(VS_CALL* setMaxCacheSize)(int64_t bytes, VSCore* core);
  int(VS_CALL* setThreadCount)(int threads, VSCore* core);
  void(VS_CALL* getCoreInfo)(VSCore* core, VSCoreInfo* info);
  int(VS_CALL* getAPIVersion)(void);

  void(VS_CALL* logMessage)(int msgType, const char* msg, VSCore* core);
  // Returns a handle that removeLogHandler takes to detach the handler; free is called with
  // userData when the handler is removed.
  VSLogHandle*(VS_CALL* addLogHandler)(VSLogHandler handler, VSLogHandlerFree free, void* userData,
                                       VSCore* core);
  int(VS_CALL* removeLogHandler)(VSLogHandle* handle, VSCore* core);
};

#ifdef __cplusplus
}  // extern "C"
#endif

#ifdef __cplusplus
// Where the host's builds put every member. The two tables hold function
// pointers only: member i lies i pointers in, on every target. Of the plain
// structs, VSVideoFormat holds ints alone and is the same everywhere; the
// others hold 64-bit integers or pointers and are checked where pointers
// take 8 bytes (Linux x86-64 and aarch64, 64-bit Windows), at the offsets
// the facts give. No member is a `long`, the one type whose size those
// 64-bit targets differ on.
#define QUORVANT_VS_MEMBER_AT(table, member, index) \
  static_assert(offsetof(table, member) == (index) * sizeof(void (*)(void)), #table "." #member)

// With 8-byte function pointers configPlugin must lie at 8 and registerFunction at 16; on 32-bit
// Windows at 4 and 8.
QUORVANT_VS_MEMBER_AT(VSPLUGINAPI, getAPIVersion, 0);
QUORVANT_VS_MEMBER_AT(VSPLUGINAPI, configPlugin, 1);
QUORVANT_VS_MEMBER_AT(VSPLUGINAPI, registerFunction, 2);
// The size check catches a member added or dropped, which the offset checks alone would not.
static_assert(sizeof(VSPLUGINAPI) == 3 * sizeof(void (*)(void)), "VSPLUGINAPI has 3 members");

// A reordered or renamed member fails its own check, since the index is its slot in the host's
// table.
QUORVANT_VS_MEMBER_AT(VSAPI, createVideoFilter, 0);
QUORVANT_VS_MEMBER_AT(VSAPI, createVideoFilter2, 1);
QUORVANT_VS_MEMBER_AT(VSAPI, createAudioFilter, 2);
QUORVANT_VS_MEMBER_AT(VSAPI, createAudioFilter2, 3);
QUORVANT_VS_MEMBER_AT(VSAPI, setLinearFilter, 4);
QUORVANT_VS_MEMBER_AT(VSAPI, setCacheMode, 5);
QUORVANT_VS_MEMBER_AT(VSAPI, setCacheOptions, 6);
QUORVANT_VS_MEMBER_AT(VSAPI, freeNode, 7);
QUORVANT_VS_MEMBER_AT(VSAPI, addNodeRef, 8);
QUORVANT_VS_MEMBER_AT(VSAPI, getNodeType, 9);
QUORVANT_VS_MEMBER_AT(VSAPI, getVideoInfo, 10);
QUORVANT_VS_MEMBER_AT(VSAPI, getAudioInfo, 11);
QUORVANT_VS_MEMBER_AT(VSAPI, newVideoFrame, 12);
QUORVANT_VS_MEMBER_AT(VSAPI, newVideoFrame2, 13);
QUORVANT_VS_MEMBER_AT(VSAPI, newAudioFrame, 14);
QUORVANT_VS_MEMBER_AT(VSAPI, newAudioFrame2, 15);
QUORVANT_VS_MEMBER_AT(VSAPI, freeFrame, 16);
QUORVANT_VS_MEMBER_AT(VSAPI, addFrameRef, 17);
QUORVANT_VS_MEMBER_AT(VSAPI, copyFrame, 18);
QUORVANT_VS_MEMBER_AT(VSAPI, getFramePropertiesRO, 19);
QUORVANT_VS_MEMBER_AT(VSAPI, getFramePropertiesRW, 20);
QUORVANT_VS_MEMBER_AT(VSAPI, getStride, 21);
QUORVANT_VS_MEMBER_AT(VSAPI, getReadPtr, 22);
QUORVANT_VS_MEMBER_AT(VSAPI, getWritePtr, 23);
QUORVANT_VS_MEMBER_AT(VSAPI, getVideoFrameFormat, 24);
QUORVANT_VS_MEMBER_AT(VSAPI, getAudioFrameFormat, 25);
QUORVANT_VS_MEMBER_AT(VSAPI, getFrameType, 26);
QUORVANT_VS_MEMBER_AT(VSAPI, getFrameWidth, 27);
QUORVANT_VS_MEMBER_AT(VSAPI, getFrameHeight, 28);
QUORVANT_VS_MEMBER_AT(VSAPI, getFrameLength, 29);
QUORVANT_VS_MEMBER_AT(VSAPI, getVideoFormatName, 30);
QUORVANT_VS_MEMBER_AT(VSAPI, getAudioFormatName, 31);
QUORVANT_VS_MEMBER_AT(VSAPI, queryVideoFormat, 32);
QUORVANT_VS_MEMBER_AT(VSAPI, queryAudioFormat, 33);
QUORVANT_VS_MEMBER_AT(VSAPI, queryVideoFormatID, 34);
QUORVANT_VS_MEMBER_AT(VSAPI, getVideoFormatByID, 35);
// At 8 bytes per pointer this puts getFrame 36 × 8 = 288 bytes into the table.
QUORVANT_VS_MEMBER_AT(VSAPI, getFrame, 36);
QUORVANT_VS_MEMBER_AT(VSAPI, getFrameAsync, 37);
QUORVANT_VS_MEMBER_AT(VSAPI, getFrameFilter, 38);
QUORVANT_VS_MEMBER_AT(VSAPI, requestFrameFilter, 39);
QUORVANT_VS_MEMBER_AT(VSAPI, releaseFrameEarly, 40);
QUORVANT_VS_MEMBER_AT(VSAPI, cacheFrame, 41);
QUORVANT_VS_MEMBER_AT(VSAPI, setFilterError, 42);
QUORVANT_VS_MEMBER_AT(VSAPI, createFunction, 43);
QUORVANT_VS_MEMBER_AT(VSAPI, freeFunction, 44);
QUORVANT_VS_MEMBER_AT(VSAPI, addFunctionRef, 45);
QUORVANT_VS_MEMBER_AT(VSAPI, callFunction, 46);
QUORVANT_VS_MEMBER_AT(VSAPI, createMap, 47);
QUORVANT_VS_MEMBER_AT(VSAPI, freeMap, 48);
QUORVANT_VS_MEMBER_AT(VSAPI, clearMap, 49);
QUORVANT_VS_MEMBER_AT(VSAPI, copyMap, 50);
QUORVANT_VS_MEMBER_AT(VSAPI, mapSetError, 51);
QUORVANT_VS_MEMBER_AT(VSAPI, mapGetError, 52);
QUORVANT_VS_MEMBER_AT(VSAPI, mapNumKeys, 53);
QUORVANT_VS_MEMBER_AT(VSAPI, mapGetKey, 54);
QUORVANT_VS_MEMBER_AT(VSAPI, mapDeleteKey, 55);
QUORVANT_VS_MEMBER_AT(VSAPI, mapNumElements, 56);
QUORVANT_VS_MEMBER_AT(VSAPI, mapGetType, 57);
QUORVANT_VS_MEMBER_AT(VSAPI, mapSetEmpty, 58);
QUORVANT_VS_MEMBER_AT(VSAPI, mapGetInt, 59);
QUORVANT_VS_MEMBER_AT(VSAPI, mapGetIntSaturated, 60);
QUORVANT_VS_MEMBER_AT(VSAPI, mapGetIntArray, 61);
QUORVANT_VS_MEMBER_AT(VSAPI, mapSetInt, 62);
QUORVANT_VS_MEMBER_AT(VSAPI, mapSetIntArray, 63);
QUORVANT_VS_MEMBER_AT(VSAPI, mapGetFloat, 64);
QUORVANT_VS_MEMBER_AT(VSAPI, mapGetFloatSaturated, 65);
QUORVANT_VS_MEMBER_AT(VSAPI, mapGetFloatArray, 66);
QUORVANT_VS_MEMBER_AT(VSAPI, mapSetFloat, 67);
QUORVANT_VS_MEMBER_AT(VSAPI, mapSetFloatArray, 68);
QUORVANT_VS_MEMBER_AT(VSAPI, mapGetData, 69);
QUORVANT_VS_MEMBER_AT(VSAPI, mapGetDataSize, 70);
QUORVANT_VS_MEMBER_AT(VSAPI, mapGetDataTypeHint, 71);
QUORVANT_VS_MEMBER_AT(VSAPI, mapSetData, 72);
QUORVANT_VS_MEMBER_AT(VSAPI, mapGetNode, 73);
QUORVANT_VS_MEMBER_AT(VSAPI, mapSetNode, 74);
QUORVANT_VS_MEMBER_AT(VSAPI, mapConsumeNode, 75);
QUORVANT_VS_MEMBER_AT(VSAPI, mapGetFrame, 76);
QUORVANT_VS_MEMBER_AT(VSAPI, mapSetFrame, 77);
QUORVANT_VS_MEMBER_AT(VSAPI, mapConsumeFrame, 78);
QUORVANT_VS_MEMBER_AT(VSAPI, mapGetFunction, 79);
QUORVANT_VS_MEMBER_AT(VSAPI, mapSetFunction, 80);
QUORVANT_VS_MEMBER_AT(VSAPI, mapConsumeFunction, 81);
QUORVANT_VS_MEMBER_AT(VSAPI, registerFunction, 82);
QUORVANT_VS_MEMBER_AT(VSAPI, getPluginByID, 83);
QUORVANT_VS_MEMBER_AT(VSAPI, getPluginByNamespace, 84);
QUORVANT_VS_MEMBER_AT(VSAPI, getNextPlugin, 85);
QUORVANT_VS_MEMBER_AT(VSAPI, getPluginName, 86);
QUORVANT_VS_MEMBER_AT(VSAPI, getPluginID, 87);
QUORVANT_VS_MEMBER_AT(VSAPI, getPluginNamespace, 88);
QUORVANT_VS_MEMBER_AT(VSAPI, getNextPluginFunction, 89);
QUORVANT_VS_MEMBER_AT(VSAPI, getPluginFunctionByName, 90);
QUORVANT_VS_MEMBER_AT(VSAPI, getPluginFunctionName, 91);
QUORVANT_VS_MEMBER_AT(VSAPI, getPluginFunctionArguments, 92);
QUORVANT_VS_MEMBER_AT(VSAPI, getPluginFunctionReturnType, 93);
QUORVANT_VS_MEMBER_AT(VSAPI, getPluginPath, 94);
QUORVANT_VS_MEMBER_AT(VSAPI, getPluginVersion, 95);
QUORVANT_VS_MEMBER_AT(VSAPI, invoke, 96);
QUORVANT_VS_MEMBER_AT(VSAPI, createCore, 97);
QUORVANT_VS_MEMBER_AT(VSAPI, freeCore, 98);
QUORVANT_VS_MEMBER_AT(VSAPI, setMaxCacheSize, 99);
QUORVANT_VS_MEMBER_AT(VSAPI, setThreadCount, 100);
QUORVANT_VS_MEMBER_AT(VSAPI, getCoreInfo, 101);
QUORVANT_VS_MEMBER_AT(VSAPI, getAPIVersion, 102);
QUORVANT_VS_MEMBER_AT(VSAPI, logMessage, 103);
QUORVANT_VS_MEMBER_AT(VSAPI, addLogHandler, 104);
QUORVANT_VS_MEMBER_AT(VSAPI, removeLogHandler, 105);
// 106 × 8 = 848 bytes on 64-bit targets and 106 × 4 = 424 on 32-bit Windows; hosts with later
// minors have a longer table, but these 106 lead it unchanged.
static_assert(sizeof(VSAPI) == 106 * sizeof(void (*)(void)),
              "VSAPI has the 106 members of API 4.0");
#undef QUORVANT_VS_MEMBER_AT

// Seven 4-byte ints, so 28 bytes with no padding on any target; this check is not limited to
// 64-bit builds.
static_assert(sizeof(VSVideoFormat) == 28 && alignof(VSVideoFormat) == 4 &&
                  offsetof(VSVideoFormat, colorFamily) == 0 &&
                  offsetof(VSVideoFormat, sampleType) == 4 &&
                  offsetof(VSVideoFormat, bitsPerSample) == 8 &&
                  offsetof(VSVideoFormat, bytesPerSample) == 12 &&
                  offsetof(VSVideoFormat, subSamplingW) == 16 &&
                  offsetof(VSVideoFormat, subSamplingH) == 20 &&
                  offsetof(VSVideoFormat, numPlanes) == 24,
              "VSVideoFormat layout");
#if UINTPTR_MAX > 0xFFFFFFFFu
// fpsNum lands at 32 because the 28-byte format is padded up to the 8-byte alignment of the int64
// members.
static_assert(sizeof(VSVideoInfo) == 64 && alignof(VSVideoInfo) == 8 &&
                  offsetof(VSVideoInfo, format) == 0 && offsetof(VSVideoInfo, fpsNum) == 32 &&
                  offsetof(VSVideoInfo, fpsDen) == 40 && offsetof(VSVideoInfo, width) == 48 &&
                  offsetof(VSVideoInfo, height) == 52 && offsetof(VSVideoInfo, numFrames) == 56,
              "VSVideoInfo layout");
// An 8-byte pointer, a 4-byte int and 4 bytes of tail padding make 16, so an array of dependencies
// steps by 16 bytes.
static_assert(sizeof(VSFilterDependency) == 16 && offsetof(VSFilterDependency, source) == 0 &&
                  offsetof(VSFilterDependency, requestPattern) == 8,
              "VSFilterDependency layout");
#endif
#endif  // __cplusplus

#endif  // QUORVANT_INTERFACES_VAPOURSYNTH_H
