// One value of a design setting, as the design reader found it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct DesignValue {
  enum class Kind {
    Text,        // 'quoted text', in `text`
    Number,      // an integer, in `number`
    Identifier,  // True, False, an enumeration value or a component's name, in `text`
    Lines,       // ('line 1' 'line 2'), in `lines`
    Set,         // [dgEditing, dgTitles], the members in `lines`
  };
  Kind kind = Kind::Text;
  std::string text;
  std::int64_t number = 0;
  std::vector<std::string> lines;

  // Helpers that throw EReadError naming `setting` when the value is of another kind.
  const std::string& AsText(std::string_view setting) const;
  std::int64_t AsNumber(std::string_view setting) const;
  // A number within min..max; outside it: EReadError "Invalid value for <setting>: <n> is
  // outside <min>..<max>".
  int AsInt(std::string_view setting, int min, int max) const;
  bool AsBool(std::string_view setting) const;
  const std::string& AsIdentifier(std::string_view setting) const;
  const std::vector<std::string>& AsLines(std::string_view setting) const;
};

}  // namespace platform
