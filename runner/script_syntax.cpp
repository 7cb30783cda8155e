/*
 * Turns script text into statements made of expression trees. A Lexer hands out tokens with their
 * line and column, skipping blanks and `#` comments but keeping newlines as tokens that end
 * statements. A Parser keeps two tokens of lookahead, which tells an assignment `name =` from an
 * expression and a negative literal from a negation. Expressions are parsed by recursive descent:
 * an optional sign, then a primary followed by any `.Name(...)` methods, with the nesting depth
 * checked at each level. Every fault is thrown as a LocatedError at the offending token or
 * character.
 */
#include "runner/script_syntax.h"

#include <cstdint>
#include <cstdio>
#include <utility>

namespace quorvant::script {
namespace {

struct Token {
  enum class Kind { name, integer, string, open, close, comma, dot, equals, minus, newline, end };
  Kind kind = Kind::end;
  Location where;
  std::string text;     // name or string contents; the source text of others
  uint32_t number = 0;  // integer magnitude (decimal at most 2^31)
  // A hexadecimal literal keeps its 32 bits as they stand and is never folded with a sign.
  bool hexadecimal = false;
};

// Only ASCII letters, digits and '_' count, so any byte above 0x7F ends in an "unexpected" error.
bool isNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isNamePart(char c) { return isNameStart(c) || isDigit(c); }
int hexValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string describe(char c) {
  // Printable ASCII other than space is quoted; the unsigned cast keeps a high byte from
  // sign-extending, so it prints as exactly two hex digits.
  if (c >= 0x21 && c < 0x7F) return std::string("'") + c + "'";
  char code[16];
  std::snprintf(code, sizeof code, "byte 0x%02X", unsigned(uint8_t(c)));
  return code;
}

class Lexer {
 public:
  explicit Lexer(std::string_view text) : text(text) {}

  Token next() {
    skipBlanksAndComment();
    Token token;
    // The location is taken after blanks and comments, so it points at the token's first
    // character; columns count bytes from 1.
    token.where = Location{line, column()};
    // At the end of the text a default end token is returned, and again on every later call.
    if (at >= text.size()) return token;
    const char c = text[at];
    if (c == '\n') {
      ++at;
      // The line count moves past the newline only after the newline token has taken its location,
      // which is therefore the end of its own line.
      ++line;
      lineStart = at;
      token.kind = Token::Kind::newline;
      return token;
    }
    if (isNameStart(c)) {
      const size_t start = at;
      while (at < text.size() && isNamePart(text[at])) ++at;
      token.kind = Token::Kind::name;
      token.text = std::string(text.substr(start, at - start));
      return token;
    }
    if (isDigit(c)) return decimal(token);
    if (c == '$') return hexadecimal(token);
    if (c == '"') return string(token);
    // Any other single character becomes a token whose text is that character, or an error naming
    // it.
    ++at;
    token.text = std::string(1, c);
    switch (c) {
      case '(':
        token.kind = Token::Kind::open;
        return token;
      case ')':
        token.kind = Token::Kind::close;
        return token;
      case ',':
        token.kind = Token::Kind::comma;
        return token;
      case '.':
        token.kind = Token::Kind::dot;
        return token;
      case '=':
        token.kind = Token::Kind::equals;
        return token;
      case '-':
        token.kind = Token::Kind::minus;
        return token;
      default:
        throw LocatedError("unexpected " + describe(c), token.where);
    }
  }

 private:
  int column() const { return int(at - lineStart) + 1; }

  void skipBlanksAndComment() {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r')) ++at;
    // A comment runs up to the newline but leaves it, so the newline still ends the statement.
    if (at < text.size() && text[at] == '#') {
      while (at < text.size() && text[at] != '\n') ++at;
    }
  }

