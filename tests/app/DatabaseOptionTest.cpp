// Which database the program opens: --database wins over SALES_DATABASE; neither leaves the
// design's db2.mdb.
#include <gtest/gtest.h>

#include <vector>

#include "app/DatabaseOption.h"

namespace {

// The option is read as two words or joined by "=", and only the first "=" ends its name, so
// "host=x dbname=shop" arrives whole.
TEST(DatabaseOptionTest, TheOptionWinsOverTheEnvironment) {
  const struct {
    std::vector<const char*> arguments;
    // Null is what getenv returns for an unset variable.
    const char* environment;
    std::optional<std::string> chosen;
  } cases[] = {
      {{"sales"}, nullptr, std::nullopt},
      {{"sales"}, "", std::nullopt},
      {{"sales"}, "postgresql:///shop", "postgresql:///shop"},
      {{"sales", "--database", "/tmp/a.mdb"}, "postgresql:///shop", "/tmp/a.mdb"},
      {{"sales", "--database=host=x dbname=shop"}, nullptr, "host=x dbname=shop"},
      {{"sales", "--database"}, "env.mdb", "env.mdb"},
      {{"sales", "-platform", "offscreen", "--database", "b.mdb"}, nullptr, "b.mdb"},
  };
  for (const auto& c : cases) {
    std::vector<char*> argv;
    // The cast only drops const to match main's argv. No null pointer ends this array, so the
    // count passed with it is its only bound.
    for (const char* argument : c.arguments) argv.push_back(const_cast<char*>(argument));
    EXPECT_EQ(app::ChosenDatabase(static_cast<int>(argv.size()), argv.data(), c.environment),
              c.chosen)
        << c.arguments.back();
  }
}

}  // namespace
