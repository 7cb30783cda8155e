// A VapourSynth host (API 4) of our own, for testing the library's
// VapourSynth entry without VapourSynth: it loads the built library by path,
// calls its entry with the registration table, keeps the functions it
// registers, checks a call's arguments against their argument strings as
// the host does, and serves the main table's functions to the creators and
// filters over clips, frames and maps of its own. Frames are produced the
// way the host's scheduler does it (requests at arInitial, the requested
// frames at arAllFramesReady) on the calling thread, so several threads can
// ask for frames at once.
//
// Where a real host would end the process (the conditions a plugin must
// avoid), this one reports a test failure and carries on. It counts what
// is alive, so that a test can see every reference given back, and it can
// make any one of the calls that may fail do so.
#ifndef QUORVANT_TESTS_VAPOURSYNTH_VAPOURSYNTH_HOST_H
#define QUORVANT_TESTS_VAPOURSYNTH_VAPOURSYNTH_HOST_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "interfaces/vapoursynth.h"
#include "tests/vapoursynth/argument_string.h"

namespace quorvant::test {

// What every byte of a new plane holds until it is written.
constexpr uint8_t kUnwrittenByte = 0xCD;

// The byte of frame n, plane, column x, row y of a source clip; columns
// past the width fill the padding.
using PlaneFill = std::function<uint8_t(int n, int plane, int x, int y)>;

struct SourceClipDescription {
  VSVideoFormat format;
  int width;
  int height;
  int frames;
  PlaneFill fill;
  int strideSlack = 0;  // bytes added to the host's usual stride
};

// What the entry told the host about the plugin.
struct PluginConfiguration {
  int calls = 0;
  std::string identifier;
  std::string pluginNamespace;
  std::string name;
  int pluginVersion = 0;
  int apiVersion = 0;
  int flags = 0;
};

struct RegisteredFunction {
  std::string name;
  std::string arguments;
  std::string returnType;
  VSPublicFunction create;
  void* data;
  ArgumentList parsed;
};

// One frame that a filter asked for while making frame `n`.
struct FrameRequest {
  VSNode* filter;
  int n;
  VSNode* input;
  int inputFrame;
};

// What the host knows of a filter node.
struct FilterFacts {
  std::string name;
  int filterMode;
  std::vector<VSFilterDependency> dependencies;
  VSVideoInfo videoInfo;
};

// A call's arguments as a script passes them; nodes are borrowed, the call
// takes references of its own.
class Arguments {
 public:
  Arguments& clip(const std::string& key, VSNode* node);
  Arguments& clips(const std::string& key, std::vector<VSNode*> nodes);
  Arguments& integer(const std::string& key, int64_t value);
  Arguments& integers(const std::string& key, std::vector<int64_t> values);

  struct Value {
    std::vector<int64_t> ints;
    std::vector<VSNode*> nodes;
    bool isNode = false;
  };
  const std::map<std::string, Value>& values() const { return entries; }

 private:
  std::map<std::string, Value> entries;
};

// The libraries VapourSynth (R74 and later) loads by itself for a core
// installed in `coreFolder` (site-packages/vapoursynth when installed with
// pip): every regular file with the system's library extension under
// coreFolder/plugins, in every subfolder, in path order. (Folders with a
// manifest.vs, which narrows the choice, are not modelled.)
std::vector<std::string> autoloadedLibraries(const std::string& coreFolder);

class VapourSynthHost {
 public:
  static constexpr int kApiVersion = 0x00040002;  // what the host reports: 4.2

  VapourSynthHost();
  ~VapourSynthHost();
  VapourSynthHost(const VapourSynthHost&) = delete;
  VapourSynthHost& operator=(const VapourSynthHost&) = delete;

  const VSAPI* api() const { return &table; }
  VSCore* core() { return coreHandle; }

  // Loads the library and runs its entry: empty, or the loader's message.
  std::string loadPlugin(const std::string& path);
  const PluginConfiguration& configuration() const { return config; }
  const std::vector<RegisteredFunction>& functions() const { return registered; }
  // Registrations refused ("API MISUSE!" in a real host).
  const std::vector<std::string>& refusedRegistrations() const { return refused; }

  // A clip whose frames are made once and then handed out, so that a
  // frame's planes keep their addresses; the caller owns one reference.
  VSNode* sourceClip(const SourceClipDescription& clip);
  // A clip as described by `vi` (any format or size, also variable ones)
  // whose frames must never be asked for: for the creators' checks.
  VSNode* describedClip(const VSVideoInfo& vi);

  struct CallResult {
    VSNode* clip = nullptr;  // owned by the caller
    std::string error;
  };
  // Calls a registered function by name: the host's argument checks, then
  // the creator.
  CallResult call(const std::string& function, const Arguments& arguments);

  // Frame n of a clip as a host program gets it: the frame (owned by the
  // caller) or null and the error message.
  const VSFrame* getFrame(int n, VSNode* node, std::string* error);

  FilterFacts filterFacts(VSNode* node) const;

  // Counts of the nodes and frames alive, and of planes copied because a
  // write pointer was asked for while another frame shared the plane.
  int liveFrames() const { return framesAlive; }
  int liveNodes() const { return nodesAlive; }
  int copiesOnWrite() const { return planesCopied; }

  // The number-th call from now of those that can fail (mapGetNode,
  // mapGetInt, createVideoFilter2, getFrameFilter, newVideoFrame2,
  // getReadPtr, getWritePtr) fails; 0 stops failing. failureHappened tells
  // whether that call came.
  void failCall(int number);
  bool failureHappened() const { return failed; }

  // The requests that filters made since the last call.
  void recordRequests(bool on) { recording = on; }
  std::vector<FrameRequest> takeRequests();

  // Used by the main table's functions.
  bool failHere();
  void misuse(const std::string& what);
  void frameMade() { ++framesAlive; }
  void frameGone() { --framesAlive; }
  void nodeMade() { ++nodesAlive; }
  void nodeGone() { --nodesAlive; }
  void planeCopied() { ++planesCopied; }
  void request(const FrameRequest& request);
  bool configurePlugin(const PluginConfiguration& configuration);
  bool registerFunction(const RegisteredFunction& function, bool afterEntry);

 private:
  VSAPI table;
  VSCore* coreHandle;
  void* library = nullptr;
  PluginConfiguration config;
  std::vector<RegisteredFunction> registered;
  std::vector<std::string> refused;
  std::atomic<int> framesAlive{0};
  std::atomic<int> nodesAlive{0};
  std::atomic<int> planesCopied{0};
  std::atomic<int> failCountdown{0};
  std::atomic<bool> failed{false};
  std::atomic<bool> recording{false};
  std::mutex requestsLock;
  std::vector<FrameRequest> requests;
};

}  // namespace quorvant::test

#endif  // QUORVANT_TESTS_VAPOURSYNTH_VAPOURSYNTH_HOST_H
