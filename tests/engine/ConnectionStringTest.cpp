// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/ConnectionString.h"

#include <gtest/gtest.h>

#include "engine/Value.h"

namespace {

using engine::ConnectionString;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// These tests pin the connection string's round trip: text is parsed into ordered key and value
// pairs, looked up or changed by key, and written back as text that parses to the same pairs.
// Malformed text must raise engine::Error with an exact message. The last test covers the step
// that turns a Data Source value into a file path. Each test builds its own settings, so none
// depends on another.
struct ParseCase {
  const char* name;
  const char* text;
  // Expected in the order of the text, with keys in their original letter case.
  Pairs pairs;
};

TEST(ConnectionString, ParsesKeysAndValues) {
  const ParseCase cases[] = {
      {"the program's string",
       "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=.\\db2.mdb;Persist Security Info=False",
       {{"Provider", "Microsoft.Jet.OLEDB.4.0"},
        {"Data Source", ".\\db2.mdb"},
        {"Persist Security Info", "False"}}},
      {"blanks around keys and values",
       "  Provider = X ;  Data Source =  a b  ",
       {{"Provider", "X"}, {"Data Source", "a b"}}},
      {"empty parts skipped", ";;Provider=X;;", {{"Provider", "X"}}},
      {"single quotes keep ';'",
       "Data Source='a;b.mdb';Mode=Read",
       {{"Data Source", "a;b.mdb"}, {"Mode", "Read"}}},
      {"double quotes, doubled quote inside",
       "Data Source=\"say \"\"hi\"\"\"",
       {{"Data Source", "say \"hi\""}}},
      {"empty value", "Password=;User ID=", {{"Password", ""}, {"User ID", ""}}},
      {"value holding '='", "Extended Properties=a=b", {{"Extended Properties", "a=b"}}},
      {"empty text", "", {}},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ConnectionString::Parse(c.text).Pairs(), c.pairs);
  }
}

TEST(ConnectionString, GetIgnoresLetterCaseAndFindsTheFirst) {
  // The key appears twice: the first one wins with "A", even though the later "Provider" matches
  // the letter case exactly.
  const auto settings = ConnectionString::Parse("provider=A;DATA SOURCE=x.mdb;Provider=B");
  EXPECT_EQ(settings.Get("Provider"), "A");
  EXPECT_EQ(settings.Get("data source"), "x.mdb");
  // A missing key gives nullopt, which keeps it apart from a key whose value is empty.
  EXPECT_EQ(settings.Get("Mode"), std::nullopt);
}

// A chosen database file replaces only the Data Source; any name a file may have survives the
// way back through the text.
TEST(ConnectionString, SetReplacesOneValueAndTextParsesBackToThePairs) {
  const char* const kDesign =
      "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=.\\db2.mdb;Persist Security Info=False";
  // Each name would break if written carelessly: ';' would end the value, outer blanks would be
  // trimmed, and a leading quote would be read as an opening one. The last name holds both kinds
  // of quote, so picking the other kind is not enough and one has to be doubled.
  for (const std::string path : {"/srv/shop/db2.mdb", "/a;b/c.mdb", "it's.mdb", "say \"x\".mdb",
                                 " blank ends ", "", "a=b.mdb", "'both\"quotes'"}) {
    SCOPED_TRACE(path);
    auto settings = ConnectionString::Parse(kDesign);
    settings.Set("data source", path);
    const auto again = ConnectionString::Parse(settings.Text());
    EXPECT_EQ(again.Pairs(), settings.Pairs());
    EXPECT_EQ(again.Get("Data Source"), path);
    EXPECT_EQ(again.Get("Provider"), "Microsoft.Jet.OLEDB.4.0");
    EXPECT_EQ(again.Get("Persist Security Info"), "False");
    // Still three pairs, so Set found "Data Source" despite the different case and replaced it
    // instead of adding a fourth.
    EXPECT_EQ(again.Pairs().size(), 3u);
  }
  auto settings = ConnectionString::Parse("Provider=X");
  // A key not yet present is added at the end, and a plain value is written without quotes.
  settings.Set("Data Source", "a.mdb");
  EXPECT_EQ(settings.Text(), "Provider=X;Data Source=a.mdb");
}

TEST(ConnectionString, RejectsMalformedText) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"Provider", "Invalid connection string: 'Provider' has no '='"},
      {"Provider=X;Data Source", "Invalid connection string: 'Data Source' has no '='"},
      {"=x", "Invalid connection string: a value has no name before '='"},
      {"Data Source='a.mdb",
       "Invalid connection string: the value of 'Data Source' has no "
       "closing quote"},
      {"Data Source='a' b",
       "Invalid connection string: unexpected text after the quoted "
       "value of 'Data Source'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ConnectionString::Parse(c.text);
      // Reached only when Parse accepts the bad text; without it such a case would pass silently.
      ADD_FAILURE() << "no error";
    } catch (const engine::Error& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

// Backslashes count as separators, and "." and ".." are worked out: "..\data\db2.mdb" from "/x/y"
// drops "y" and gives "/x/data/db2.mdb". A source starting with either slash ignores the
// directory.
TEST(ResolveDataSource, ResolvesAgainstTheWorkingDirectory) {
  const struct {
    const char* source;
    const char* directory;
    const char* path;
  } cases[] = {
      {".\\db2.mdb", "/x", "/x/db2.mdb"},       {"db2.mdb", "/x/", "/x/db2.mdb"},
      {"sub\\db2.mdb", "/x", "/x/sub/db2.mdb"}, {"..\\data\\db2.mdb", "/x/y", "/x/data/db2.mdb"},
      {"./a/./b.mdb", "/x", "/x/a/b.mdb"},      {"/abs/db2.mdb", "/x", "/abs/db2.mdb"},
      {"\\abs\\db2.mdb", "/x", "/abs/db2.mdb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(engine::ResolveDataSource(c.source, c.directory), c.path);
  }
}

}  // namespace
