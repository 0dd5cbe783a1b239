// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "DesignParser_p.h"

#include <cstdint>
#include <string>

#include "platform/Exceptions.h"
#include "platform/Text.h"

namespace platform {

// Turns a design text into a tree in one forward pass, the indentation deciding which component a
// line belongs to. ParseDesign hands the text to a Parser, whose Parse takes one statement at a
// time and keeps the open components on a stack instead of recursing. The helpers share the read
// position and the line counter: whichever consumes a '\n' must also advance the counter, because
// error messages take their line from it. Errors leave as exceptions, so a partial tree is not
// returned.
void ThrowDesignError(int line, std::string_view detail) {
  // The precision bounds the output, since a string_view need not end in a NUL.
  throw EReadError(
      Format("Design line %d: %.*s", line, static_cast<int>(detail.size()), detail.data()));
}

namespace {

// Plain ranges keep the locale out of it and refuse bytes from 0x80 up, which are negative where
// char is signed.
bool IsIdentifierStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsIdentifierChar(char c) {
  return IsIdentifierStart(c) || (c >= '0' && c <= '9');
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// "\r\n" becomes "\n" and a leading byte-order mark goes, so that the parser sees one kind of
// line break; a lone "\r" stays and is refused as a control character.
std::string Normalize(std::string_view text) {
  // substr shortens its count to what is there, so a text under three bytes does not throw.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(Normalize(text)) {}

  DesignNode Parse() {
    std::size_t indent = 0;
    if (!NextStatement(indent)) Fail("the design is empty");
    if (indent != 0) Fail("the design must begin with its root component, not indented");
    DesignNode root;
    // The null setting makes ParseStatement accept a component only.
    if (!ParseStatement(root, nullptr))
      Fail("the design must begin with its root component (Name: Class)");

    // Each frame is an open component. Only the innermost open component gains children, and
    // a sibling's frame is closed before the sibling is added, so the node pointers in the
    // frames stay valid while the child vectors grow.
    std::vector<Frame> frames{{&root, 0}};
    while (NextStatement(indent)) {
      // Kept because ParseStatement moves line_ past the statement before the checks below can
      // fail.
      const int line = line_;
      while (!frames.empty() && indent <= frames.back().indent) frames.pop_back();
      if (frames.empty()) Fail("a design has one root component; this line is outside it");
      Frame& frame = frames.back();
      // The first line of a body fixes its indentation. With the root at 0, its body at 2 and a
      // child's settings at 4, a line at 2 closes the child and continues the root, a line at 3
      // stays in the child and is refused, and a line at 0 closes even the root and is refused
      // above.
      if (frame.bodyIndent == kUnset) {
        frame.bodyIndent = indent;
      } else if (indent != frame.bodyIndent) {
        Fail("the indentation does not match the lines above");
      }
      DesignNode child;
      DesignSetting setting;
      if (ParseStatement(child, &setting)) {
        // The stack size equals the new component's depth below the root: 1 for a direct child, so
        // depth 32 passes and 33 fails. This also bounds the recursion in the reader.
        if (frames.size() > static_cast<std::size_t>(kMaxDesignDepth))
          ThrowDesignError(line, "components are nested too deeply");
        frame.sawChild = true;
        frame.node->children.push_back(std::move(child));
        // May move the frames, so `frame` must not be used after this.
        frames.push_back({&frame.node->children.back(), indent});
      } else {
        // Settings and children are stored in separate lists, so their order relative to each
        // other would otherwise be lost.
        if (frame.sawChild)
          ThrowDesignError(line, "a setting must come before the nested components");
        frame.node->settings.push_back(std::move(setting));
      }
    }
    return root;
  }

 private:
  // The largest size_t, which no count of spaces in a text can reach.
  static constexpr std::size_t kUnset = static_cast<std::size_t>(-1);
  struct Frame {
    DesignNode* node;
    std::size_t indent;
    std::size_t bodyIndent = kUnset;
    bool sawChild = false;
  };

  bool AtEnd() const { return pos_ >= text_.size(); }
  // Call only when AtEnd is false; At makes that check itself.
  char Peek() const { return text_[pos_]; }
  bool At(char c) const { return !AtEnd() && text_[pos_] == c; }

  [[noreturn]] void Fail(std::string_view detail) const { ThrowDesignError(line_, detail); }

  std::string Describe() const {
    if (AtEnd() || Peek() == '\n') return "the end of the line";
    const unsigned char c = static_cast<unsigned char>(Peek());
    // Other bytes are shown in hex, since a single byte of a UTF-8 sequence is not printable
    // alone.
    if (c >= 0x20 && c < 0x7F) return Format("'%c'", c);
    return Format("byte 0x%02X", c);
  }
  [[noreturn]] void Expected(const char* what) const {
    Fail(Format("%s expected, but %s found", what, Describe().c_str()));
  }

  // Skips blank lines and comment lines; at a statement, stores its indentation and returns
  // true with the position at its first character.
  bool NextStatement(std::size_t& indent) {
    while (!AtEnd()) {
      indent = 0;
      while (At(' ')) {
        ++pos_;
        ++indent;
      }
      // Tested before the blank-line case, so a line of spaces and a tab is refused too.
      if (At('\t')) Fail("a tab in the indentation (indent with spaces)");
      if (AtEnd()) return false;
      if (At('\n')) {
        ++pos_;
        ++line_;
        continue;
      }
      if (At('#')) {
        // Stops before the '\n', which the next turn consumes and counts.
        SkipComment();
        continue;
      }
      return true;
    }
    return false;
  }

  void SkipComment() {
    while (!AtEnd() && !At('\n')) ++pos_;
  }
  void SkipSpaces() {
    while (At(' ') || At('\t')) ++pos_;
  }

  // Spaces, an optional comment, then the end of the line or of the text.
  void EndStatement(const char* after) {
    SkipSpaces();
    if (At('#')) SkipComment();
    // The last statement needs no line break.
    if (AtEnd()) return;
    if (!At('\n')) Fail(Format("unexpected %s after %s", Describe().c_str(), after));
    ++pos_;
    ++line_;
  }

  // A component ("Name: Class", into `node`, returns true) or a setting ("Path = value",
  // into `setting`, returns false; refused when `setting` is null).
  bool ParseStatement(DesignNode& node, DesignSetting* setting) {
    // Taken first because a list value may run over several lines; the setting keeps the line it
    // starts on.
    const int line = line_;
    const std::size_t start = pos_;
    std::string name = ParseIdentifier("a component name or a setting");
    SkipSpaces();
    if (At(':')) {
      ++pos_;
      SkipSpaces();
      node.name = std::move(name);
      node.className = ParseIdentifier("a class name");
      node.line = line;
      EndStatement("the class name");
      return true;
    }
    if (!setting) return false;
    // The name was read only to look for ':'. A setting is read again from its start, so that
    // ParsePath sees the whole of a path such as Font.Name.
    pos_ = start;
    setting->name = ParsePath();
    setting->line = line;
    SkipSpaces();
    if (!At('=')) Expected(Format("'=' or ':' after %s", setting->name.c_str()).c_str());
    ++pos_;
    SkipSpaces();
    setting->value = ParseValue();
    EndStatement("the value");
    return false;
  }

  std::string ParseIdentifier(const char* what) {
    if (AtEnd() || !IsIdentifierStart(Peek())) Expected(what);
    const std::size_t start = pos_;
    while (!AtEnd() && IsIdentifierChar(Peek())) ++pos_;
    return text_.substr(start, pos_ - start);
  }

  // Name ('[' index ']')? ('.' Name ('[' index ']')?)*
  std::string ParsePath() {
    std::string path = ParseIdentifier("a setting");
    for (;;) {
      if (At('[')) {
        ++pos_;
        const std::size_t start = pos_;
        while (!AtEnd() && IsDigit(Peek())) ++pos_;
        // Nine digits keep an index within a 32-bit int: 999999999 is below 2147483647.
        if (pos_ == start || pos_ - start > 9) Expected("an index of up to 9 digits");
        const std::string index = text_.substr(start, pos_ - start);
        if (!At(']')) Expected("']'");
        ++pos_;
        path += '[' + index + ']';
      } else if (At('.')) {
        ++pos_;
        path += '.' + ParseIdentifier("a setting name after '.'");
      } else {
        return path;
      }
    }
  }

  DesignValue ParseValue() {
    if (AtEnd() || At('\n') || At('#')) Fail("a value is expected after '='");
    DesignValue value;
    // The first character alone picks the kind: -13 is a number, [fsBold] a set, clBtnFace an
    // identifier.
    const char c = Peek();
    if (c == '\'') {
      value.kind = DesignValue::Kind::Text;
      value.text = ParseQuoted();
    } else if (c == '-' || c == '+' || IsDigit(c)) {
      value.kind = DesignValue::Kind::Number;
      value.number = ParseNumber();
    } else if (c == '(') {
      value.kind = DesignValue::Kind::Lines;
      ParseLines(value.lines);
    } else if (c == '[') {
      value.kind = DesignValue::Kind::Set;
      ParseSet(value.lines);
    } else if (IsIdentifierStart(c)) {
      value.kind = DesignValue::Kind::Identifier;
      value.text = ParseIdentifier("a name");
    } else {
      Expected("a value");
    }
    return value;
  }

  // 'text', where '' stands for one quote. The text ends on its line.
  std::string ParseQuoted() {
    ++pos_;
    std::string out;
    for (;;) {
      if (AtEnd() || At('\n')) Fail("a quoted text is not closed before the end of the line");
      const char c = Peek();
      if (c == '\'') {
        // A doubled quote is looked for before a closing one: 'it''s' gives it's, '''' gives one
        // quote and '' gives an empty text.
        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
          out += '\'';
          pos_ += 2;
          continue;
        }
        ++pos_;
        return out;
      }
      // The cast lets bytes from 0x80 up pass, so UTF-8 text is kept byte for byte.
      if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
        Fail(Format("a control character (0x%02X) inside a quoted text",
                    static_cast<unsigned char>(c)));
      out += c;
      ++pos_;
    }
  }

  std::int64_t ParseNumber() {
    const std::size_t start = pos_;
    bool negative = false;
    if (At('-') || At('+')) {
      negative = At('-');
      ++pos_;
    }
    if (AtEnd() || !IsDigit(Peek())) Expected("a digit");
    // The magnitude is gathered unsigned so that the most negative value fits.
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    std::uint64_t magnitude = 0;
    while (!AtEnd() && IsDigit(Peek())) {
      const unsigned digit = static_cast<unsigned>(Peek() - '0');
      // Tested before multiplying, so the magnitude cannot wrap. After 922337203685477580 a
      // positive number may take the digit 7 but not 8, a negative one 8 but not 9.
      if (magnitude > (limit - digit) / 10)
        Fail("the number is too large (at most 19 digits, a signed 64-bit value)");
      magnitude = magnitude * 10 + digit;
      ++pos_;
    }
    // Takes in the rest of the word so that the message shows all of it, as in '12abc'. For 12.5
    // the number ends at the '.', which EndStatement refuses.
    if (!AtEnd() && IsIdentifierChar(Peek())) {
      while (!AtEnd() && IsIdentifierChar(Peek())) ++pos_;
      Fail(Format("'%s' is not a number", text_.substr(start, pos_ - start).c_str()));
    }
    if (!negative) return static_cast<std::int64_t>(magnitude);
    // 2^63 has no positive int64_t counterpart to negate, so its negative is returned as a
    // constant.
    return magnitude == (std::uint64_t{1} << 63) ? INT64_MIN
                                                 : -static_cast<std::int64_t>(magnitude);
  }

  // ('line' 'line' ...), which may run over several lines; comments are allowed between
  // the entries.
  void ParseLines(std::vector<std::string>& lines) {
    // A missing ')' may show only at the end of the text, so the message names the opening line as
    // well.
    const int opened = line_;
    ++pos_;
    for (;;) {
      SkipSpaces();
      if (At('#')) SkipComment();
      if (AtEnd()) Fail(Format("the list opened at line %d is not closed with ')'", opened));
      if (At('\n')) {
        ++pos_;
        ++line_;
        continue;
      }
      if (At(')')) {
        ++pos_;
        return;
      }
      if (!At('\'')) Expected("a quoted text or ')' in the list");
      // Entries need no separator, but two that touch are read as one: 'a''b' is the single entry
      // a'b.
      lines.push_back(ParseQuoted());
    }
  }

  // [name, name, ...] on one line; [] is the empty set.
  void ParseSet(std::vector<std::string>& members) {
    ++pos_;
    SkipSpaces();
    if (At(']')) {
      ++pos_;
      return;
    }
    for (;;) {
      // Also runs after each comma, so a trailing one, as in [a,], is refused.
      members.push_back(ParseIdentifier("a name in the set"));
      SkipSpaces();
      if (At(']')) {
        ++pos_;
        return;
      }
      if (!At(',')) Expected("',' or ']' in the set");
      ++pos_;
      SkipSpaces();
    }
  }

  std::string text_;
  // Byte offset into text_; only ParseStatement moves it back.
  std::size_t pos_ = 0;
  // Line of pos_, counted from 1.
  int line_ = 1;
};

}  // namespace

DesignNode ParseDesign(std::string_view text) {
  return Parser(text).Parse();
}

}  // namespace platform
