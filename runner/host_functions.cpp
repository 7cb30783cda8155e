/*
 * Adds four script functions to the embedded environment, each a static creator that gets this
 * ScriptHost back from the user-data pointer it was added with. Paths a script writes are resolved
 * against the script's folder, and plugin names without a slash prefer a file in that folder.
 * Y4MSource keeps the stream clips it opens by resolved path, so a second call for the same path,
 * standard input included, answers the clip already opened. MergeChroma needs no host state and is
 * added with no user data.
 */
#include "runner/host_functions.h"

#include <unistd.h>

#include <utility>

#include "embedded_host/stream_clip.h"
#include "embedded_host/test_pattern.h"
#include "runner/merge_chroma.h"

namespace quorvant::runner {
namespace {

std::string joinPath(const std::string& folder, const std::string& path) {
  // An empty folder, an empty path or an absolute path keeps the path as written; folder "s" with
  // "a.y4m" gives "s/a.y4m", while "/x.y4m" stays "/x.y4m".
  if (folder.empty() || path.empty() || path[0] == '/') return path;
  return folder + "/" + path;
}

// Recovers the ScriptHost that the add functions passed to AddFunction as `this`.
ScriptHost& hostOf(void* self) { return *static_cast<ScriptHost*>(self); }

}  // namespace

std::string pluginPath(const std::string& folder, const std::string& path) {
  // A relative path such as "lib/p.so" is joined to the folder like any other script path.
  if (path.find('/') != std::string::npos) return joinPath(folder, path);
  // dlopen would search only the system's library path for a bare name.
  const std::string beside = (folder.empty() ? "." : folder) + "/" + path;
  // With folder "" and path "p.so", "./p.so" is used when it exists, else the bare "p.so" is left
  // to the loader's search.
  return ::access(beside.c_str(), F_OK) == 0 ? beside : path;
}

ScriptHost::ScriptHost(embedded::Environment& environment, std::string scriptFolder, int kept)
    : env(environment), folder(std::move(scriptFolder)), keptFrames(kept) {}

std::string ScriptHost::resolve(const std::string& path) const {
  // "-" stands for standard input and is never joined to the folder.
  return path == "-" ? path : joinPath(folder, path);
}

AVSValue ScriptHost::CreateTestPattern(AVSValue args, void* self, IScriptEnvironment*) {
  ScriptHost& host = hostOf(self);
  // args[3] is the optional parameter named bits; when omitted the pattern is 8-bit.
  const int bits = args[3].Defined() ? args[3].AsInt() : 8;
  return AVSValue(
      embedded::testPatternClip(host.env, args[0].AsInt(), args[1].AsInt(), args[2].AsInt(), bits));
}

AVSValue ScriptHost::CreateY4MSource(AVSValue args, void* self, IScriptEnvironment*) {
  ScriptHost& host = hostOf(self);
  const std::string path = host.resolve(args[0].AsString());
  // The lookup uses the resolved path, so "a.y4m" and "./a.y4m" written in the same folder are
  // different keys.
  const auto stream = host.streams.find(path);
  if (stream != host.streams.end()) return AVSValue(stream->second);
  const PClip source = embedded::openY4MSource(host.env, path, host.keptFrames);
  // Only StreamClip results are kept; any other clip that openY4MSource answers is opened anew on
  // each call.
  if (dynamic_cast<embedded::StreamClip*>(source.operator->())) host.streams.emplace(path, source);
  return AVSValue(source);
}

// Answers the plugin's description string.
AVSValue ScriptHost::LoadPlugin(AVSValue args, void* self, IScriptEnvironment*) {
  ScriptHost& host = hostOf(self);
  const std::string description = host.env.loadPlugin(pluginPath(host.folder, args[0].AsString()),
                                                      embedded::PluginEntry::cInterfaceFirst);
  // SaveString keeps a copy owned by the environment, so the returned value outlives the local
  // string.
  return AVSValue(host.env.SaveString(description.c_str(), int(description.size())));
}

void ScriptHost::addTestPattern() {
  // "iii[bits]i" is three required ints then an optional int named bits, which arrives as args[3].
  env.AddFunction("TestPattern", "iii[bits]i", CreateTestPattern, this);
}

void ScriptHost::addY4MSource() { env.AddFunction("Y4MSource", "s", CreateY4MSource, this); }

void ScriptHost::addMergeChroma() {
  env.AddFunction("MergeChroma", "cc", CreateMergeChroma, nullptr);
}

void ScriptHost::addLoadPlugin() { env.AddFunction("LoadPlugin", "s", LoadPlugin, this); }

void ScriptHost::addAll() {
  addTestPattern();
  addY4MSource();
  addMergeChroma();
  addLoadPlugin();
}

}  // namespace quorvant::runner
