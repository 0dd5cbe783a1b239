// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Command_p.h"

#include "engine/Value.h"

namespace engine::detail {
namespace {

// Checks that a command has the one accepted shape and extracts its table name. CommandReader
// walks the text once from left to right, its helpers all advancing the same position and never
// stepping back, so the order of calls in Table is the grammar itself. The first mismatch throws
// Error.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

bool IsNameChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  // Bytes from 0x80 up belong to multi-byte UTF-8 characters; accepting them keeps non-English
  // names whole without decoding.
  return u >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == '_' || c == '$';
}

class CommandReader {
 public:
  explicit CommandReader(std::string_view text) : text_(text) {}

  std::string Table() {
    SkipBlanks();
    ExpectWord("SELECT");
    SkipBlanks();
    if (!At('*')) Unsupported();
    ++pos_;
    SkipBlanks();
    ExpectWord("FROM");
    SkipBlanks();
    std::string table = Name();
    SkipBlanks();
    if (At(';')) ++pos_;
    SkipBlanks();
    // Anything still unread, such as a WHERE clause or a second statement, refuses the whole
    // command.
    if (pos_ != text_.size()) Unsupported();
    return table;
  }

 private:
  [[noreturn]] void Unsupported() const {
    // Only the copy for the message is trimmed.
    std::string_view shown = text_;
    while (!shown.empty() && IsBlank(shown.back())) shown.remove_suffix(1);
    while (!shown.empty() && IsBlank(shown.front())) shown.remove_prefix(1);
    throw Error("The command '" + std::string(shown) +
                "' is not supported; only 'Select * from <table>' can be run");
  }

  bool At(char c) const { return pos_ < text_.size() && text_[pos_] == c; }

  void SkipBlanks() {
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
  }

  void ExpectWord(std::string_view upperWord) {
    for (char expected : upperWord) {
      if (pos_ >= text_.size()) Unsupported();
      char c = text_[pos_++];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      if (c != expected) Unsupported();
    }
    // The word must end here, so "SELECTED" is refused while "SELECT*" passes, as '*' is no name
    // character.
    if (pos_ < text_.size() && IsNameChar(text_[pos_])) Unsupported();
  }

  std::string Name() {
    if (At('"') || At('`')) return Delimited(text_[pos_]);
    if (At('[')) return Delimited(']');
    const std::size_t start = pos_;
    while (pos_ < text_.size() && IsNameChar(text_[pos_])) ++pos_;
    if (pos_ == start) Unsupported();
    return std::string(text_.substr(start, pos_ - start));
  }

  // A delimited name; a doubled closing delimiter inside stands for one.
  std::string Delimited(char close) {
    std::string name;
    for (++pos_; pos_ < text_.size(); ++pos_) {
      if (text_[pos_] != close) {
        name.push_back(text_[pos_]);
        continue;
      }
      // For example, [a]]b] gives the name a]b.
      if (pos_ + 1 < text_.size() && text_[pos_ + 1] == close) {
        name.push_back(close);
        ++pos_;
        continue;
      }
      ++pos_;
      // An empty pair of delimiters names no table.
      if (name.empty()) Unsupported();
      return name;
    }
    Unsupported();
  }

  // Refers to the caller's text, which must outlive the reader.
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::string TableOfSelectAll(std::string_view commandText) {
  return CommandReader(commandText).Table();
}

}  // namespace engine::detail
