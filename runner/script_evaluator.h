// Evaluates parsed scripts on an embedded host environment, as the host
// does: variables and `last` live in the environment (names without regard
// to case); a bare expression whose value is a clip becomes `last`; a name
// that is not a variable calls the function of that name without arguments;
// `x.F(a)` and `x.F` call F(x, a) and F(x); arguments are checked against the
// function's parameter string before its creator is called, and when those
// given do not match but `last` followed by them does, `last` is passed
// first (not for method calls, whose first argument is already given).
//
// For callers without a command line (tests, fuzz targets):
//
//   quorvant::embedded::Environment env;            // functions registered as wanted,
//   quorvant::runner::ScriptHost functions(env, "");  // see runner/host_functions.h
//   functions.addTestPattern();
//   AVSValue last = quorvant::script::runScript(text, env);
//
// Every fault, in the syntax or raised while a function runs (the plugin's
// own messages unchanged), comes out as a LocatedError at the call that
// raised it. Values returned hold clips whose code may live in a plugin:
// drop them before the environment.
//
// Each call tells the counted sources below its clip arguments (Y4M
// sources) how often one frame of the clip it makes may ask them for a
// frame, before the function runs: a source asked once hands its frames
// over (embedded_host/source_clip.h).
//
// A clip's frame is computed by calls nested as deep as its chain of
// filters, on the stack of the thread that asks: a call that would make a
// chain deeper than kMaxChainDepth is refused, so that no frame is ever
// asked of a chain too deep for the stack (see runner/frame_pipeline.h).
#ifndef QUORVANT_RUNNER_SCRIPT_EVALUATOR_H
#define QUORVANT_RUNNER_SCRIPT_EVALUATOR_H

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "embedded_host/environment.h"
#include "embedded_host/source_clip.h"
#include "interfaces/avisynth.h"
#include "runner/script_syntax.h"

namespace quorvant::script {

// Most filters a clip may be made of one on another (a source counts as one).
constexpr int kMaxChainDepth = 10000;

class Evaluator {
 public:
  explicit Evaluator(embedded::Environment& env) : env(env) {}

  // Runs the statements in order and answers `last` (undefined when no
  // statement has produced a clip).
  AVSValue run(const Script& script);

  // The clip whose frame count `clip` has: from a clip that a call made
  // with the frame count of its first clip argument (as every function here
  // keeps its first clip's length), back to that argument, and so on to a
  // clip that no such call made (a source).
  PClip lengthSource(const PClip& clip) const;

 private:
  AVSValue evaluate(const Expression& expression);
  AVSValue call(const std::string& name, std::vector<AVSValue> arguments, bool mayPassLast,
                Location where);
  bool lookUp(const std::string& name, AVSValue& value);
  // The depth of the chain a call makes of its clip arguments.
  int chainDepth(const std::vector<AVSValue>& arguments) const;
  // How often one frame of a clip asks each counted source below it for one.
  using Requests = std::map<embedded::CountedSource*, int>;
  Requests requestsOf(const PClip& clip) const;

  embedded::Environment& env;
  // Each clip the script has made, held so that its address is not reused,
  // with the depth of its chain and the call's first clip argument.
  struct Made {
    PClip clip;
    int depth;
    PClip firstClip;
    Requests requests;
  };
  std::unordered_map<const void*, Made> made;
};

// Parses and runs `text`.
AVSValue runScript(std::string_view text, embedded::Environment& env);

// "clip, int, int" for "cii"; the type of a value as the same words.
std::string describeParameters(const std::string& params);
std::string describeArguments(const std::vector<AVSValue>& arguments);

}  // namespace quorvant::script

#endif  // QUORVANT_RUNNER_SCRIPT_EVALUATOR_H
