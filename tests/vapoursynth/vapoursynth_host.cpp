/*
 * Implements the test host's side of the VapourSynth API over its own frame, node, map, plugin and
 * core objects, and hands those functions to the library as a filled VSAPI table. loadPlugin opens
 * the library and runs its entry, which calls configPlugin and registerFunction to fill the host's
 * configuration and function list. call then checks a script's arguments against the parsed
 * argument string, runs the creator with map objects of its own and takes the one returned clip.
 * getFrame drives a filter through arInitial and arAllFramesReady, fetching the requested input
 * frames recursively on the calling thread. Every object is reference counted, and the host's live
 * counters and failure countdown are shared by all these functions.
 */
#include "tests/vapoursynth/vapoursynth_host.h"

#include <gtest/gtest.h>
#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

using quorvant::test::VapourSynthHost;

// The host's objects behind the opaque handles.

struct PlaneBuffer {
  std::vector<uint8_t> bytes;  // stride * (height - 1) + width: the last row ends at its width
  ptrdiff_t stride = 0;
  int width = 0;
  int height = 0;
};

// A frame's planes are shared pointers so that newVideoFrame2 can reuse another frame's plane
// without copying; references starts at 1 for the creator, and planes past numPlanes stay null.
struct VSFrame {
  VapourSynthHost* host;
  std::atomic<int> references{1};
  VSVideoFormat format;
  int width;
  int height;
  std::shared_ptr<PlaneBuffer> planes[3];
};

// A source node has frames and no getFrame, a filter node has getFrame, free and instance, and a
// describedOnly node has neither, so getFrame refuses it.
struct VSNode {
  VapourSynthHost* host;
  std::atomic<int> references{1};
  VSVideoInfo vi;
  std::string name;
  std::vector<const VSFrame*> frames;  // a source's frames, made once
  bool describedOnly = false;
  VSFilterGetFrame getFrame = nullptr;
  VSFilterFree free = nullptr;
  int filterMode = 0;
  std::vector<VSFilterDependency> dependencies;  // the host's own references
  void* instance = nullptr;
};

// type selects which vector holds the values and is counted; a key that operator[] has only just
// created is still ptUnset.
struct MapValue {
  int type = ptUnset;
  std::vector<int64_t> ints;
  std::vector<VSNode*> nodes;  // the map's own references
};

// hasError is kept apart from error because an error message may be empty or null.
struct VSMap {
  VapourSynthHost* host;
  std::map<std::string, MapValue> values;
  std::string error;
  bool hasError = false;
};

// requested holds deduplicated (input, clamped frame) keys; ready holds one owned reference per
// fetched key until getFrame releases them.
struct VSFrameContext {
  VSNode* filter;
  int n;
  std::vector<std::pair<VSNode*, int>> requested;
  std::vector<std::pair<std::pair<VSNode*, int>, const VSFrame*>> ready;
  std::string error;
  bool hasError = false;
};

// entryReturned is false while the entry runs; registrations after that are refused unless the
// plugin set pcModifiable.
struct VSPlugin {
  VapourSynthHost* host;
  bool entryReturned = false;
};

struct VSCore {
  VapourSynthHost* host;
};

