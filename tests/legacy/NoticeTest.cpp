// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The program's side: a db2.mdb in the old format opens through the connection component, the
// user is told once, in plain words, that it is read-only and how to convert it, the datasets
// read its rows, and an edit is refused as on any read-only dataset.
#include <gtest/gtest.h>

#include <filesystem>

#include "LegacyFixture.h"
#include "data/TADOConnection.h"
#include "data/TADOQuery.h"
#include "data/TField.h"
#include "platform/ErrorReport.h"
#include "tests/support/TestSupport.h"

namespace legacytest {
namespace {

using testsupport::ErrorOf;

// The application title for the test's scope.
class ReportCaption {
 public:
  explicit ReportCaption(std::string caption) : previous_(platform::ErrorReportCaption()) {
    platform::SetErrorReportCaption(std::move(caption));
  }
  ~ReportCaption() { platform::SetErrorReportCaption(previous_); }

 private:
  std::string previous_;
};

data::TADOQuery* AddQuery(platform::TComponent& root, data::TADOConnection* connection,
                          const std::string& name, const std::string& sql) {
  auto* query = new data::TADOQuery(&root);
  query->SetName(name);
  query->SetConnection(connection);
  query->SetSQL({sql});
  return query;
}

template <class Field>
data::TField* AddField(platform::TComponent& root, data::TADOQuery* query,
                       const std::string& name) {
  auto* field = new Field(&root);
  field->SetFieldName(name);
  field->SetDataSet(query);
  return field;
}

TEST(LegacyNotice, TheOldFileOpensReadOnlyAndTheUserIsToldOnce) {
  REQUIRE_LEGACY_FIXTURES();
  testsupport::TempDir dir;
  std::filesystem::copy_file(FixturePath("jet4-unicode.mdb"), dir.Path() / "db2.mdb");
  testsupport::WorkingDirectory inDir(dir.Path());
  ReportCaption caption("sales");
  testsupport::BoxRecorder boxes;

  platform::TComponent root(nullptr);
  auto* connection = new data::TADOConnection(&root);
  connection->SetName("ADOConnection1");
  connection->SetConnectionString(
      "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=.\\db2.mdb;Persist Security Info=False");
  data::TADOQuery* query = AddQuery(root, connection, "ADOQuery1", "Select * from [Table]");
  data::TField* id = AddField<data::TIntegerField>(root, query, "ID");
  data::TField* text = AddField<data::TWideStringField>(root, query, "Unicode");
  data::TADOQuery* second = AddQuery(root, connection, "ADOQuery2", "Select * from [Table]");

  for (platform::TComponent* component : root.Components()) component->Loaded();

  // The dataset opens the connection, which tells the user before anything is read.
  query->Open();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  const platform::MessageBoxRequest& box = boxes.Shown()[0];
  EXPECT_EQ(box.caption, "sales");
  EXPECT_EQ(box.icon, platform::MessageIcon::Information);
  EXPECT_EQ(box.buttons, platform::MessageButtons::Ok);
  const std::string path = (std::filesystem::current_path() / "db2.mdb").string();
  EXPECT_EQ(box.text,
            "The database file '" + path +
                "' is in the old Microsoft Access (Jet 4) format. It has been opened read-only: "
                "you can see its data, but no change can be saved.\n\nTo convert it, close this "
                "program and run\n\n    salesdb import db2.mdb new.db2.mdb\n\nin the folder "
                "that holds it, then replace db2.mdb with new.db2.mdb.");

  // Every row, as the grid would read them.
  std::vector<std::string> ids, texts;
  for (; !query->Eof(); query->Next()) {
    ids.push_back(id->AsString());
    texts.push_back(text->AsString());
  }
  EXPECT_EQ(ids, std::vector<std::string>({"1", "2", "3", "4", "5", "6", "7", "8"}));
  EXPECT_EQ(texts[2], "Мир");
  EXPECT_EQ(texts[4], "漢字仮名交じり文");

  // Editing is refused as on any read-only dataset, saying why, and the file is left as it was.
  EXPECT_FALSE(query->CanModify());
  const std::string refused = "ADOQuery1: Cannot modify a read-only dataset. The database file '" +
                              path +
                              "' is in the old Microsoft Access format and is open read-only";
  EXPECT_EQ(ErrorOf([&] { query->Edit(); }), refused);
  EXPECT_EQ(ErrorOf([&] { query->Append(); }), refused);
  EXPECT_EQ(ReadFile("db2.mdb"), ReadFile(FixturePath("jet4-unicode.mdb")));

  // Further datasets on the open connection say nothing more.
  second->Open();
  query->Close();
  query->Open();
  EXPECT_TRUE(second->Active());
  EXPECT_EQ(boxes.Shown().size(), 1u);
}

TEST(LegacyNotice, AFileTheDesignCannotBindReportsTheFieldsAfterTheNotice) {
  REQUIRE_LEGACY_FIXTURES();
  testsupport::TempDir dir;
  std::filesystem::copy_file(FixturePath("jet3-testV1997.mdb"), dir.Path() / "db2.mdb");
  testsupport::WorkingDirectory inDir(dir.Path());
  testsupport::BoxRecorder boxes;

  platform::TComponent root(nullptr);
  auto* connection = new data::TADOConnection(&root);
  connection->SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=.\\db2.mdb");
  data::TADOQuery* products = AddQuery(root, connection, "ADOQuery1", "Select * from product100");
  data::TADOQuery* table = AddQuery(root, connection, "ADOQuery2", "Select * from Table1");
  AddField<data::TIntegerField>(root, table, "A");
  for (platform::TComponent* component : root.Components()) component->Loaded();
  connection->Open();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_NE(boxes.Shown()[0].text.find("(Jet 3)"), std::string::npos);
  EXPECT_EQ(ErrorOf([&] { products->Open(); }),
            "The table 'product100' does not exist in the database file '" +
                (std::filesystem::current_path() / "db2.mdb").string() + "'");
  // A text column bound to an integer field is a type mismatch, as on any file.
  EXPECT_EQ(ErrorOf([&] { table->Open(); }),
            "ADOQuery2: Type mismatch for field 'A', expecting: Integer actual: WideString");
  EXPECT_EQ(boxes.Shown().size(), 1u);
}

}  // namespace
}  // namespace legacytest