  Token decimal(Token& token) {
    const size_t start = at;
    uint64_t value = 0;
    while (at < text.size() && isDigit(text[at])) {
      value = value * 10 + uint64_t(text[at] - '0');
      // The check after each digit keeps value at most 10 * 2^31 + 9, well within 64 bits;
      // 2147483648 passes here for the sake of a negative literal, while 2147483649 fails.
      if (value > (uint64_t(1) << 31)) throw LocatedError("integer out of range", token.where);
      ++at;
    }
    // Digits followed by a letter or '_', as in 12px, are an error at that character rather than
    // two tokens.
    if (at < text.size() && isNamePart(text[at])) {
      throw LocatedError("unexpected " + describe(text[at]) + " in a number",
                         Location{line, column()});
    }
    token.kind = Token::Kind::integer;
    token.number = uint32_t(value);
    token.text = std::string(text.substr(start, at - start));
    return token;
  }

  // $ and one to eight hexadecimal digits: the 32 bits of an integer.
  Token hexadecimal(Token& token) {
    const size_t start = at++;
    uint32_t value = 0;
    int digits = 0;
    for (; at < text.size() && hexValue(text[at]) >= 0; ++at, ++digits) {
      // A ninth digit fails, so $FFFFFFFF is the largest literal and is read as the bits of -1.
      if (digits == 8) throw LocatedError("integer out of range", token.where);
      value = value << 4 | uint32_t(hexValue(text[at]));
    }
    if (digits == 0) throw LocatedError("expected hexadecimal digits after '$'", token.where);
    if (at < text.size() && isNamePart(text[at])) {
      throw LocatedError("unexpected " + describe(text[at]) + " in a number",
                         Location{line, column()});
    }
    token.kind = Token::Kind::integer;
    token.number = value;
    token.hexadecimal = true;
    token.text = std::string(text.substr(start, at - start));
    return token;
  }

  Token string(Token& token) {
    const size_t start = ++at;
    while (at < text.size() && text[at] != '"' && text[at] != '\n') ++at;
    // Strings have no escapes and may not span lines; a newline or the end of the text before the
    // closing quote fails at the opening quote.
    if (at >= text.size() || text[at] != '"') {
      throw LocatedError("unterminated string", token.where);
    }
    token.kind = Token::Kind::string;
    token.text = std::string(text.substr(start, at - start));
    ++at;
    return token;
  }

  std::string_view text;
  size_t at = 0;
  size_t lineStart = 0;
  int line = 1;
};

std::string describe(const Token& token) {
  switch (token.kind) {
    case Token::Kind::name:
      return "name \"" + token.text + "\"";
    case Token::Kind::integer:
      return "number " + token.text;
    case Token::Kind::string:
      return "string \"" + token.text + "\"";
    case Token::Kind::newline:
      return "end of line";
    case Token::Kind::end:
      return "end of script";
    default:
      return "'" + token.text + "'";
  }
}

class Parser {
 public:
  // Reading two tokens up front fills the lookahead, so a lexing error can already throw from the
  // constructor.
  explicit Parser(std::string_view text) : lexer(text) {
    current = lexer.next();
    following = lexer.next();
  }

  Script script() {
    Script result;
    while (current.kind != Token::Kind::end) {
      if (current.kind == Token::Kind::newline) {
        advance();
        continue;
      }
      result.statements.push_back(statement());
      // Only a newline or the end may follow a statement, so `a b` on one line fails at b.
      if (current.kind != Token::Kind::newline && current.kind != Token::Kind::end) {
        throw LocatedError("expected end of line, found " + describe(current), current.where);
      }
    }
    return result;
  }

 private:
  Token advance() {
    Token taken = std::move(current);
    current = std::move(following);
    following = lexer.next();  // at the end, the end again
    return taken;
  }

  Token expect(Token::Kind kind, const char* what) {
    if (current.kind != kind) {
      throw LocatedError(std::string("expected ") + what + ", found " + describe(current),
                         current.where);
    }
    return advance();
  }

  Statement statement() {
    Statement result;
    result.where = current.where;
    // With two tokens of lookahead, only `name =` starts an assignment; `f(x) = 1` parses f(x) and
    // then fails at '='.
    if (current.kind == Token::Kind::name && following.kind == Token::Kind::equals) {
      result.target = advance().text;
      advance();
    }
    result.value = expression(0);
    return result;
  }