namespace quorvant::test {
namespace {

// Chroma planes shift right and so round down: a width of 9 with subSamplingW 1 gives a chroma
// width of 4.
int planeWidth(const VSVideoFormat& format, int width, int plane) {
  return plane == 0 ? width : width >> format.subSamplingW;
}
int planeHeight(const VSVideoFormat& format, int height, int plane) {
  return plane == 0 ? height : height >> format.subSamplingH;
}

// Only the five defining fields are compared; bytesPerSample and numPlanes follow from them in a
// valid format.
bool sameFormat(const VSVideoFormat& a, const VSVideoFormat& b) {
  return a.colorFamily == b.colorFamily && a.sampleType == b.sampleType &&
         a.bitsPerSample == b.bitsPerSample && a.subSamplingW == b.subSamplingW &&
         a.subSamplingH == b.subSamplingH;
}

// The host's formats: integer samples of 8 to 32 bits in 1, 2 or 4 bytes,
// float samples of 16 or 32 bits in 2 or 4 bytes.
bool validFormat(const VSVideoFormat& f) {
  if (f.colorFamily < cfGray || f.colorFamily > cfYUV) return false;
  if (f.sampleType != stInteger && f.sampleType != stFloat) return false;
  if (f.bitsPerSample < 8 || f.bitsPerSample > 32) return false;
  if (f.sampleType == stFloat && f.bitsPerSample != 16 && f.bitsPerSample != 32) return false;
  // The sample size follows from the bit depth: 8 bits give 1 byte, 10 give 2, and 17 give 4.
  const int bytes = f.bitsPerSample <= 8 ? 1 : f.bitsPerSample <= 16 ? 2 : 4;
  if (f.bytesPerSample != bytes) return false;
  if (f.subSamplingW < 0 || f.subSamplingW > 4 || f.subSamplingH < 0 || f.subSamplingH > 4) {
    return false;
  }
  // Gray has one plane; the two other families in the range, RGB and YUV, have three.
  return f.numPlanes == (f.colorFamily == cfGray ? 1 : 3);
}

std::shared_ptr<PlaneBuffer> newPlane(int width, int height, int bytesPerSample, int slack) {
  auto plane = std::make_shared<PlaneBuffer>();
  plane->width = width;
  plane->height = height;
  const int rowSize = width * bytesPerSample;
  // The row size is rounded up to a multiple of 32 before the slack is added: 9 one-byte samples
  // give a stride of 32, and 40 give 64.
  plane->stride = ((rowSize + 31) / 32) * 32 + slack;
  if (width > 0 && height > 0) {
    // The last row stops at its width, so a read past that width on the last row leaves the
    // buffer: a stride of 32, height 5 and row size 9 give 32*4+9 = 137 bytes. A zero width or
    // height leaves no bytes, and the read and write pointers are then null.
    plane->bytes.assign(size_t(plane->stride) * size_t(height - 1) + size_t(rowSize),
                        kUnwrittenByte);
  }
  return plane;
}

VSFrame* newFrame(VapourSynthHost* host, const VSVideoFormat& format, int width, int height) {
  // The new frame holds one reference for the caller and no planes yet; the host counts it until
  // freeFrame drops the last reference.
  VSFrame* frame = new VSFrame{host, {1}, format, width, height, {}};
  host->frameMade();
  return frame;
}

// The main table's functions.

void VS_CALL freeFrame(const VSFrame* f) {
  if (!f) return;
  VSFrame* frame = const_cast<VSFrame*>(f);
  // The decrement is atomic, so exactly one release, on whatever thread, sees zero and deletes the
  // frame.
  if (--frame->references == 0) {
    frame->host->frameGone();
    delete frame;
  }
}

const VSFrame* VS_CALL addFrameRef(const VSFrame* f) {
  ++const_cast<VSFrame*>(f)->references;
  return f;
}

void VS_CALL freeNode(VSNode* node) {
  if (!node) return;
  // The filter's free callback runs first, while the dependencies are still held; the host's own
  // dependency references and a source's frames are released only after it.
  if (--node->references != 0) return;
  VapourSynthHost* host = node->host;
  if (node->free) node->free(node->instance, host->core(), host->api());
  for (const VSFilterDependency& dependency : node->dependencies) freeNode(dependency.source);
  for (const VSFrame* frame : node->frames) freeFrame(frame);
  host->nodeGone();
  delete node;
}

VSNode* VS_CALL addNodeRef(VSNode* node) {
  ++node->references;
  return node;
}

const VSVideoInfo* VS_CALL getVideoInfo(VSNode* node) { return &node->vi; }

VSNode* VS_CALL createVideoFilter2(const char* name, const VSVideoInfo* vi,
                                   VSFilterGetFrame getFrame, VSFilterFree free, int filterMode,
                                   const VSFilterDependency* dependencies, int numDeps,
                                   void* instanceData, VSCore* core) {
  VapourSynthHost* host = core->host;
  // Each call counts toward the injected failure, even one whose arguments would be rejected
  // anyway.
  if (host->failHere()) return nullptr;
  // Video info that cannot be served yields null without a misuse report, so a creator must handle
  // a null node.
  if (!vi || !validFormat(vi->format) || vi->width <= 0 || vi->height <= 0 || vi->numFrames < 1 ||
      vi->fpsNum < 0 || vi->fpsDen < 0) {
    return nullptr;
  }
  // An unknown mode is reported, but the node is still made so that the test can carry on.
  if (filterMode < fmParallel || filterMode > fmFrameState) host->misuse("unknown filter mode");
  VSNode* node = new VSNode;
  node->host = host;
  node->vi = *vi;
  node->name = name ? name : "";
  node->getFrame = getFrame;
  node->free = free;
  node->filterMode = filterMode;
  node->instance = instanceData;
  for (int i = 0; i < numDeps; ++i) {
    if (dependencies[i].requestPattern < rpGeneral ||
        dependencies[i].requestPattern > rpStrictSpatial) {
      host->misuse("a request pattern that an API 4.0 host does not know");
    }
    // The host adds a reference of its own to each dependency, so the creator still has to release
    // its own.
    node->dependencies.push_back(
        {addNodeRef(dependencies[i].source), dependencies[i].requestPattern});
  }
  host->nodeMade();
  return node;
}

VSFrame* VS_CALL newVideoFrame2(const VSVideoFormat* format, int width, int height,
                                const VSFrame** planeSrc, const int* planes,
                                const VSFrame* /*propSrc*/, VSCore* core) {
  VapourSynthHost* host = core->host;
  // The injected failure is taken before validation, so a failing call never reports misuse.
  if (host->failHere()) return nullptr;
  if (!validFormat(*format) || width <= 0 || height <= 0) {
    host->misuse("newVideoFrame2 with an invalid format or size");
    return nullptr;
  }
  VSFrame* frame = newFrame(host, *format, width, height);
  // Each plane is either new and filled with kUnwrittenByte, or shares plane planes[p] of
  // planeSrc[p] when that plane has the same size and sample size.
  for (int p = 0; p < format->numPlanes; ++p) {
    const int w = planeWidth(*format, width, p);
    const int h = planeHeight(*format, height, p);
    const VSFrame* source = planeSrc ? planeSrc[p] : nullptr;
    if (!source) {
      frame->planes[p] = newPlane(w, h, format->bytesPerSample, 0);
      continue;
    }
    const int from = planes[p];
    if (from < 0 || from >= source->format.numPlanes || !source->planes[from] ||
        source->planes[from]->width != w || source->planes[from]->height != h ||
        source->format.bytesPerSample != format->bytesPerSample) {
      host->misuse("newVideoFrame2 with a source plane that does not fit");
      // A plane that does not fit is reported, then replaced by a new one so that the frame still
      // has every plane.
      frame->planes[p] = newPlane(w, h, format->bytesPerSample, 0);
      continue;
    }
    frame->planes[p] = source->planes[from];
  }
  return frame;
}

bool planeExists(const VSFrame* f, int plane) {
  return plane >= 0 && plane < f->format.numPlanes && f->planes[plane];
}

ptrdiff_t VS_CALL getStride(const VSFrame* f, int plane) {
  return planeExists(f, plane) ? f->planes[plane]->stride : 0;
}

const uint8_t* VS_CALL getReadPtr(const VSFrame* f, int plane) {
  // failHere comes first, so a read of a missing plane still uses up the countdown.
  if (f->host->failHere() || !planeExists(f, plane)) return nullptr;
  const std::vector<uint8_t>& bytes = f->planes[plane]->bytes;
  return bytes.empty() ? nullptr : bytes.data();
}

uint8_t* VS_CALL getWritePtr(VSFrame* f, int plane) {
  if (f->host->failHere() || !planeExists(f, plane)) return nullptr;
  std::shared_ptr<PlaneBuffer>& buffer = f->planes[plane];
  // A buffer that another frame also holds is copied before it is handed out, so writes never
  // change that frame: if B was built from A's plane 0, B's first write pointer copies it and a
  // second one does not.
  if (buffer.use_count() > 1) {  // shared with another frame: a private copy first
    buffer = std::make_shared<PlaneBuffer>(*buffer);
    f->host->planeCopied();
  }
  return buffer->bytes.empty() ? nullptr : buffer->bytes.data();
}

const VSVideoFormat* VS_CALL getVideoFrameFormat(const VSFrame* f) { return &f->format; }

int VS_CALL getFrameWidth(const VSFrame* f, int plane) {
  return planeExists(f, plane) ? f->planes[plane]->width : 0;
}

int VS_CALL getFrameHeight(const VSFrame* f, int plane) {
  return planeExists(f, plane) ? f->planes[plane]->height : 0;
}

// A request beyond the end of a clip is for its last frame.
int clampedFrame(const VSNode* node, int n) {
  // With 2 frames, a request for 5 becomes 1 and a request for -3 becomes 0.
  return std::max(0, std::min(n, node->vi.numFrames - 1));
}

void VS_CALL requestFrameFilter(int n, VSNode* node, VSFrameContext* frameCtx) {
  // The request is recorded with the frame number the filter gave, before clamping.
  node->host->request({frameCtx->filter, frameCtx->n, node, n});
  const std::pair<VSNode*, int> key(node, clampedFrame(node, n));
  auto& requested = frameCtx->requested;
  // Keys are compared after clamping, so asking a 2-frame clip for frames 1 and 5 fetches frame 1
  // once.
  if (std::find(requested.begin(), requested.end(), key) == requested.end()) {
    requested.push_back(key);
  }
}

// The frame is looked up by the same clamped key as the request; a frame that was never requested
// gives null.
const VSFrame* VS_CALL getFrameFilter(int n, VSNode* node, VSFrameContext* frameCtx) {
  if (node->host->failHere()) return nullptr;
  const std::pair<VSNode*, int> key(node, clampedFrame(node, n));
  for (const auto& [readyKey, frame] : frameCtx->ready) {
    // The returned frame carries a new reference that the filter must free; the context keeps its
    // own.
    if (readyKey == key) return addFrameRef(frame);
  }
  return nullptr;
}

void VS_CALL setFilterError(const char* errorMessage, VSFrameContext* frameCtx) {
  if (frameCtx->hasError) return;  // the first error is kept
  frameCtx->hasError = true;
  frameCtx->error = errorMessage ? errorMessage : "";
}

void clearValues(VSMap* map) {
  for (auto& [key, value] : map->values) {
    // Releases the map's own node references before the entries go.
    for (VSNode* node : value.nodes) freeNode(node);
  }
  map->values.clear();
}

void VS_CALL mapSetError(VSMap* map, const char* errorMessage) {
  // Setting an error drops every value, so an output map with an error carries no clip.
  clearValues(map);
  map->hasError = true;
  map->error = errorMessage ? errorMessage : "";
}

const char* VS_CALL mapGetError(const VSMap* map) {
  return map->hasError ? map->error.c_str() : nullptr;
}

int VS_CALL mapNumElements(const VSMap* map, const char* key) {
  const auto found = map->values.find(key);
  if (found == map->values.end()) return -1;
  // A missing key gives -1; otherwise the size of the vector that matches the stored type.
  return int(found->second.type == ptInt ? found->second.ints.size() : found->second.nodes.size());
}

// The value at key[index] of the given type, or null with the read error.
const MapValue* mapRead(const VSMap* map, const char* key, int index, int type, int* error) {
  if (!error) {
    map->host->misuse(std::string("a map read of '") + key + "' with a null error pointer");
    return nullptr;
  }
  if (map->hasError) {
    *error = peError;
    return nullptr;
  }
  const auto found = map->values.find(key);
  // An injected failure reports peUnset, so to the plugin it looks the same as a missing key.
  if (found == map->values.end() || map->host->failHere()) {
    *error = peUnset;
    return nullptr;
  }
  const MapValue& value = found->second;
  if (value.type != type) {
    *error = peType;
    return nullptr;
  }
  const size_t count = type == ptInt ? value.ints.size() : value.nodes.size();
  if (index < 0 || size_t(index) >= count) {
    *error = peIndex;
    return nullptr;
  }
  *error = peSuccess;
  return &value;
}

int64_t VS_CALL mapGetInt(const VSMap* map, const char* key, int index, int* error) {
  const MapValue* value = mapRead(map, key, index, ptInt, error);
  // On any read error the value is 0, and only *error tells it apart from a stored 0.
  return value ? value->ints[size_t(index)] : 0;
}

VSNode* VS_CALL mapGetNode(const VSMap* map, const char* key, int index, int* error) {
  const MapValue* value = mapRead(map, key, index, ptVideoNode, error);
  // The caller gets a reference of its own, apart from the map's.
  return value ? addNodeRef(value->nodes[size_t(index)]) : nullptr;
}

int putNode(VSMap* map, const char* key, VSNode* node, int append) {
  if (append != maReplace && append != maAppend) {
    map->host->misuse("a map write with an unknown append mode");
    return 1;
  }
  // operator[] makes an unset entry for a new key, which the branch below turns into a node entry.
  MapValue& value = map->values[key];
  if (append == maReplace || value.type != ptVideoNode) {
    // Appending to a key that holds integers is refused; replacing it frees whatever nodes it held
    // and starts a node entry.
    if (value.type != ptUnset && value.type != ptVideoNode && append == maAppend) return 1;
    for (VSNode* old : value.nodes) freeNode(old);
    value = MapValue{ptVideoNode, {}, {}};
  }
  // The map takes over the caller's reference without adding one.
  value.nodes.push_back(node);
  return 0;
}

int VS_CALL mapConsumeNode(VSMap* map, const char* key, VSNode* node, int append) {
  const int result = putNode(map, key, node, append);
  // A refused write still frees the node, so the caller's reference is gone either way, as the
  // name promises.
  if (result != 0) freeNode(node);
  return result;
}

int VS_CALL registerFunctionLater(const char* name, const char* args, const char* returnType,
                                  VSPublicFunction argsFunc, void* functionData, VSPlugin* plugin) {
  // The host's bool becomes the table's int, 1 for an accepted registration, and whether the entry
  // has returned decides if a late registration is allowed.
  return plugin->host->registerFunction({name, args, returnType, argsFunc, functionData, {}},
                                        plugin->entryReturned)
             ? 1
             : 0;
}

int VS_CALL getAPIVersion() { return VapourSynthHost::kApiVersion; }

int VS_CALL configPlugin(const char* identifier, const char* pluginNamespace, const char* name,
                         int pluginVersion, int apiVersion, int flags, VSPlugin* plugin) {
  PluginConfiguration configuration;
  configuration.identifier = identifier ? identifier : "";
  configuration.pluginNamespace = pluginNamespace ? pluginNamespace : "";
  configuration.name = name ? name : "";
  configuration.pluginVersion = pluginVersion;
  configuration.apiVersion = apiVersion;
  configuration.flags = flags;
  plugin->host->configurePlugin(configuration);
  // configPlugin always answers 1; misuse is reported through the host instead.
  return 1;
}

// The registration table passed to the entry, with the three functions it may use.
const VSPLUGINAPI kPluginApi = {getAPIVersion, configPlugin, registerFunctionLater};

}  // namespace

Arguments& Arguments::clip(const std::string& key, VSNode* node) { return clips(key, {node}); }

Arguments& Arguments::clips(const std::string& key, std::vector<VSNode*> nodes) {
  // clip and clips both end here, marking the entry as nodes and replacing any earlier node list
  // under the key.
  Value& value = entries[key];
  value.isNode = true;
  value.nodes = std::move(nodes);
  return *this;
}

Arguments& Arguments::integer(const std::string& key, int64_t value) {
  return integers(key, {value});
}

Arguments& Arguments::integers(const std::string& key, std::vector<int64_t> values) {
  // Replaces any integers stored under the key; isNode is left as it was.
  entries[key].ints = std::move(values);
  return *this;
}

// table{} leaves every slot not set below null; the core handle belongs to the host and is deleted
// in the destructor.
VapourSynthHost::VapourSynthHost() : table{}, coreHandle(new VSCore{this}) {
  table.createVideoFilter2 = createVideoFilter2;
  table.freeNode = freeNode;
  table.addNodeRef = addNodeRef;
  table.getVideoInfo = getVideoInfo;
  table.newVideoFrame2 = newVideoFrame2;
  table.freeFrame = freeFrame;
  table.addFrameRef = addFrameRef;
  table.getStride = getStride;
  table.getReadPtr = getReadPtr;
  table.getWritePtr = getWritePtr;
  table.getVideoFrameFormat = getVideoFrameFormat;
  table.getFrameWidth = getFrameWidth;
  table.getFrameHeight = getFrameHeight;
  table.getFrameFilter = getFrameFilter;
  table.requestFrameFilter = requestFrameFilter;
  table.setFilterError = setFilterError;
  table.mapSetError = mapSetError;
  table.mapGetError = mapGetError;
  table.mapNumElements = mapNumElements;
  table.mapGetInt = mapGetInt;
  table.mapGetNode = mapGetNode;
  table.mapConsumeNode = mapConsumeNode;
  table.registerFunction = registerFunctionLater;
  table.getAPIVersion = getAPIVersion;
}

// Loading a library as the host does on each system: the library, or null
// and why not.
namespace {
#if defined(_WIN32)
void* openLibrary(const std::string& path, std::string* why) {
  HMODULE module = LoadLibraryA(path.c_str());
  // GetLastError is read at once, before any other call could change it.
  if (!module) *why = "GetLastError() returned " + std::to_string(GetLastError());
  return reinterpret_cast<void*>(module);
}
void* librarySymbol(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}
void closeLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }
#else
void* openLibrary(const std::string& path, std::string* why) {
  // Symbols are resolved when first used and are not offered to libraries loaded later.
  void* library = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!library) *why = dlerror();
  return library;
}
void* librarySymbol(void* library, const char* name) { return dlsym(library, name); }
void closeLibrary(void* library) { dlclose(library); }
#endif
}  // namespace

