/*
 * Reads a `;`-separated argument string into an ArgumentList, refusing the whole string at its
 * first syntax fault, and checks a call's passed arguments against such a list. split serves both
 * levels: items by `;`, then fields by `:`. parseArgumentString has to succeed before
 * argumentFault has a list to check against. argumentFault reports only the first fault, in
 * declaration order, with unknown keys checked last.
 */
#include "tests/vapoursynth/argument_string.h"

#include <set>
#include <sstream>

namespace quorvant::test {
namespace {

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  // getline yields no part after a trailing separator, so one is added here: "a:int:" splits into
  // "a", "int", "" and the empty modifier is then refused. An empty text gives no parts.
  if (!text.empty() && text.back() == separator) parts.push_back("");
  return parts;
}

}  // namespace

bool isArgumentName(const std::string& name) {
  if (name.empty()) return false;
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (!letter(name[0])) return false;
  for (char c : name) {
    if (!letter(c) && !digit(c) && c != '_') return false;
  }
  return true;
}

std::optional<ArgumentList> parseArgumentString(const std::string& text) {
  static const std::set<std::string> types = {"int",   "float",  "data",   "vnode",
                                              "anode", "vframe", "aframe", "func"};
  ArgumentList list;
  std::set<std::string> names;
  for (const std::string& item : split(text, ';')) {
    if (item.empty()) continue;
    // Empty items are skipped before this check, so "x:int;any;" still parses.
    if (list.acceptsAny) return std::nullopt;  // `any` must be the last item
    if (item == "any") {
      list.acceptsAny = true;
      continue;
    }
    const std::vector<std::string> fields = split(item, ':');
    if (fields.size() < 2 || fields.size() > 4) return std::nullopt;
    DeclaredArgument argument;
    argument.name = fields[0];
    argument.type = fields[1];
    // The size check leaves a bare "[]" as the type, which the type set then refuses.
    if (argument.type.size() > 2 && argument.type.compare(argument.type.size() - 2, 2, "[]") == 0) {
      argument.array = true;
      argument.type.resize(argument.type.size() - 2);
    }
    if (!isArgumentName(argument.name) || !types.count(argument.type)) return std::nullopt;
    if (!names.insert(argument.name).second) return std::nullopt;
    for (size_t i = 2; i < fields.size(); ++i) {
      // Any field other than "opt" binds to empty. The next line refuses unknown words and a
      // repeated modifier such as "opt:opt".
      bool& modifier = fields[i] == "opt" ? argument.optional : argument.empty;
      if ((fields[i] != "opt" && fields[i] != "empty") || modifier) return std::nullopt;
      modifier = true;
    }
    if (argument.empty && !argument.array) return std::nullopt;
    list.arguments.push_back(argument);
  }
  return list;
}

std::string argumentFault(const std::string& function, const ArgumentList& list,
                          const std::map<std::string, PassedArgument>& passed) {
  std::set<std::string> unknown;
  // Every passed key starts as unknown and each declared name is struck off. The leftovers matter
  // only if no declared argument faulted first.
  for (const auto& [key, value] : passed) unknown.insert(key);
  for (const DeclaredArgument& argument : list.arguments) {
    unknown.erase(argument.name);
    const auto found = passed.find(argument.name);
    if (found == passed.end()) {
      if (!argument.optional) return function + ": argument " + argument.name + " is required";
      continue;
    }
    const PassedArgument& value = found->second;
    // An empty array has no value type, so the type is compared only when count is above zero.
    if (value.count > 0 && value.type != argument.type) {
      return function + ": argument " + argument.name + " is not of the correct type";
    }
    if (!argument.array && value.count > 1) {
      return function + ": argument " + argument.name +
             " is not of array type but more than one value was supplied";
    }
    if (value.count == 0 && !argument.empty) {
      return function + ": argument " + argument.name + " does not accept empty arrays";
    }
  }
  if (!unknown.empty() && !list.acceptsAny) {
    std::string keys;
    // The set keeps keys sorted, so keys y and x give "no argument(s) named x, y".
    for (const std::string& key : unknown) keys += (keys.empty() ? "" : ", ") + key;
    return function + ": no argument(s) named " + keys;
  }
  return "";
}

}  // namespace quorvant::test
