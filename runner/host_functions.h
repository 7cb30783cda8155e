// The script functions that the runner's host adds beside the plugin's:
//   TestPattern(int width, int height, int frames [, int bits])
//                                       built-in moving patterns, 4:2:0 of 8
//                                       (default), 10, 12, 14 or 16 bits
//   Y4MSource(string path)              Y4M video, "-" = standard input
//   MergeChroma(clip luma, clip chroma) luma's Y with chroma's U and V
//   LoadPlugin(string path)             loads a plugin library as AviSynth+
//                                       does: its C entry first
// Relative paths start from the script's folder. Each function is added
// separately, so that a caller (a fuzz target, say) can leave out those
// that touch files.
#ifndef QUORVANT_RUNNER_HOST_FUNCTIONS_H
#define QUORVANT_RUNNER_HOST_FUNCTIONS_H

#include <map>
#include <string>

#include "embedded_host/environment.h"
#include "embedded_host/y4m_source.h"
#include "interfaces/avisynth.h"

namespace quorvant::runner {

class ScriptHost {
 public:
  // `scriptFolder` is where relative paths start ("" for the current
  // folder); a stream keeps its last `keptFrames` frames. Must be dropped
  // before `env`.
  ScriptHost(embedded::Environment& env, std::string scriptFolder,
             int keptFrames = embedded::kDefaultKeptFrames);
  ScriptHost(const ScriptHost&) = delete;
  ScriptHost& operator=(const ScriptHost&) = delete;

  void addTestPattern();
  void addY4MSource();
  void addMergeChroma();
  void addLoadPlugin();
  // All four.
  void addAll();

  // Where a path written in the script lies.
  std::string resolve(const std::string& path) const;

 private:
  static AVSValue AVS_CDECL CreateTestPattern(AVSValue args, void* self, IScriptEnvironment*);
  static AVSValue AVS_CDECL CreateY4MSource(AVSValue args, void* self, IScriptEnvironment*);
  static AVSValue AVS_CDECL LoadPlugin(AVSValue args, void* self, IScriptEnvironment*);

  embedded::Environment& env;
  std::string folder;
  int keptFrames;
  std::map<std::string, PClip> streams;  // read once: each path opens one clip
};

// The library that LoadPlugin and --plugin load for `path`: a name without a
// slash is taken from `folder` ("" for the current folder) when it is there,
// else left for the system to find; other relative paths start from `folder`.
std::string pluginPath(const std::string& folder, const std::string& path);

}  // namespace quorvant::runner

#endif  // QUORVANT_RUNNER_HOST_FUNCTIONS_H