std::vector<std::string> autoloadedLibraries(const std::string& coreFolder) {
#if defined(_WIN32)
  const std::string extension = ".dll";
#else
  const std::string extension = ".so";
#endif
  namespace fs = std::filesystem;
  std::vector<std::string> found;
  std::error_code error;
  // The error_code forms turn a missing plugins folder into an empty list instead of an exception;
  // iteration stops at the first error.
  for (fs::recursive_directory_iterator entry(fs::path(coreFolder) / "plugins", error), end;
       !error && entry != end; entry.increment(error)) {
    if (entry->is_regular_file(error) && entry->path().extension() == extension) {
      found.push_back(entry->path().string());
    }
  }
  // Sorted so that the order does not depend on how the file system lists directories.
  std::sort(found.begin(), found.end());
  return found;
}

VapourSynthHost::~VapourSynthHost() {
  if (library) closeLibrary(library);
  delete coreHandle;
}

std::string VapourSynthHost::loadPlugin(const std::string& path) {
  std::string why;
  library = openLibrary(path, &why);
  if (!library) return "Failed to load " + path + ". Error given: " + why;
  auto entry = reinterpret_cast<VSInitPlugin>(librarySymbol(library, "VapourSynthPluginInit2"));
  if (!entry) return "No entry point found in " + path;
  VSPlugin plugin{this, false};
  // The entry runs with entryReturned false, so its registrations count as made during the entry.
  entry(&plugin, &kPluginApi);
  plugin.entryReturned = true;
  // Exactly one configPlugin call is expected from the entry.
  if (config.calls != 1) misuse("the entry did not call configPlugin");
  const int version = config.apiVersion;
  // A version below 0x10000 is read as a bare major with minor 0: 3 is 3.0 and 0x00040000 is 4.0.
  const int major = version < 0x10000 ? version : version >> 16;
  const int minor = version < 0x10000 ? 0 : version & 0xFFFF;
  // Majors 3 and 4 are accepted, with a minor no higher than the host's 2, so 0x00040003 is
  // refused with the loader's message.
  if ((major != 4 && major != 3) || minor > (kApiVersion & 0xFFFF)) {
    return "Core only supports API R4.2 but the loaded plugin requires API R" +
           std::to_string(major) + "." + std::to_string(minor) + "; Filename: " + path +
           "; Name: " + config.name;
  }
  return "";
}

