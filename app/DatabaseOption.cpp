/*
 * Scans the arguments for the database option in both spellings, the last one winning; an empty
 * `--database=` still counts as chosen, so the environment is used only when no option was found.
 */
#include "app/DatabaseOption.h"

#include <string_view>

namespace app {

std::optional<std::string> ChosenDatabase(int argc, char** argv, const char* environment) {
  constexpr std::string_view kOption = "--database";
  std::optional<std::string> chosen;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == kOption && i + 1 < argc) {
      chosen = argv[++i];
    } else if (argument.rfind("--database=", 0) == 0) {
      chosen = std::string(argument.substr(kOption.size() + 1));
    }
  }
  if (!chosen && environment && *environment) chosen = environment;
  return chosen;
}

}  // namespace app
