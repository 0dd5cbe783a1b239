// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/Criterion.h"

#include <charconv>
#include <cstdio>
#include <optional>

#include "ValueCompare_p.h"
#include "platform/Text.h"

namespace engine {

namespace detail {

// Parses one "(column op literal)" test, decides whether a stored value meets it, and orders two
// stored values for sorting. Criterion::Parse hands the text to a CriterionParser, whose methods
// share one position, take their token from it and leave it just past that token; a failure
// throws. Matches sends LIKE to LikeMatch on case-folded text and the other operators through the
// three-way result of CompareForCriterion. CompareForSort compares kinds before contents, so
// unlike Matches it does not read numbers out of text.
std::optional<long double> NumberInText(std::string_view text) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  const std::string_view body = (!text.empty() && text[0] == '-') ? text.substr(1) : text;
  // Digits first: from_chars would also read "inf" and "nan".
  if (body.empty() || !((body[0] >= '0' && body[0] <= '9') || body[0] == '.')) return std::nullopt;
  double value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
  if (ec != std::errc{} || end != last) return std::nullopt;
  // A whole number is read again as int64, because a double is exact only up to 2^53:
  // 9007199254740993 would turn into 9007199254740992. Whole numbers outside the int64 range keep
  // the double.
  std::int64_t whole = 0;
  const auto [intEnd, intEc] = std::from_chars(first, last, whole);
  if (intEc == std::errc{} && intEnd == last) return static_cast<long double>(whole);
  return value;
}

// Brings both number kinds to one type, so that an int64 and a double can be compared directly;
// text, bytes and null give nothing.
std::optional<long double> NumberOf(const Value& value) {
  if (const auto* i = std::get_if<std::int64_t>(&value)) return static_cast<long double>(*i);
  if (const auto* d = std::get_if<double>(&value)) return static_cast<long double>(*d);
  return std::nullopt;
}

int CompareNumbers(long double a, long double b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace detail

namespace {

using detail::CompareNumbers;
using detail::NumberInText;
using detail::NumberOf;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsNameChar(char c) {
  // Bytes from 0x80 up belong to UTF-8 characters and count as name characters. The cast matters
  // because plain char may be signed.
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == '_' || c == '$';
}

// Matches a whole word at pos without moving past it. Only the text is brought to upper case, so
// upperWord must already be so. LIKE is found in "like'a%'" but not in "LIKELY", where a name
// character follows.
bool SameWord(std::string_view text, std::size_t pos, std::string_view upperWord) {
  if (pos + upperWord.size() > text.size()) return false;
  for (std::size_t i = 0; i < upperWord.size(); ++i) {
    char c = text[pos + i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (c != upperWord[i]) return false;
  }
  const std::size_t after = pos + upperWord.size();
  return after == text.size() || !IsNameChar(text[after]);
}

// Good for one Parse, since pos_ is not set back to the start. It holds only a view, so the text
// must outlive the parser.
class CriterionParser {
 public:
  explicit CriterionParser(std::string_view text) : text_(text) {}

  Criterion Parse() {
    Criterion criterion;
    SkipBlanks();
    int parentheses = 0;
    // Opening parentheses are counted rather than parsed recursively; the same number must close
    // after the literal. A surplus ')' is left over and caught by the final check for unexpected
    // text.
    while (At('(')) {
      ++pos_;
      ++parentheses;
      SkipBlanks();
    }
    criterion.column = ParseColumn();
    SkipBlanks();
    criterion.op = ParseOperator();
    SkipBlanks();
    criterion.literal = ParseLiteral();
    SkipBlanks();
    for (; parentheses > 0; --parentheses) {
      if (!At(')')) Fail("a closing parenthesis is missing");
      ++pos_;
      SkipBlanks();
    }
    if (pos_ != text_.size()) Fail("unexpected text after the value");
    return criterion;
  }

 private:
  [[noreturn]] void Fail(const std::string& why) const {
    throw Error("Invalid criterion: " + why + " in '" + std::string(text_) + "'");
  }

  bool At(char c) const { return pos_ < text_.size() && text_[pos_] == c; }

  void SkipBlanks() {
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
  }

  std::string ParseColumn() {
    if (At('[')) {
      const std::size_t close = text_.find(']', pos_ + 1);
      if (close == std::string_view::npos) Fail("a column name has no closing ']'");
      // The bracketed name is taken as it stands, blanks included; the first ']' ends it, so a
      // name cannot contain one.
      std::string name(text_.substr(pos_ + 1, close - pos_ - 1));
      if (name.empty()) Fail("a column name is empty");
      pos_ = close + 1;
      return name;
    }
    const std::size_t start = pos_;
    while (pos_ < text_.size() && IsNameChar(text_[pos_])) ++pos_;
    if (pos_ == start) Fail("a column name is expected");
    return std::string(text_.substr(start, pos_ - start));
  }

  CompareOp ParseOperator() {
    const std::string_view rest = text_.substr(pos_);
    struct Symbol {
      std::string_view text;
      CompareOp op;
    };
    // The two-character symbols must come first: if "<" were tried before "<=", the text "<=5"
    // would give Less and leave "=5" as the literal.
    static constexpr Symbol kSymbols[] = {
        {"<=", CompareOp::LessEqual}, {">=", CompareOp::GreaterEqual}, {"<>", CompareOp::NotEqual},
        {"=", CompareOp::Equal},      {"<", CompareOp::Less},          {">", CompareOp::Greater},
    };
    for (const Symbol& symbol : kSymbols) {
      if (rest.substr(0, symbol.text.size()) == symbol.text) {
        pos_ += symbol.text.size();
        return symbol.op;
      }
    }
    if (SameWord(text_, pos_, "LIKE")) {
      pos_ += 4;
      return CompareOp::Like;
    }
    Fail("an operator (=, <, >, <=, >=, <>, LIKE) is expected after the column name");
  }

  Value ParseLiteral() {
    if (pos_ == text_.size() || At(')')) Fail("a value is expected after the operator");
    if (At('\'')) return ParseQuoted();
    if (At('#')) return ParseHashed();
    if (SameWord(text_, pos_, "NULL")) {
      pos_ += 4;
      return Value{};
    }
    return ParseNumber();
  }

  // 'text', where '' stands for one apostrophe.
  Value ParseQuoted() {
    std::string text;
    for (++pos_; pos_ < text_.size(); ++pos_) {
      if (text_[pos_] != '\'') {
        text.push_back(text_[pos_]);
        continue;
      }
      // A doubled apostrophe is one character of the text: 'a''b' gives a'b. The extra step here
      // and the one in the loop header pass both.
      if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
        text.push_back('\'');
        ++pos_;
        continue;
      }
      ++pos_;
      return text;
    }
    Fail("a text value has no closing apostrophe");
  }

  // #text#: only blanks and closing parentheses may follow the value, so the last '#' closes
  // it and a key that itself holds '#' is still read whole.
  Value ParseHashed() {
    const std::size_t close = text_.rfind('#');
    // When the opening '#' is the only one left, the search from the end lands on it. For #a#b# it
    // lands on the last, and the value is a#b.
    if (close == pos_) Fail("a value has no closing '#'");
    std::string text(text_.substr(pos_ + 1, close - pos_ - 1));
    pos_ = close + 1;
    return text;
  }

  // Collects characters loosely and lets from_chars judge them: "1.2.3" is gathered whole, but
  // conversion stops at the second point, so it is refused.
  Value ParseNumber() {
    const std::size_t start = pos_;
    if (At('+') || At('-')) ++pos_;
    bool isReal = false;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c >= '0' && c <= '9') {
        ++pos_;
      } else if (c == '.' || c == 'e' || c == 'E') {
        isReal = true;
        ++pos_;
        // A sign belongs to the number only right after the exponent letter: "1e-5" is one number,
        // while "1-5" ends after the 1 and Parse refuses the rest.
        if ((c == 'e' || c == 'E') && (At('+') || At('-'))) ++pos_;
      } else {
        break;
      }
    }
    std::string_view number = text_.substr(start, pos_ - start);
    // from_chars does not accept a leading '+'.
    if (!number.empty() && number.front() == '+') number.remove_prefix(1);
    const char* first = number.data();
    const char* last = number.data() + number.size();
    // A whole number too large for int64 falls through and is read as a double.
    if (!isReal) {
      std::int64_t value = 0;
      const auto [end, ec] = std::from_chars(first, last, value);
      if (ec == std::errc{} && end == last && !number.empty()) return value;
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc{} || end != last || number.empty())
      Fail("the value is neither 'text', #text#, a number nor Null");
    return value;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

std::string NumberText(const Value& value) {
  if (const auto* i = std::get_if<std::int64_t>(&value)) return std::to_string(*i);
  char buffer[32];
  // Fifteen significant digits give 0.1 as "0.1" and 2.0 as "2", without the digits that binary
  // rounding would add.
  std::snprintf(buffer, sizeof buffer, "%.15g", std::get<double>(value));
  return buffer;
}

// The value as text for LIKE and for comparing a number with a text that is not a number.
std::optional<std::string> TextOf(const Value& value) {
  if (const auto* s = std::get_if<std::string>(&value)) return *s;
  if (NumberOf(value)) return NumberText(value);
  return std::nullopt;
}

// Advances over one UTF-8 character.
std::size_t NextChar(std::string_view text, std::size_t pos) {
  ++pos;
  while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) ++pos;
  return pos;
}

// Matches without recursion by remembering only the latest star and where its run ends. On a
// mismatch the run grows by one character and the rest of the pattern is tried again. With "%ab"
// on "aab", 'a' matches, 'b' fails against the second 'a', the run takes the first 'a', and "ab"
// then matches.
bool LikeMatch(std::string_view subject, std::string_view pattern) {
  std::size_t s = 0, p = 0;
  std::optional<std::size_t> star;
  std::size_t mark = 0;
  while (s < subject.size()) {
    if (p < pattern.size() && (pattern[p] == '_' || pattern[p] == '?')) {
      s = NextChar(subject, s);
      ++p;
    } else if (p < pattern.size() && (pattern[p] == '%' || pattern[p] == '*')) {
      star = p++;
      mark = s;
    } else if (p < pattern.size() && pattern[p] == subject[s]) {
      ++s;
      ++p;
    } else if (star) {
      p = *star + 1;
      // The run grows by a whole UTF-8 character, so that a following '_' does not start in the
      // middle of one.
      mark = NextChar(subject, mark);
      s = mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && (pattern[p] == '%' || pattern[p] == '*')) ++p;
  // Once the subject is used up, only stars may remain: "ab" matches "ab%" but not "ab_".
  return p == pattern.size();
}

// Compares two non-null values for the relational operators; nothing when they cannot be
// compared (bytes against anything but bytes).
std::optional<int> CompareForCriterion(const Value& stored, const Value& literal) {
  const auto storedNumber = NumberOf(stored);
  const auto literalNumber = NumberOf(literal);
  if (storedNumber && literalNumber) return CompareNumbers(*storedNumber, *literalNumber);
  const auto* storedBytes = std::get_if<Bytes>(&stored);
  const auto* literalBytes = std::get_if<Bytes>(&literal);
  if (storedBytes || literalBytes) {
    if (!storedBytes || !literalBytes) return std::nullopt;
    return *storedBytes < *literalBytes ? -1 : (*storedBytes == *literalBytes ? 0 : 1);
  }
  if (storedNumber || literalNumber) {
    // Exactly one side is a number here, and bytes have been dealt with, so the other must be
    // text; callers must keep nulls out. A stored 10 is greater than '9' by number, but against
    // '9a' the text "10" is compared.
    const std::string& text = std::get<std::string>(storedNumber ? literal : stored);
    if (const auto textNumber = NumberInText(text)) {
      // The stored value stays on the left in both branches, since Matches reads the sign as
      // stored against literal.
      return storedNumber ? CompareNumbers(*storedNumber, *textNumber)
                          : CompareNumbers(*textNumber, *literalNumber);
    }
  }
  return platform::CompareText(*TextOf(stored), *TextOf(literal));
}

// The numbers set the sort order between kinds and also select the branch in CompareForSort, so
// both must change together.
int Rank(const Value& value) {
  if (IsNull(value)) return 0;
  if (NumberOf(value)) return 1;
  if (std::holds_alternative<std::string>(value)) return 2;
  return 3;
}

}  // namespace

Criterion Criterion::Parse(std::string_view text) {
  return CriterionParser(text).Parse();
}

bool Matches(const Value& stored, CompareOp op, const Value& literal) {
  if (IsNull(stored) || IsNull(literal)) return false;
  if (op == CompareOp::Like) {
    // Numbers take part in LIKE through their text, so 15 matches '1%'; bytes have no text and do
    // not match.
    const auto subject = TextOf(stored);
    const auto pattern = TextOf(literal);
    return subject && pattern &&
           LikeMatch(platform::FoldCase(*subject), platform::FoldCase(*pattern));
  }
  const auto order = CompareForCriterion(stored, literal);
  // Values that cannot be compared match no operator, so bytes are not even NotEqual to a text.
  if (!order) return false;
  switch (op) {
    case CompareOp::Equal:
      return *order == 0;
    case CompareOp::Less:
      return *order < 0;
    case CompareOp::Greater:
      return *order > 0;
    case CompareOp::LessEqual:
      return *order <= 0;
    case CompareOp::GreaterEqual:
      return *order >= 0;
    case CompareOp::NotEqual:
      return *order != 0;
    case CompareOp::Like:
      break;
  }
  return false;
}

int CompareForSort(const Value& a, const Value& b) {
  const int rankA = Rank(a);
  const int rankB = Rank(b);
  // Kind decides first: the number 10 sorts before the text '9', although Matches would compare
  // the two as numbers. Past this line both values have the same rank, which the std::get calls
  // below rely on.
  if (rankA != rankB) return rankA < rankB ? -1 : 1;
  switch (rankA) {
    case 0:
      return 0;
    case 1:
      return CompareNumbers(*NumberOf(a), *NumberOf(b));
    case 2:
      return platform::CompareText(std::get<std::string>(a), std::get<std::string>(b));
    default: {
      const Bytes& x = std::get<Bytes>(a);
      const Bytes& y = std::get<Bytes>(b);
      return x < y ? -1 : (x == y ? 0 : 1);
    }
  }
}

}  // namespace engine