bool VapourSynthHost::configurePlugin(const PluginConfiguration& configuration) {
  // A second call is reported but still overwrites the configuration, and calls becomes 2.
  if (config.calls > 0) misuse("configPlugin called twice");
  // pcModifiable is the only flag the host accepts.
  if (configuration.flags & ~pcModifiable) misuse("configPlugin with unknown flags");
  const int calls = config.calls;
  config = configuration;
  config.calls = calls + 1;
  return true;
}

bool VapourSynthHost::registerFunction(const RegisteredFunction& function, bool afterEntry) {
  // Each refusal is recorded with the function's name and answers false, so the table reports 0.
  auto refuse = [&](const std::string& why) {
    refused.push_back("API MISUSE! " + function.name + ": " + why);
    return false;
  };
  if (afterEntry && !(config.flags & pcModifiable)) {
    return refuse("registered after the entry returned");
  }
  if (!isArgumentName(function.name)) return refuse("bad name");
  const std::optional<ArgumentList> arguments = parseArgumentString(function.arguments);
  if (!arguments) return refuse("bad argument string " + function.arguments);
  // The return type is either the word any or an argument string of its own.
  if (function.returnType != "any" && !parseArgumentString(function.returnType)) {
    return refuse("bad return type " + function.returnType);
  }
  for (const RegisteredFunction& other : registered) {
    if (other.name == function.name) return refuse("registered twice");
  }
  RegisteredFunction kept = function;
  // The parsed argument list is kept so that call can check arguments without parsing again.
  kept.parsed = *arguments;
  registered.push_back(kept);
  return true;
}

