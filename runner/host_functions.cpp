#include "runner/host_functions.h"

#include <unistd.h>

#include <utility>

#include "embedded_host/test_pattern.h"
#include "runner/merge_chroma.h"

namespace quorvant::runner {
namespace {

std::string joinPath(const std::string& folder, const std::string& path) {
  if (folder.empty() || path.empty() || path[0] == '/') return path;
  return folder + "/" + path;
}

ScriptHost& hostOf(void* self) { return *static_cast<ScriptHost*>(self); }

}  // namespace

std::string pluginPath(const std::string& folder, const std::string& path) {
  if (path.find('/') != std::string::npos) return joinPath(folder, path);
  // dlopen would search only the system's library path for a bare name.
  const std::string beside = (folder.empty() ? "." : folder) + "/" + path;
  return ::access(beside.c_str(), F_OK) == 0 ? beside : path;
}

ScriptHost::ScriptHost(embedded::Environment& environment, std::string scriptFolder, int kept)
    : env(environment), folder(std::move(scriptFolder)), keptFrames(kept) {}

std::string ScriptHost::resolve(const std::string& path) const {
  return path == "-" ? path : joinPath(folder, path);
}

std::optional<y4m::Format> ScriptHost::sourceFormat(int width, int height) const {
  for (const y4m::Format& format : formats) {
    if (format.width == width && format.height == height) return format;
  }
  return std::nullopt;
}

AVSValue ScriptHost::CreateTestPattern(AVSValue args, void* self, IScriptEnvironment*) {
  ScriptHost& host = hostOf(self);
  const int width = args[0].AsInt();
  const int height = args[1].AsInt();
  const PClip clip = embedded::testPatternClip(host.env, width, height, args[2].AsInt());
  host.formats.push_back(embedded::testPatternFormat(width, height));
  return AVSValue(clip);
}

AVSValue ScriptHost::CreateY4MSource(AVSValue args, void* self, IScriptEnvironment*) {
  ScriptHost& host = hostOf(self);
  const std::string path = host.resolve(args[0].AsString());
  const auto stream = host.streams.find(path);
  if (stream != host.streams.end()) return AVSValue(stream->second);
  const embedded::Y4MSourceClip source = embedded::openY4MSource(host.env, path, host.keptFrames);
  host.formats.push_back(source.source->format());
  host.y4ms.push_back(source);
  if (source.source->streamed()) host.streams.emplace(path, source.clip);
  return AVSValue(source.clip);
}

void ScriptHost::settleSources(const std::function<int(const PClip&)>& uses, const PClip& value) {
  for (const embedded::Y4MSourceClip& source : y4ms) {
    const int users = uses(source.clip) + (static_cast<void*>(value) == source.source ? 1 : 0);
    source.source->setPolicy(users > 1 ? embedded::FrameSharing::shared
                                       : embedded::FrameSharing::writable);
  }
}

// Answers the plugin's description string.
AVSValue ScriptHost::LoadPlugin(AVSValue args, void* self, IScriptEnvironment*) {
  ScriptHost& host = hostOf(self);
  const std::string description = host.env.loadPlugin(pluginPath(host.folder, args[0].AsString()));
  return AVSValue(host.env.SaveString(description.c_str(), int(description.size())));
}

void ScriptHost::addTestPattern() {
  env.AddFunction("TestPattern", "iii", CreateTestPattern, this);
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
