// The script functions that the runner's host adds beside the plugin's,
// and what they share while a script is evaluated:
//   TestPattern(int width, int height, int frames)  built-in moving patterns
//   Y4MSource(string path)                          Y4M video, "-" = standard input
//   MergeChroma(clip luma, clip chroma)             luma's Y with chroma's U and V
//   LoadPlugin(string path)                         loads a plugin library as a host does
// Relative paths start from the script's folder. Each function is added
// separately, so that a caller (a fuzz target, say) can leave out those
// that touch files.
#ifndef QUORVANT_RUNNER_HOST_FUNCTIONS_H
#define QUORVANT_RUNNER_HOST_FUNCTIONS_H

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "embedded_host/environment.h"
#include "embedded_host/y4m_source.h"
#include "interfaces/avisynth.h"
#include "y4m/format.h"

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

  // Once the script has run, before any frame: a Y4M source that the
  // script uses once hands each frame over to that use, which may write
  // into it; one used several times shares its frames among the uses, so
  // that all see the picture as it came (embedded_host/y4m_source.h).
  // `uses` answers how often the script passed a clip to a function; the
  // script's value is used once more, by whoever reads it.
  void settleSources(const std::function<int(const PClip&)>& uses, const PClip& value);

  // The Y4M description of the first source opened with this size.
  std::optional<y4m::Format> sourceFormat(int width, int height) const;
  // Whether a source is a stream, whose length is known only at its end.
  bool readsStream() const { return !streams.empty(); }

 private:
  static AVSValue AVS_CDECL CreateTestPattern(AVSValue args, void* self, IScriptEnvironment*);
  static AVSValue AVS_CDECL CreateY4MSource(AVSValue args, void* self, IScriptEnvironment*);
  static AVSValue AVS_CDECL LoadPlugin(AVSValue args, void* self, IScriptEnvironment*);

  embedded::Environment& env;
  std::string folder;
  int keptFrames;
  std::vector<y4m::Format> formats;           // of the sources, in the order opened
  std::vector<embedded::Y4MSourceClip> y4ms;  // the Y4M sources
  std::map<std::string, PClip> streams;       // read once: each path opens one clip
};

// The library that LoadPlugin and --plugin load for `path`: a name without a
// slash is taken from `folder` ("" for the current folder) when it is there,
// else left for the system to find; other relative paths start from `folder`.
std::string pluginPath(const std::string& folder, const std::string& path);

}  // namespace quorvant::runner

#endif  // QUORVANT_RUNNER_HOST_FUNCTIONS_H
