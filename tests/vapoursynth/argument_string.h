// Argument strings as a VapourSynth host (API 4) reads them at registration,
// and the checks it makes on a call's arguments before the creator runs.
#ifndef QUORVANT_TESTS_VAPOURSYNTH_ARGUMENT_STRING_H
#define QUORVANT_TESTS_VAPOURSYNTH_ARGUMENT_STRING_H

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quorvant::test {

struct DeclaredArgument {
  std::string name;
  std::string type;  // int, float, data, vnode, anode, vframe, aframe, func
  bool array = false;
  bool optional = false;
  bool empty = false;  // an array that may hold no value
};

struct ArgumentList {
  std::vector<DeclaredArgument> arguments;
  bool acceptsAny = false;  // a lone `any` last: undeclared keys allowed
};

// An ASCII letter, then letters, digits or '_': function and argument names.
bool isArgumentName(const std::string& name);

// `name:type[:modifier[:modifier]]` items separated by `;` (empty items
// skipped); nothing when the string breaks the syntax.
std::optional<ArgumentList> parseArgumentString(const std::string& text);

// What a call passes: per key, the value type and the number of values.
struct PassedArgument {
  std::string type;  // as in DeclaredArgument
  int count = 0;
};

// The host's message for the first argument fault of a call to `function`,
// or empty when the arguments fit the list.
std::string argumentFault(const std::string& function, const ArgumentList& list,
                          const std::map<std::string, PassedArgument>& passed);

}  // namespace quorvant::test

#endif  // QUORVANT_TESTS_VAPOURSYNTH_ARGUMENT_STRING_H