VSNode* VapourSynthHost::sourceClip(const SourceClipDescription& clip) {
  VSNode* node = new VSNode;
  node->host = this;
  // Source clips always run at 30000/1001 frames per second.
  node->vi = VSVideoInfo{clip.format, 30000, 1001, clip.width, clip.height, clip.frames};
  node->name = "source";
  for (int n = 0; n < clip.frames; ++n) {
    VSFrame* frame = newFrame(this, clip.format, clip.width, clip.height);
    for (int p = 0; p < clip.format.numPlanes; ++p) {
      const int w = planeWidth(clip.format, clip.width, p);
      const int h = planeHeight(clip.format, clip.height, p);
      frame->planes[p] = newPlane(w, h, clip.format.bytesPerSample, clip.strideSlack);
      // The padding too, so that a byte computed past a row's width shows.
      PlaneBuffer& plane = *frame->planes[p];
      for (size_t i = 0; i < plane.bytes.size(); ++i) {
        const size_t y = i / size_t(plane.stride);
        // Column and row come from the byte index: with a stride of 32, index 40 is row 1, column
        // 8, so columns past the row width fill the padding.
        plane.bytes[i] = clip.fill(n, p, int(i - y * size_t(plane.stride)), int(y));
      }
    }
    node->frames.push_back(frame);
  }
  nodeMade();
  return node;
}

