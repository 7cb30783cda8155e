/*
 * Walks a parsed script's statements and evaluates each expression tree recursively, storing
 * results as environment variables. Clip values of bare expressions become `last`. A name resolves
 * first as a variable, then as a call without arguments. Calls and method calls evaluate their
 * arguments left to right and go through `call`. `call` matches the arguments against the
 * function's parameter string, retries with `last` prepended when allowed, limits chain depth and
 * runs the function through the filter graph.
 */
#include "runner/script_evaluator.h"

#include <cstdint>
#include <exception>
#include <utility>

#include "embedded_host/script_error.h"

namespace quorvant::script {
namespace {

// Maps one type letter of a parameter string to its word; any unknown letter becomes "?".
const char* typeName(char letter) {
  switch (letter) {
    case 'c':
      return "clip";
    case 'i':
      return "int";
    case 'f':
      return "float";
    case 's':
      return "string";
    case 'b':
      return "bool";
    case '.':
      return "any";
    default:
      return "?";
  }
}

}  // namespace

std::string describeParameters(const std::string& params) {
  std::string words;
  for (size_t i = 0; i < params.size(); ++i) {
    std::string word;
    // For "c[size]i" this gives "clip, size=int": the bracketed name is prefixed and i moves to
    // the type letter after ']'. A '[' with no ']', or with nothing after it, ends the description
    // there.
    if (params[i] == '[') {  // a named, optional parameter: [name]t
      const size_t close = params.find(']', i);
      if (close == std::string::npos || close + 1 >= params.size()) break;
      word = params.substr(i + 1, close - i - 1) + "=";
      i = close + 1;
    }
    // A '*' or '+' appends "..." directly without a comma, so "ci*" reads "clip, int...".
    if (params[i] == '*' || params[i] == '+') {
      words += "...";
      continue;
    }
    word += typeName(params[i]);
    words += (words.empty() ? "" : ", ") + word;
  }
  return words;
}

std::string describeArguments(const std::vector<AVSValue>& arguments) {
  std::string words;
  for (const AVSValue& value : arguments) {
    if (!words.empty()) words += ", ";
    // The kinds are tested in this order; a value of none of them, such as an undefined one, reads
    // "nothing".
    words += value.IsClip()     ? "clip"
             : value.IsInt()    ? "int"
             : value.IsFloat()  ? "float"
             : value.IsString() ? "string"
             : value.IsBool()   ? "bool"
                                : "nothing";
  }
  return words;
}

AVSValue Evaluator::run(const Script& script) {
  for (const Statement& statement : script.statements) {
    const AVSValue value = evaluate(statement.value);
    // An assignment stores any value; only a bare clip replaces `last`, so a bare integer is
    // computed and dropped.
    if (!statement.target.empty()) {
      env.SetVar(statement.target.c_str(), value);
    } else if (value.IsClip()) {
      env.SetVar("last", value);
    }
  }
  AVSValue last;
  // If no statement set `last`, lookUp fails and the default-constructed value is returned.
  lookUp("last", last);
  return last;
}

bool Evaluator::lookUp(const std::string& name, AVSValue& value) {
  try {
    value = env.GetVar(name.c_str());
    return true;
  } catch (const IScriptEnvironment::NotFound&) {
    return false;
  }
}

AVSValue Evaluator::evaluate(const Expression& expression) {
  switch (expression.kind) {
    case Expression::Kind::integer:
      return AVSValue(expression.value);
    case Expression::Kind::string:
      // The value is built on SaveString's result rather than on expression.text's buffer, which
      // belongs to the parsed script.
      return AVSValue(env.SaveString(expression.text.c_str(), int(expression.text.size())));
    case Expression::Kind::name: {
      AVSValue value;
      // A variable wins over a function of the same name; a name that is neither gives an error
      // naming both possibilities.
      if (lookUp(expression.text, value)) return value;
      if (!env.findFunction(expression.text)) {
        throw LocatedError("there is no variable or function named \"" + expression.text + "\"",
                           expression.where);
      }
      // A bare function name is called with no arguments and may receive `last` as its first one.
      return call(expression.text, {}, true, expression.where);
    }
    case Expression::Kind::call:
    case Expression::Kind::method: {
      std::vector<AVSValue> arguments;
      for (const Expression& argument : expression.arguments) {
        arguments.push_back(evaluate(argument));
      }
      // Only a plain call may have `last` passed first; a method call already has its receiver as
      // the first argument.
      return call(expression.text, std::move(arguments), expression.kind == Expression::Kind::call,
                  expression.where);
    }
    case Expression::Kind::negate: {
      const AVSValue value = evaluate(expression.arguments.at(0));
      if (!value.IsInt()) {
        throw LocatedError("'-' needs an integer, not a " + describeArguments({value}),
                           expression.where);
      }
      // Negating in unsigned arithmetic wraps instead of overflowing, so -(-2147483648) stays
      // -2147483648.
      return AVSValue(int(uint32_t(0) - uint32_t(value.AsInt())));
    }
  }
  throw LocatedError("unknown expression", expression.where);
}

AVSValue Evaluator::call(const std::string& name, std::vector<AVSValue> arguments, bool mayPassLast,
                         Location where) {
  const embedded::RegisteredFunction* function = env.findFunction(name);
  if (!function) throw LocatedError("there is no function named \"" + name + "\"", where);
  // As the host does: the arguments as given first; only when they do not
  // match, `last` followed by them.
  if (!embedded::Environment::argumentsMatch(function->params, arguments)) {
    std::vector<AVSValue> withLast;
    AVSValue last;
    // When `last` may not be passed or is unset, withLast stays empty and the error below is
    // thrown.
    if (mayPassLast && lookUp("last", last)) {
      withLast.push_back(last);
      withLast.insert(withLast.end(), arguments.begin(), arguments.end());
    }
    if (withLast.empty() || !embedded::Environment::argumentsMatch(function->params, withLast)) {
      // The message lists the arguments as written, without `last`.
      throw LocatedError("invalid arguments to function \"" + function->name + "\": it takes (" +
                             describeParameters(function->params) + "), given (" +
                             describeArguments(arguments) + ")",
                         where);
    }
    arguments = std::move(withLast);
  }
  // The depth the filter graph reports for the arguments is checked before the function's creator
  // runs.
  if (graph.depthOf(arguments) > kMaxChainDepth) {
    throw LocatedError("chain of filters too deep (more than " + std::to_string(kMaxChainDepth) +
                           " calls one on another)",
                       where);
  }
  try {
    return graph.call(function->name, arguments);
  } catch (const IScriptEnvironment::NotFound&) {
    throw LocatedError(function->name + ": a function that it called does not exist", where);
  } catch (const std::exception& error) {
    throw LocatedError(error.what(), where);
  }
}

AVSValue runScript(std::string_view text, embedded::Environment& env) {
  const Script script = parseScript(text);
  // The evaluator and its filter graph live only for this call; the returned value is all that
  // remains of them.
  return Evaluator(env).run(script);
}

}  // namespace quorvant::script
