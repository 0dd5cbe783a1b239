// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The design settings of the grid, the connection, the query and the fields go through one
// decoder: an enumeration or set member it does not know is "Invalid property value", and a
// number is taken only when the setting can hold it, never cut down to fit.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/TADOConnection.h"
#include "data/TADOQuery.h"
#include "data/TField.h"
#include "platform/DesignValue.h"
#include "platform/Exceptions.h"
#include "platform/TComponent.h"
#include "tests/support/TestSupport.h"
#include "ui/TDBGrid.h"

namespace uitest {
namespace {

using testsupport::Identifier;
using testsupport::Number;
using testsupport::Set;

// The case table holds this tag instead of a component, because a component needs a root that
// lives as long as the test using it. `Made` turns the tag into the real object.
enum class Make { Grid, Connection, Query, Field };

struct SettingCase {
  const char* what;
  Make make;
  // The path handed to `SetSetting`. `Columns[0].Width` reaches into the grid's first column,
  // while a plain name such as `Size` addresses the component itself.
  const char* setting;
  platform::DesignValue value;
  // Empty: the value is taken; else the start of the error's message.
  std::string error;
};

// GoogleTest finds this overload by argument-dependent lookup when it prints a parameter. Without
// it, a failure would show the struct's raw bytes.
void PrintTo(const SettingCase& c, std::ostream* os) {
  *os << c.what;
}

// The names given here are part of the expected results: a refused enumeration reports itself as,
// say, "Error reading ADOQuery1.LockType", so renaming a component means changing the table too.
// The component is handed to `root` and no caller deletes it, so use the reference while `root`
// lives.
platform::TComponent& Made(Make make, platform::TComponent& root) {
  platform::TComponent* made = nullptr;
  switch (make) {
    case Make::Grid:
      made = new ui::TDBGrid(&root);
      made->SetName("DBGrid1");
      // The column cases write to `Columns[0]`, so the first column is given its field before a
      // case runs. The lambda is called on the spot and yields a value with just its text filled
      // in.
      made->SetSetting("Columns[0].FieldName", [] {
        platform::DesignValue text;
        text.text = "product_no";
        return text;
      }());
      break;
    case Make::Connection:
      made = new data::TADOConnection(&root);
      made->SetName("ADOConnection1");
      break;
    case Make::Query:
      made = new data::TADOQuery(&root);
      made->SetName("ADOQuery1");
      break;
    case Make::Field:
      made = new data::TWideStringField(&root);
      made->SetName("ADOQuery1product_no");
      break;
  }
  // The pointer is still null when no case matched, so a new `Make` member needs its own case
  // above.
  return *made;
}

class DesignSettingTest : public ::testing::TestWithParam<SettingCase> {};

TEST_P(DesignSettingTest, TakesWhatFitsAndRefusesTheRest) {
  const SettingCase& c = GetParam();
  platform::TComponent root(nullptr);
  platform::TComponent& component = Made(c.make, root);
  if (c.error.empty()) {
    EXPECT_NO_THROW(component.SetSetting(c.setting, c.value));
    // Returning here keeps an accepted value from being set a second time by the refusal half
    // below.
    return;
  }
  try {
    component.SetSetting(c.setting, c.value);
    // Reached when `SetSetting` returns normally, which is a failure for a case that expects an
    // error.
    ADD_FAILURE() << "taken";
  } catch (const platform::EReadError& error) {
    // The messages are compared for equality, so a case spells out the full text, including the
    // range at its end.
    EXPECT_EQ(error.Message(), c.error);
  }
}

// A `std::string` rather than a character pointer, so that a literal can be joined to it with `+`.
const std::string kInvalid = ": Invalid property value";

// The numbers past the limit are chosen so that cutting them to 32 bits would give a believable
// setting: 4294967416 is 2^32 + 120 and would become width 120, -4294967289 is -2^32 + 7 and would
// become 7 rows, and 4294967306 would become 10. Column numbers may be negative, whereas the
// field's sizes start at 0. The first member of a case becomes part of the test's name, so it must
// be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, DesignSettingTest,
    ::testing::Values(
        SettingCase{"GridOptions", Make::Grid, "Options", Set({"dgEditing", "dgTabs"}), ""},
        SettingCase{"GridUnknownOption", Make::Grid, "Options", Set({"dgEditing", "dgFast"}),
                    "Error reading DBGrid1.Options" + kInvalid},
        SettingCase{"GridOptionsNotASet", Make::Grid, "Options", Identifier("dgEditing"),
                    "Error reading DBGrid1.Options" + kInvalid},
        SettingCase{"ButtonStyle", Make::Grid, "Columns[0].ButtonStyle", Identifier("cbsNone"), ""},
        // A stored design may name the ellipsis button, which the program reads as no button.
        SettingCase{"ButtonStyleEllipsis", Make::Grid, "Columns[0].ButtonStyle",
                    Identifier("cbsEllipsis"), ""},
        SettingCase{"UnknownButtonStyle", Make::Grid, "Columns[0].ButtonStyle",
                    Identifier("cbsBig"),
                    "Error reading DBGrid1.Columns[0].ButtonStyle" + kInvalid},
        SettingCase{"ColumnWidth", Make::Grid, "Columns[0].Width", Number(120), ""},
        SettingCase{"ColumnWidthPastInt", Make::Grid, "Columns[0].Width", Number(4294967416),
                    "Invalid value for Columns[0].Width: 4294967416 is outside "
                    "-2147483648..2147483647"},
        SettingCase{"DropDownRowsPastInt", Make::Grid, "Columns[0].DropDownRows",
                    Number(-4294967289),
                    "Invalid value for Columns[0].DropDownRows: -4294967289 is outside "
                    "-2147483648..2147483647"},
        SettingCase{"Mode", Make::Connection, "Mode", Identifier("cmShareDenyNone"), ""},
        SettingCase{"UnknownMode", Make::Connection, "Mode", Identifier("cmSomething"),
                    "Error reading ADOConnection1.Mode" + kInvalid},
        SettingCase{"CursorType", Make::Query, "CursorType", Identifier("ctStatic"), ""},
        SettingCase{"UnknownCursorType", Make::Query, "CursorType", Identifier("ctFast"),
                    "Error reading ADOQuery1.CursorType" + kInvalid},
        SettingCase{"LockType", Make::Query, "LockType", Identifier("ltOptimistic"), ""},
        SettingCase{"UnknownLockType", Make::Query, "LockType", Identifier("ltNone"),
                    "Error reading ADOQuery1.LockType" + kInvalid},
        SettingCase{"FieldKind", Make::Field, "FieldKind", Identifier("fkLookup"), ""},
        SettingCase{"UnknownFieldKind", Make::Field, "FieldKind", Identifier("fkCalculated"),
                    "Error reading ADOQuery1product_no.FieldKind" + kInvalid},
        SettingCase{"Size", Make::Field, "Size", Number(15), ""},
        SettingCase{"SizeLargestInt", Make::Field, "Size", Number(2147483647), ""},
        SettingCase{"SizePastInt", Make::Field, "Size", Number(5000000000),
                    "Invalid value for Size: 5000000000 is outside 0..2147483647"},
        SettingCase{"NegativeSize", Make::Field, "Size", Number(-1),
                    "Invalid value for Size: -1 is outside 0..2147483647"},
        SettingCase{"DisplayWidthPastInt", Make::Field, "DisplayWidth", Number(4294967306),
                    "Invalid value for DisplayWidth: 4294967306 is outside 0..2147483647"}),
    [](const auto& info) { return std::string(info.param.what); });

// A stored design's ellipsis button reads as no button: the column offers no list.
TEST(DesignSettingTest, AnEllipsisButtonReadsAsNoButton) {
  platform::TComponent root(nullptr);
  auto* grid = new ui::TDBGrid(&root);
  grid->SetName("DBGrid1");
  grid->SetSetting("Columns[0].FieldName", testsupport::Text("product_no"));
  grid->SetSetting("Columns[0].ButtonStyle", Identifier("cbsEllipsis"));
  // The table above shows just that the ellipsis name is accepted; reading the style back shows
  // what it was turned into.
  EXPECT_EQ(grid->Columns()[0]->ButtonStyle(), ui::TColumnButtonStyle::cbsNone);
}

// A refused size leaves the field as it was, not narrowed to what the low bits say.
TEST(DesignSettingTest, ARefusedSizeLeavesTheFieldsSize) {
  platform::TComponent root(nullptr);
  auto* field = new data::TWideStringField(&root);
  // A known size is stored first, so that the last check can tell "unchanged" from "overwritten".
  // The low 32 bits of 5000000000 would give 705032704.
  field->SetSetting("Size", Number(15));
  EXPECT_THROW(field->SetSetting("Size", Number(5000000000)), platform::EReadError);
  EXPECT_EQ(field->Size(), 15);
}

}  // namespace
}  // namespace uitest