VSNode* VapourSynthHost::describedClip(const VSVideoInfo& vi) {
  VSNode* node = new VSNode;
  node->host = this;
  node->vi = vi;
  node->name = "described";
  node->describedOnly = true;
  nodeMade();
  return node;
}

VapourSynthHost::CallResult VapourSynthHost::call(const std::string& function,
                                                  const Arguments& arguments) {
  CallResult result;
  const auto found = std::find_if(registered.begin(), registered.end(),
                                  [&](const RegisteredFunction& f) { return f.name == function; });
  if (found == registered.end()) {
    result.error = "Function '" + function + "' not found in " + config.identifier;
    return result;
  }
  std::map<std::string, PassedArgument> passed;
  VSMap in{this, {}, {}, false};
  // The input map takes references of its own, and passed keeps each argument's type and count for
  // the host's checks.
  for (const auto& [key, value] : arguments.values()) {
    passed[key] = value.isNode ? PassedArgument{"vnode", int(value.nodes.size())}
                               : PassedArgument{"int", int(value.ints.size())};
    MapValue& stored = in.values[key];
    stored.type = value.isNode ? ptVideoNode : ptInt;
    stored.ints = value.ints;
    for (VSNode* node : value.nodes) stored.nodes.push_back(addNodeRef(node));
  }
  // The creator runs only when the arguments fit the registered string; otherwise the check's
  // message is the result.
  result.error = argumentFault(function, found->parsed, passed);
  if (result.error.empty()) {
    VSMap out{this, {}, {}, false};
    found->create(&in, &out, found->data, coreHandle, &table);
    if (out.hasError) {
      result.error = out.error;
    } else {
      auto clip = out.values.find("clip");
      // A successful creator must leave exactly one node under clip; anything else is reported as
      // misuse.
      if (clip == out.values.end() || clip->second.nodes.size() != 1) {
        misuse(function + " returned no clip and no error");
      } else {
        result.clip = clip->second.nodes[0];
        // Clearing the vector hands the reference to the caller, so clearValues below does not
        // free it.
        clip->second.nodes.clear();  // the reference passes to the caller
      }
    }
    clearValues(&out);
  }
  // The input map's references are released whether or not the creator ran.
  clearValues(&in);
  return result;
}

