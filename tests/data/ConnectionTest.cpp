// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The connection component and how the datasets open through it.
#include <gtest/gtest.h>

#include "DataFixture.h"
#include "platform/ComRuntime.h"
#include "platform/Exceptions.h"

namespace datatest {
namespace {

// Both components must give exactly this text, including the two spaces after "object."
constexpr const char* kNotInstalled =
    "Error creating object.  Please verify that the Microsoft Data Access Components 2.1 (or "
    "later) have been properly installed";

// Leaves the component-object runtime for the scope and joins it again afterwards.
class WithoutComRuntime {
 public:
  // The destructor rejoins however the scope is left, including by a failed ASSERT, so later tests
  // find the runtime joined again.
  WithoutComRuntime() { platform::CoUninitialize(); }
  ~WithoutComRuntime() { platform::CoInitialize(); }
};

TEST(ConnectionTest, CreatingNeedsTheComponentObjectRuntime) {
  platform::TComponent root(nullptr);
  {
    WithoutComRuntime left;
    // Without this check, a runtime that was still joined would make the two tries below
    // meaningless.
    ASSERT_FALSE(platform::IsComJoined());
    try {
      new data::TADOConnection(&root);
      ADD_FAILURE() << "created without the runtime";
    } catch (const platform::EOleSysError& error) {
      EXPECT_EQ(error.Message(), kNotInstalled);
    }
    try {
      new data::TADOQuery(&root);
      ADD_FAILURE() << "created without the runtime";
    } catch (const platform::EOleSysError& error) {
      EXPECT_EQ(error.Message(), kNotInstalled);
    }
  }
  // A constructor that throws must leave nothing in its owner's list, or root would keep a pointer
  // to an object that was never completed.
  EXPECT_TRUE(root.Components().empty());
}

TEST(ConnectionTest, ConnectedWhileLoadingOnlyRecordsTheRequest) {
  TempDir dir;
  // With load false the components are built and wired but not opened, so the state before and
  // after Load can be compared.
  SalesForm form(StandardDatabase(dir), /*load=*/false);
  EXPECT_FALSE(form.connection->Connected());
  EXPECT_FALSE(form.products->Active());
  form.Load();
  EXPECT_TRUE(form.connection->Connected());
  EXPECT_TRUE(form.products->Active());
  EXPECT_TRUE(form.sales->Active());
  // The command text is built from lines, and the last one ends in a carriage return and line feed
  // too.
  EXPECT_EQ(form.products->CommandText(), "Select * from product100\r\n");
}

TEST(ConnectionTest, MissingFileGivesThreeReportsInOrderAndLeavesAllClosed) {
  TempDir dir;
  // Loading is put off so that the handler below is in place first and can ask the form's
  // components about their state.
  SalesForm form(dir.File("missing.mdb"), /*load=*/false);
  // Which component's loaded step is running when each box shows.
  std::vector<std::string> texts;
  std::vector<std::string> reporters;
  const auto previous = platform::SetMessageBoxHandler([&](const platform::MessageBoxRequest& box) {
    texts.push_back(box.text);
    // The loaded steps run in the order connection, products, sales, and a component counts as
    // loading until its own step begins. If products is still loading, the box is the
    // connection's; if only sales is, it is the products'; if neither is, it is the sales'.
    reporters.push_back(form.products->IsLoading() ? "connection"
                        : form.sales->IsLoading()  ? "products"
                                                   : "sales");
    return platform::MessageAnswer::Ok;
  });
  form.Load();
  // Restored before the checks, because the handler refers to locals and a failed ASSERT below
  // would return early.
  platform::SetMessageBoxHandler(previous);
  EXPECT_EQ(reporters, (std::vector<std::string>{"connection", "products", "sales"}));
  // Stops here on a wrong count, since the lines below index the texts.
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_FALSE(texts[0].empty());
  // The same engine description each time: the connection's, then each dataset's own try.
  EXPECT_EQ(texts[1], texts[0]);
  EXPECT_EQ(texts[2], texts[0]);
  EXPECT_NE(texts[0].find("missing.mdb"), std::string::npos) << texts[0];
  EXPECT_FALSE(form.connection->Connected());
  EXPECT_FALSE(form.products->Active());
  EXPECT_FALSE(form.sales->Active());
  // A closed dataset reads as being at its end and still finds its fields, but moving in it is an
  // error that starts with the component's name.
  EXPECT_TRUE(form.products->Eof());
  EXPECT_EQ(form.products->FieldByName("Product_no"), form.productFields[0]);
  EXPECT_EQ(ErrorOf([&] { form.products->Next(); }),
            "ADOQuery1: Cannot perform this operation on a closed dataset");
}

TEST(ConnectionTest, EngineFailureIsAnOleExceptionWithTheEngineDescription) {
  TempDir dir;
  SalesForm form(StandardDatabase(dir), /*load=*/false);
  form.Load();
  // Closed before the new connection string is set, so that the Open below is a fresh attempt at
  // the missing file.
  form.connection->Close();
  EXPECT_FALSE(form.sales->Active()) << "closing the connection closes its datasets";
  EXPECT_FALSE(form.products->Active());
  form.connection->SetConnectionString(ConnectionStringFor(dir.File("nowhere.mdb")));
  try {
    form.connection->Open();
    ADD_FAILURE() << "opened a missing file";
  } catch (const platform::EOleException& error) {
    EXPECT_FALSE(error.Message().empty());
    // The engine's description is passed on without a closing full stop.
    EXPECT_NE(error.Message().back(), '.');
  }
  EXPECT_FALSE(form.connection->Connected());
}

TEST(ConnectionTest, DataSetOpensItsClosedConnection) {
  TempDir dir;
  SalesForm form(StandardDatabase(dir));
  form.connection->Close();
  // Only the dataset is opened; the connection has to follow by itself.
  form.products->Open();
  EXPECT_TRUE(form.connection->Connected());
  EXPECT_TRUE(form.products->Active());
}

TEST(ConnectionTest, UnknownSettingValuesAreReadErrors) {
  TempDir dir;
  SalesForm form(StandardDatabase(dir), /*load=*/false);
  // All three settings must be refused with an exception and not skipped silently, on the
  // connection and on the dataset alike.
  EXPECT_THROW(form.connection->SetSetting("Mode", Identifier("cmSomething")),
               platform::EReadError);
  EXPECT_THROW(form.connection->SetSetting("Colour", Identifier("clRed")), platform::EReadError);
  EXPECT_THROW(form.products->SetSetting("CursorType", Identifier("ctFast")), platform::EReadError);
}

}  // namespace
}  // namespace datatest