  void checkNesting(int depth, Location where) {
    if (depth > kMaxNesting) {
      throw LocatedError(
          "expression nested too deeply (more than " + std::to_string(kMaxNesting) + " levels)",
          where);
    }
  }

  Expression expression(int depth) {
    checkNesting(depth, current.where);
    if (current.kind != Token::Kind::minus) return postfix(depth);
    // A decimal literal followed by '.' is not folded, so -5.F means -(5.F); a hexadecimal literal
    // is always negated as a value.
    const Token sign = advance();
    // A sign before a decimal literal makes a negative literal, so that the
    // most negative integer can be written.
    if (current.kind == Token::Kind::integer && !current.hexadecimal &&
        following.kind != Token::Kind::dot) {
      Expression literal;
      literal.kind = Expression::Kind::integer;
      literal.where = sign.where;
      // For -2147483648 the magnitude is 2^31, and unsigned 0 - 2^31 converts to the most negative
      // int.
      literal.value = int(uint32_t(0) - advance().number);
      return literal;
    }
    Expression negated;
    negated.kind = Expression::Kind::negate;
    negated.where = sign.where;
    // The operand is a whole expression, so `- -x` nests, one level deeper per sign.
    negated.arguments.push_back(expression(depth + 1));
    return negated;
  }

  Expression postfix(int depth) {
    Expression result = primary(depth);
    while (current.kind == Token::Kind::dot) {
      advance();
      // Each method in a chain counts as one nesting level, so a long chain a.F.F.F is bounded
      // just like nested parentheses.
      checkNesting(++depth, current.where);
      const Token name = expect(Token::Kind::name, "a function name after '.'");
      Expression method;
      method.kind = Expression::Kind::method;
      method.where = name.where;
      method.text = name.text;
      method.arguments.push_back(std::move(result));
      // Parentheses are optional, so x.F gives F(x).
      if (current.kind == Token::Kind::open) arguments(method.arguments, depth);
      result = std::move(method);
    }
    return result;
  }

  Expression primary(int depth) {
    Expression result;
    result.where = current.where;
    switch (current.kind) {
      case Token::Kind::integer: {
        const Token literal = advance();
        // A positive decimal 2147483648 is refused here, while a hexadecimal literal above
        // INT32_MAX becomes negative through its bits.
        if (!literal.hexadecimal && literal.number > uint32_t(INT32_MAX)) {
          throw LocatedError("integer out of range", literal.where);
        }
        result.kind = Expression::Kind::integer;
        result.value = int(literal.number);
        return result;
      }
      case Token::Kind::string:
        result.kind = Expression::Kind::string;
        result.text = advance().text;
        return result;
      case Token::Kind::name:
        result.text = advance().text;
        result.kind = Expression::Kind::name;
        // A name directly followed by '(' is a call; any other name is left to be resolved when
        // evaluated.
        if (current.kind == Token::Kind::open) {
          result.kind = Expression::Kind::call;
          arguments(result.arguments, depth);
        }
        return result;
      case Token::Kind::open: {
        advance();
        Expression inner = expression(depth + 1);
        expect(Token::Kind::close, "')'");
        // Parentheses add no node, only a level of depth.
        return inner;
      }
      default:
        throw LocatedError("expected an expression, found " + describe(current), current.where);
    }
  }

  // ( [ expression { , expression } ] ), appended to `into`.
  void arguments(std::vector<Expression>& into, int depth) {
    expect(Token::Kind::open, "'('");
    // Empty parentheses give no arguments; a trailing comma, as in f(a,), fails with "expected an
    // expression".
    if (current.kind == Token::Kind::close) {
      advance();
      return;
    }
    for (;;) {
      into.push_back(expression(depth + 1));
      if (current.kind == Token::Kind::close) break;
      expect(Token::Kind::comma, "',' or ')'");
    }
    advance();
  }

  Lexer lexer;
  Token current;
  Token following;
};

}  // namespace

Script parseScript(std::string_view text) {
  // A UTF-8 byte-order mark, as some editors save, is not part of the script.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    text.remove_prefix(kByteOrderMark.size());
  }
  return Parser(text).script();
}

}  // namespace quorvant::script