const VSFrame* VapourSynthHost::getFrame(int n, VSNode* node, std::string* error) {
  if (node->describedOnly) {
    misuse("a frame of a clip that has none was asked for");
    *error = "no frames";
    return nullptr;
  }
  // Unlike a filter's requests, a direct request out of range is an error rather than clamped.
  if (n < 0 || n >= node->vi.numFrames) {
    *error = "Invalid frame number " + std::to_string(n) + " requested";
    return nullptr;
  }
  // A source frame is handed out again with a new reference, so its planes keep their addresses.
  if (!node->getFrame) return addFrameRef(node->frames[size_t(n)]);

  VSFrameContext context{node, n, {}, {}, {}, false};
  void* frameData = nullptr;
  auto activate = [&](int reason) {
    return node->getFrame(n, reason, node->instance, &frameData, &context, coreHandle, &table);
  };
  auto releaseReady = [&] {
    for (const auto& entry : context.ready) freeFrame(entry.second);
    context.ready.clear();
  };

  // A frame returned at arInitial with no requests made is accepted as the result.
  const VSFrame* early = activate(arInitial);
  if (early && !context.requested.empty()) {
    misuse(node->name + " returned a frame in the activation that made requests");
    freeFrame(early);
    early = nullptr;
  }
  if (context.hasError) {
    freeFrame(early);
    *error = context.error;
    return nullptr;
  }
  if (early) return early;
  for (const auto& [input, m] : context.requested) {
    std::string inputError;
    // Each requested input is made on this thread, recursively through that input's own
    // activations.
    const VSFrame* frame = getFrame(m, input, &inputError);
    if (!frame) {
      // On the first failed input, frames already fetched are released and the filter sees arError
      // before the input's message is passed up.
      releaseReady();
      const VSFrame* unexpected = activate(arError);
      if (unexpected) misuse(node->name + " returned a frame at arError");
      freeFrame(unexpected);
      *error = inputError;
      return nullptr;
    }
    context.ready.push_back({{input, m}, frame});
  }
  const VSFrame* frame = activate(arAllFramesReady);
  // The ready frames are released right after arAllFramesReady, so a filter keeps only what
  // getFrameFilter gave it.
  releaseReady();
  if (context.hasError) {
    if (frame) misuse(node->name + " returned a frame and set an error");
    freeFrame(frame);
    *error = context.error;
    return nullptr;
  }
  if (!frame) {
    misuse("No frame returned at the end of processing by " + node->name);
    *error = "no frame";
    return nullptr;
  }
  // A wrong format or size is reported but the frame is still returned.
  if (!sameFormat(frame->format, node->vi.format)) {
    misuse("Filter " + node->name + " returned a frame that's not of the declared format");
  }
  if (frame->width != node->vi.width || frame->height != node->vi.height) {
    misuse("Filter " + node->name + " returned a frame of another size than declared");
  }
  return frame;
}

