// What a script's calls made of its clips: each clip a call made, with its
// first clip argument, the depth of its chain of filters and how often one
// of its frames asks each source below it for a frame. Calls go through the
// graph, which tells the sources below a call's clip arguments how often
// one frame of the clip the call makes may ask them for one, before the
// function runs: each source chooses from that how it shares its frames
// (embedded_host/source_clip.h). A script's evaluation holds one graph;
// the graph holds the clips it notes, so that no other clip takes the
// address of one of them while it lasts.
#ifndef QUORVANT_EMBEDDED_HOST_FILTER_GRAPH_H
#define QUORVANT_EMBEDDED_HOST_FILTER_GRAPH_H

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "embedded_host/environment.h"
#include "embedded_host/source_clip.h"
#include "interfaces/avisynth.h"

namespace quorvant::embedded {

class FilterGraph {
 public:
  explicit FilterGraph(Environment& env) : env(env) {}

  // Environment::call, the sources below the clip arguments told first;
  // a clip it answers is noted.
  AVSValue call(const std::string& name, const std::vector<AVSValue>& args);

  // The depth of the chain of filters that a call on `args` makes (a clip
  // that no call made counts as one).
  int depthOf(const std::vector<AVSValue>& args) const;

  // The clip whose frame count `clip` has: from a clip that a call made
  // with the frame count of its first clip argument (as every function here
  // keeps its first clip's length), back to that argument, and so on to a
  // clip that no such call made (a source).
  PClip lengthSource(const PClip& clip) const;

 private:
  // How often one frame of a clip asks each source below it for one.
  using Requests = std::map<HostSource*, int>;
  Requests requestsOf(const PClip& clip) const;

  struct Made {
    PClip clip;
    int depth;
    PClip firstClip;
    Requests requests;
  };

  Environment& env;
  std::unordered_map<const void*, Made> made;
};

}  // namespace quorvant::embedded

#endif  // QUORVANT_EMBEDDED_HOST_FILTER_GRAPH_H
