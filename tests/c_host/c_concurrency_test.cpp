// Frame requests from several threads at once, as the host makes them under
// Prefetch for a multi-instance filter: the creator runs once per thread with
// the same arguments, and each thread asks its own instance (or its own
// chain of instances) for frames while every thread shares the sources. The
// bytes equal those of serial requests, with sources that hand out frames
// of their own and with sources whose frames all threads share.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/c_host/c_entry_support.h"
#include "tests/requests_from_threads.h"

namespace quorvant::test::c_host {
namespace {

constexpr int kWidth = 720;
constexpr int kHeight = 48;
constexpr int kFrames = 6;
constexpr int kThreads = 4;
constexpr int kRounds = 3;

using Build = std::function<ClipValue(Host&, const std::vector<ClipValue>&)>;

struct Graph {
  std::string name;
  int sources;
  Build build;
};

// Every function alone, and every chain of calls among the suite's
// expressions.
std::vector<Graph> graphs() {
  std::vector<Graph> list;
  for (const FunctionFacts& function : kFunctions) {
    list.push_back({function.name, function.clipCount,
                    [&function](Host& host, const std::vector<ClipValue>& clips) {
                      CallResult result = call(host, function.name, argumentsFor(function, clips));
                      EXPECT_TRUE(result.clip) << result.error;
                      return std::move(result.clip);
                    }});
  }
  for (int e = 0; e < kExpressionCount; ++e) {
    const Expression& expression = kExpressions[e];
    if (expression.callCount < 2) continue;
    list.push_back({expression.text, expression.sourceCount,
                    [&expression](Host& host, const std::vector<ClipValue>& sources) {
                      return buildExpression(host, expression, sources);
                    }});
  }
  return list;
}

TEST_F(CEntryTest, InstancesInSeveralThreadsGiveTheSerialBytes) {
  for (const Graph& graph : graphs()) {
    for (FrameSharing policy : {FrameSharing::writable, FrameSharing::shared}) {
      SCOPED_TRACE(::testing::Message()
                   << graph.name << (policy == FrameSharing::writable ? " writable" : " shared"));
      const std::vector<ClipValue> sources =
          sourceClips(host, videoInfo(kWidth, kHeight, kFrames), graph.sources, policy);
      std::vector<ClipValue> instances;
      for (int t = 0; t < kThreads; ++t) instances.push_back(graph.build(host, sources));
      ASSERT_TRUE(instances[0]);

      std::vector<FrameBytes> serial;
      for (int n = 0; n < kFrames; ++n) {
        const CapturedFrame frame = captureFrame(host, instances[0], n);
        ASSERT_TRUE(frame.ok) << frame.error;
        serial.push_back(frame.bytes);
      }

      const int mismatches = mismatchesFromThreads(kThreads, kFrames, kRounds, [&](int t, int n) {
        const CapturedFrame frame = captureFrame(host, instances[size_t(t)], n);
        return frame.ok && frame.bytes.y.bytes == serial[size_t(n)].y.bytes;
      });
      EXPECT_EQ(mismatches, 0);
      host.dropKeptFrames();
      EXPECT_EQ(host.counts().frames, 0);
    }
  }
}

}  // namespace
}  // namespace quorvant::test::c_host
