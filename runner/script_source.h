// The script a run evaluates: -e TEXT, standard input ("-") or a file,
// whose folder is where the script's relative paths start.
#ifndef QUORVANT_RUNNER_SCRIPT_SOURCE_H
#define QUORVANT_RUNNER_SCRIPT_SOURCE_H

#include <string>

#include "runner/options.h"

namespace quorvant::runner {

struct ScriptSource {
  std::string name;  // for messages: the file, "command line" or "standard input"
  std::string text;
  std::string folder;  // of the file; "" for the current folder
};

// Reads the script the options name. A Y4M video given as the script is
// refused from its first bytes. Throws std::runtime_error with a one-line
// reason.
ScriptSource readScript(const Options& options);

}  // namespace quorvant::runner

#endif  // QUORVANT_RUNNER_SCRIPT_SOURCE_H