FilterFacts VapourSynthHost::filterFacts(VSNode* node) const {
  return {node->name, node->filterMode, node->dependencies, node->vi};
}

void VapourSynthHost::failCall(int number) {
  // Resets the flag for the new countdown; a number of 0 or less turns failures off.
  failed = false;
  failCountdown = number;
}

bool VapourSynthHost::failHere() {
  if (failCountdown.load() <= 0) return false;
  // With failCall(3), the first two failable calls count down to 2 and 1 and the third reaches 0
  // and fails; the atomic decrement lets only one thread see 0, and the countdown then stays at 0.
  if (--failCountdown != 0) return false;
  failed = true;
  return true;
}

void VapourSynthHost::misuse(const std::string& what) {
  // ADD_FAILURE does not stop the test, so the host carries on after the report.
  ADD_FAILURE() << "a real host would end the process here: " << what;
}

void VapourSynthHost::request(const FrameRequest& frameRequest) {
  // Requests are dropped unless recording was turned on.
  if (!recording) return;
  std::lock_guard<std::mutex> lock(requestsLock);
  requests.push_back(frameRequest);
}

std::vector<FrameRequest> VapourSynthHost::takeRequests() {
  std::lock_guard<std::mutex> lock(requestsLock);
  std::vector<FrameRequest> taken;
  // The swap empties the stored list under the lock, so each request is taken only once.
  taken.swap(requests);
  return taken;
}

}  // namespace quorvant::test
