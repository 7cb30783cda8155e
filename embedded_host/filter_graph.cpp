/*
 * Runs script calls through Environment::call and notes each clip a call answers, keyed by its
 * address: its chain depth, first clip argument and how often it asks each source. call adds up
 * its clip arguments' requests, tells each source before the function runs, then records the
 * result; depthOf, lengthSource and requestsOf read those records.
 */
#include "embedded_host/filter_graph.h"

#include <algorithm>

namespace quorvant::embedded {

AVSValue FilterGraph::call(const std::string& name, const std::vector<AVSValue>& args) {
  Requests requests;
  for (const AVSValue& argument : args) {
    if (!argument.IsClip()) continue;
    // Counts add up: passing clip A twice, where A asks source S once, tells S two requests per
    // frame.
    for (const auto& [source, count] : requestsOf(argument.AsClip())) requests[source] += count;
  }
  for (const auto& [source, count] : requests) source->noteRequestsPerFrame(count);
  const int depth = depthOf(args);
  AVSValue result = env.call(name, args);
  if (result.IsClip()) {
    const PClip clip = result.AsClip();
    const auto firstClip = std::find_if(args.begin(), args.end(),
                                        [](const AVSValue& argument) { return argument.IsClip(); });
    // A result already noted at that address, such as an argument handed back, replaces its entry.
    made[static_cast<void*>(clip)] =
        Made{clip, depth, firstClip == args.end() ? PClip() : firstClip->AsClip(), requests};
  }
  return result;
}

int FilterGraph::depthOf(const std::vector<AVSValue>& args) const {
  int deepest = 0;
  for (const AVSValue& argument : args) {
    if (!argument.IsClip()) continue;
    const auto it = made.find(static_cast<void*>(argument.AsClip()));
    // Example: a plain source (1) and a clip noted at depth 2 give deepest 2, so the answer is 3.
    deepest = std::max(deepest, it == made.end() ? 1 : it->second.depth);
  }
  return deepest + 1;
}

PClip FilterGraph::lengthSource(const PClip& clip) const {
  PClip source = clip;
  // A function may answer a clip it was given: never more steps than clips.
  for (size_t steps = 0; steps < made.size(); ++steps) {
    const auto it = made.find(static_cast<void*>(source));
    // Steps back only while the first clip argument keeps the same frame count.
    if (it == made.end() || !it->second.firstClip ||
        it->second.firstClip->GetVideoInfo().num_frames != source->GetVideoInfo().num_frames) {
      return source;
    }
    source = it->second.firstClip;
  }
  return source;
}

FilterGraph::Requests FilterGraph::requestsOf(const PClip& clip) const {
  // A source asks itself once; a clip no call made reports no requests.
  if (auto* source = dynamic_cast<HostSource*>(clip.operator->())) return Requests{{source, 1}};
  const auto it = made.find(static_cast<void*>(clip));
  return it == made.end() ? Requests() : it->second.requests;
}

}  // namespace quorvant::embedded
