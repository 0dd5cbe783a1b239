// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/DesignReader.h"

#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include "TestComponents.h"
#include "platform/Exceptions.h"
#include "platform_core/DesignParser_p.h"

namespace platform_test {
namespace {

using platform::DesignValue;
using platform::EReadError;
using platform::ReadDesign;
using Strings = std::vector<std::string>;

// The shape of the main window's design: a control, a connection, two datasets with their
// fields nested, a data source; references to components created later.
const char* const kShopDesign = R"(# a window like the sales window
Form1: TTestRoot
  Left = 192
  Caption = 'Form1'
  DBGrid1: TTestItem
    Ref = DataSource1
    Columns[0].FieldName = 'product_no'
  ADOConnection1: TTestItem
    Connected = True
  ADOQuery1: TTestItem
    Ref = ADOConnection1
    Active = True
    ADOQuery1product_no: TTestItem
    ADOQuery1product_kind: TTestItem
    ADOQuery1product_item: TTestItem
    ADOQuery1product_color: TTestItem
    ADOQuery1product_size: TTestItem
    ADOQuery1product_picture: TTestItem
    ADOQuery1product_unit: TTestItem
    ADOQuery1suggest_price: TTestItem
    ADOQuery1modify_date: TTestItem
    ADOQuery1etc: TTestItem
  ADOQuery2: TTestItem
    Active = True
    ADOQuery2sale_no: TTestItem
    ADOQuery2product_no: TTestItem
    ADOQuery2product_num: TTestItem
    ADOQuery2house_no: TTestItem
    ADOQuery2etc: TTestItem
    ADOQuery2color: TTestItem
      Ref = ADOQuery1
    ADOQuery2suggest_price: TTestItem
  DataSource1: TTestItem
    Ref = ADOQuery2
)";

// Reduces components to their names, so that a failed comparison prints readable lists instead of
// pointers.
Strings Names(const std::vector<platform::TComponent*>& components) {
  Strings names;
  for (const platform::TComponent* c : components) names.push_back(c->Name());
  return names;
}

// Gives each test an empty log and a root of its own. The log is reached through free functions
// and so is shared between tests, which is why it is cleared before each one.
class DesignReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearLog(); }
  // Held by pointer so that a test can destroy the root early and look at what its destruction
  // writes to the log.
  std::unique_ptr<TTestRoot> root_ = std::make_unique<TTestRoot>(nullptr);
};

// A component is created before those nested in it, so ADOQuery1 precedes its fields here. The
// list is flat: nesting in the design does not change the owner.
TEST_F(DesignReaderTest, CreatesComponentsInDesignOrderOwnedByTheRoot) {
  ReadDesign(kShopDesign, *root_, TestClasses());
  const Strings expected = {"DBGrid1",
                            "ADOConnection1",
                            "ADOQuery1",
                            "ADOQuery1product_no",
                            "ADOQuery1product_kind",
                            "ADOQuery1product_item",
                            "ADOQuery1product_color",
                            "ADOQuery1product_size",
                            "ADOQuery1product_picture",
                            "ADOQuery1product_unit",
                            "ADOQuery1suggest_price",
                            "ADOQuery1modify_date",
                            "ADOQuery1etc",
                            "ADOQuery2",
                            "ADOQuery2sale_no",
                            "ADOQuery2product_no",
                            "ADOQuery2product_num",
                            "ADOQuery2house_no",
                            "ADOQuery2etc",
                            "ADOQuery2color",
                            "ADOQuery2suggest_price",
                            "DataSource1"};
  EXPECT_EQ(Names(root_->Components()), expected);
  EXPECT_EQ(root_->Name(), "Form1");
  for (const platform::TComponent* c : root_->Components()) EXPECT_EQ(c->Owner(), root_.get());
}

// The returned list differs from the order of creation: the root comes first, but a nested
// component comes before the one that holds it. ADOQuery1 thus follows its ten fields, and a
// dataset can rely on them when its loaded step runs.
TEST_F(DesignReaderTest, ReturnsTheLoadedStepOrder) {
  const auto order = ReadDesign(kShopDesign, *root_, TestClasses());
  const Strings expected = {"Form1",
                            "DBGrid1",
                            "ADOConnection1",
                            "ADOQuery1product_no",
                            "ADOQuery1product_kind",
                            "ADOQuery1product_item",
                            "ADOQuery1product_color",
                            "ADOQuery1product_size",
                            "ADOQuery1product_picture",
                            "ADOQuery1product_unit",
                            "ADOQuery1suggest_price",
                            "ADOQuery1modify_date",
                            "ADOQuery1etc",
                            "ADOQuery1",
                            "ADOQuery2sale_no",
                            "ADOQuery2product_no",
                            "ADOQuery2product_num",
                            "ADOQuery2house_no",
                            "ADOQuery2etc",
                            "ADOQuery2color",
                            "ADOQuery2suggest_price",
                            "ADOQuery2",
                            "DataSource1"};
  EXPECT_EQ(Names(order), expected);
  EXPECT_TRUE(LogWith("loaded").empty()) << "the reader leaves the loaded steps to its caller";
  // Reading is over, but loading is still set on all of them. The caller has to go through the
  // list and run the loaded steps; the reader only supplies the order.
  for (const platform::TComponent* c : order) {
    EXPECT_TRUE(c->IsLoading()) << c->Name();
    EXPECT_FALSE(c->IsReading()) << c->Name();
  }
}

// Follows a small design through the log. Settings apply as written, B before A; a component is
// handed to its parent after its own settings and nested components are done; references are
// resolved last, in order of creation with the root first.
TEST_F(DesignReaderTest, AppliesSettingsInDesignOrderWhileReadingAndLoading) {
  ReadDesign(R"(Form1: TTestRoot
  B = 1
  A = 2
  Item1: TTestItem
    Z = 1
    Y = 2
    Sub1: TTestItem
      X = 3
  Item2: TTestItem
    W = 4
)",
             *root_, TestClasses());
  const Strings expected = {"set Form1.B reading=1 loading=1",
                            "set Form1.A reading=1 loading=1",
                            "set Item1.Z reading=1 loading=1",
                            "set Item1.Y reading=1 loading=1",
                            "set Sub1.X reading=1 loading=1",
                            "child Item1 <- Sub1 reading=1 loading=1",
                            "child Form1 <- Item1 reading=1 loading=1",
                            "set Item2.W reading=1 loading=1",
                            "child Form1 <- Item2 reading=1 loading=1",
                            "resolve Form1",
                            "resolve Item1",
                            "resolve Sub1",
                            "resolve Item2"};
  EXPECT_EQ(Log(), expected);
  // The design says Item1 and the lookup says item1, so finding it shows that names are compared
  // without regard to letter case.
  auto* item1 = dynamic_cast<TTestItem*>(root_->FindComponent("item1"));
  ASSERT_NE(item1, nullptr);
  ASSERT_EQ(item1->children.size(), 1u);
  EXPECT_EQ(item1->children[0]->Owner(), root_.get()) << "nested components belong to the root";
}

// Covers references in both directions: DBGrid1 names DataSource1, which is created last, and
// ADOQuery2color names ADOQuery1, which exists already. Resolving while reading could not serve
// the first.
TEST_F(DesignReaderTest, FillsReferencesAfterEveryComponentExists) {
  ReadDesign(kShopDesign, *root_, TestClasses());
  const auto* grid = dynamic_cast<TTestItem*>(root_->FindComponent("DBGrid1"));
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->ref, root_->FindComponent("DataSource1"));
  const auto* color = dynamic_cast<TTestItem*>(root_->FindComponent("ADOQuery2color"));
  EXPECT_EQ(color->ref, root_->FindComponent("ADOQuery1"));
  const Strings resolves = LogWith("resolve");
  // The 22 components and the root each get one resolve step, even those without a reference.
  ASSERT_EQ(resolves.size(), 23u);
  EXPECT_EQ(resolves.front(), "resolve Form1");
  const auto firstResolve = std::find(Log().begin(), Log().end(), "resolve Form1");
  EXPECT_TRUE(std::none_of(firstResolve, Log().end(), [](const std::string& e) {
    return e.starts_with("set ");
  })) << "no setting is applied after references are filled";
}

TEST_F(DesignReaderTest, RootDestroysComponentsInReverseCreationOrder) {
  ReadDesign(kShopDesign, *root_, TestClasses());
  // Taken as strings before the root goes, since the components cannot be asked for their names
  // afterwards.
  const Strings created = Names(root_->Components());
  // The trace is switched on and the log cleared only after reading, so that the log holds nothing
  // but the destruction.
  InstallTraceSink();
  ClearLog();
  root_.reset();
  // The sink is removed before the comparison, so components destroyed by later tests no longer
  // write to it.
  platform::SetTraceSink(nullptr);
  Strings expected;
  // Walks the created names backwards: a component created later may refer to an earlier one, so
  // it must go first. The root follows its components.
  for (auto it = created.rbegin(); it != created.rend(); ++it) expected.push_back(*it + " destroy");
  expected.push_back("Form1 destroy");
  EXPECT_EQ(Log(), expected);
}

// One value as written in a design and the parts it must produce. Text and Identifier use the
// text, Number the number, Lines and Set the list; parts a kind does not use stay empty or 0.
struct ValueCase {
  const char* text;
  DesignValue::Kind kind;
  std::string textValue;
  std::int64_t number;
  Strings lines;
};

TEST_F(DesignReaderTest, ReadsEveryKindOfValue) {
  const ValueCase cases[] = {
      {"'Form1'", DesignValue::Kind::Text, "Form1", 0, {}},
      {"''", DesignValue::Kind::Text, "", 0, {}},
      {"'it''s # not a comment'", DesignValue::Kind::Text, "it's # not a comment", 0, {}},
      {"'Größe €'", DesignValue::Kind::Text, "Größe €", 0, {}},
      {"-11", DesignValue::Kind::Number, "", -11, {}},
      {"+5", DesignValue::Kind::Number, "", 5, {}},
      {"0", DesignValue::Kind::Number, "", 0, {}},
      {"9223372036854775807", DesignValue::Kind::Number, "", INT64_MAX, {}},
      {"-9223372036854775808", DesignValue::Kind::Number, "", INT64_MIN, {}},
      {"True", DesignValue::Kind::Identifier, "True", 0, {}},
      {"clBtnFace", DesignValue::Kind::Identifier, "clBtnFace", 0, {}},
      {"('Select * from product100')",
       DesignValue::Kind::Lines,
       "",
       0,
       {"Select * from product100"}},
      {"('a' 'b''c')", DesignValue::Kind::Lines, "", 0, {"a", "b'c"}},
      {"(\n      'one'  # first\n\n      'two')", DesignValue::Kind::Lines, "", 0, {"one", "two"}},
      {"()", DesignValue::Kind::Lines, "", 0, {}},
      {"[]", DesignValue::Kind::Set, "", 0, {}},
      {"[fsBold]", DesignValue::Kind::Set, "", 0, {"fsBold"}},
      {"[ dgEditing ,dgTitles,  dgIndicator ]",
       DesignValue::Kind::Set,
       "",
       0,
       {"dgEditing", "dgTitles", "dgIndicator"}},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.text);
    // A new root for each case, so that the one setting found below can only come from the current
    // text.
    TTestRoot root(nullptr);
    // A comment follows each value, so every case also proves that the value ends where it should.
    // The '#' inside the quoted text must stay, while this one is dropped.
    ReadDesign(std::string("Form1: TTestRoot\n  Value = ") + c.text + "  # comment\n", root,
               TestClasses());
    ASSERT_EQ(root.settings.size(), 1u);
    const DesignValue& v = root.settings[0].second;
    EXPECT_EQ(root.settings[0].first, "Value");
    EXPECT_EQ(v.kind, c.kind);
    EXPECT_EQ(v.text, c.textValue);
    // The smallest number is the delicate case: its digits without the sign, 9223372036854775808,
    // do not fit into std::int64_t, so the sign has to be considered before the range is judged.
    EXPECT_EQ(v.number, c.number);
    // Doubled quotes are undone inside lists as well: 'b''c' becomes b'c. The brackets, commas,
    // comments and blank lines between entries leave no trace.
    EXPECT_EQ(v.lines, c.lines);
  }
}

TEST_F(DesignReaderTest, AcceptsLineEndingsCommentsAndPaths) {
  // The design starts with a UTF-8 byte order mark and uses Windows line endings. Its second
  // comment is indented by four spaces where the settings use two, which must not count as a level
  // of nesting.
  ReadDesign(
      "\xEF\xBB\xBF# heading\r\nForm1: TTestRoot   # the root\r\n\r\n    # indented comment\r\n"
      "  Font.Name = 'Arial'\r\n  Columns[12].Title.Caption = 'x'\r\n  Item1 :  TTestItem\r\n",
      *root_, TestClasses());
  ASSERT_EQ(root_->settings.size(), 2u);
  // A path arrives as a single name with its dots and its index; taking it apart is left to the
  // component that receives the setting.
  EXPECT_EQ(root_->settings[0].first, "Font.Name");
  EXPECT_EQ(root_->settings[0].second.text, "Arial");
  EXPECT_EQ(root_->settings[1].first, "Columns[12].Title.Caption");
  ASSERT_EQ(root_->Components().size(), 1u);
  EXPECT_EQ(root_->Components()[0]->Name(), "Item1");
}

// A faulty design with the line and the part of the message it must produce. createsNothing marks
// faults that are found before the first component is created.
struct ErrorCase {
  const char* name;
  const char* design;
  // Counted from 1, with blank lines and comments included.
  int line;
  const char* detail;  // part of the message after "Design line <n>: "
  // False for faults that appear only while settings, nesting or references are applied, when
  // components exist already.
  bool createsNothing;
};

TEST_F(DesignReaderTest, RefusesBadDesignsWithTheLineAndAClearText) {
  const ErrorCase cases[] = {
      {"empty", "", 1, "the design is empty", true},
      {"only comments", "# nothing\n\n", 3, "the design is empty", true},
      {"indented root", "  Form1: TTestRoot\n", 1, "not indented", true},
      {"setting first", "Left = 1\n", 1, "must begin with its root component", true},
      {"tab indentation", "Form1: TTestRoot\n\tLeft = 1\n", 2, "a tab in the indentation", true},
      {"open quote", "Form1: TTestRoot\n  A = 'abc\n", 2, "not closed", true},
      {"missing value", "Form1: TTestRoot\n  A =\n", 2, "a value is expected", true},
      {"missing equals", "Form1: TTestRoot\n  A 5\n", 2, "'=' or ':' after A", true},
      {"not a number", "Form1: TTestRoot\n  A = 12ab\n", 2, "'12ab' is not a number", true},
      {"sign alone", "Form1: TTestRoot\n  A = -\n", 2, "a digit expected", true},
      {"too large", "Form1: TTestRoot\n  A = 9223372036854775808\n", 2, "too large", true},
      {"too small", "Form1: TTestRoot\n  A = -9223372036854775809\n", 2, "too large", true},
      {"open list", "Form1: TTestRoot\n  A = ('a'\n  'b'\n", 4,
       "the list opened at line 2 is not closed", true},
      {"list runs into a setting", "Form1: TTestRoot\n  A = ('a'\n  B = 1\n", 3,
       "a quoted text or ')' in the list expected, but 'B' found", true},
      {"list of names", "Form1: TTestRoot\n  A = (a)\n", 2, "a quoted text or ')'", true},
      {"set without comma", "Form1: TTestRoot\n  A = [a b]\n", 2, "',' or ']'", true},
      {"set over lines", "Form1: TTestRoot\n  A = [a,\n b]\n", 2, "a name in the set", true},
      {"control character", "Form1: TTestRoot\n  A = 'a\x01'\n", 2, "control character", true},
      {"lone carriage return", "Form1: TTestRoot\n  A = 1\rB = 2\n", 2,
       "unexpected byte 0x0D after the value", true},
      {"text after value", "Form1: TTestRoot\n  A = 1 2\n", 2, "unexpected '2' after the value",
       true},
      {"text after class", "Form1: TTestRoot x\n", 1, "after the class name", true},
      {"bad value start", "Form1: TTestRoot\n  A = @\n", 2, "a value expected, but '@'", true},
      {"non-ASCII name", "Form1: TTestRoot\n  Größe = 1\n", 2, "'=' or ':' after Gr", true},
      {"bad index", "Form1: TTestRoot\n  Columns[x].A = 1\n", 2, "an index of up to 9 digits",
       true},
      {"second root", "Form1: TTestRoot\nForm2: TTestRoot\n", 2, "one root component", true},
      {"uneven indentation", "Form1: TTestRoot\n    A = 1\n  B = 2\n", 3,
       "the indentation does not match", true},
      {"deeper without owner", "Form1: TTestRoot\n  A = 1\n    B = 2\n", 3,
       "the indentation does not match", true},
      {"setting after component", "Form1: TTestRoot\n  Item1: TTestItem\n  A = 1\n", 3,
       "a setting must come before the nested components", true},
      {"unknown class", "Form1: TTestRoot\n  Item1: TNothing\n", 2,
       "the class TNothing is not registered (component Item1)", true},
      {"duplicate name",
       "Form1: TTestRoot\n  Item1: TTestItem\n  Sub: TTestItem\n    ITEM1: TTestItem\n", 4,
       "a component named ITEM1 already exists (line 2)", true},
      {"name of the root", "Form1: TTestRoot\n  form1: TTestItem\n", 2,
       "a component named form1 already exists (line 1)", true},
      {"wrong root class", "Form1: TForm1\n", 1,
       "the design describes a TForm1, but the root is a TTestRoot", true},
      {"unknown setting", "Form1: TTestRoot\n  Item1: TTestItem\n    A = 1\n    Bad = 2\n", 4,
       "Error reading Item1.Bad: Property Bad does not exist", false},
      {"wrong kind of value", "Form1: TTestRoot\n  Item1: TTestItem\n    Ref = 'x'\n", 3,
       "Invalid value for Ref: a name expected", false},
      {"refused nested component", "Form1: TTestRoot\n  Leaf1: TTestLeaf\n    Item1: TTestItem\n",
       3, "Error reading Leaf1: TTestLeaf cannot hold the component Item1", false},
      {"reference not found", "Form1: TTestRoot\n  Item1: TTestItem\n\n    Ref = Nowhere\n", 2,
       "Item1: component Nowhere not found", false},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    TTestRoot root(nullptr);
    // Caught by hand because the message has to be examined. An exception of another type is not
    // caught here and fails the test.
    try {
      ReadDesign(c.design, root, TestClasses());
      ADD_FAILURE() << "no error";
    } catch (const EReadError& error) {
      const std::string prefix = "Design line " + std::to_string(c.line) + ": ";
      EXPECT_TRUE(error.Message().starts_with(prefix)) << error.Message();
      EXPECT_NE(error.Message().find(c.detail), std::string::npos) << error.Message();
    }
    if (c.createsNothing) {
      // Syntax, unknown classes, duplicate names and a wrong root class must all be checked over
      // the complete design first, which leaves the root untouched. The remaining cases make no
      // statement about what was created.
      EXPECT_TRUE(root.Components().empty());
    }
  }
}

// Reads a chain of components of exactly the permitted depth, then the same chain with one more
// level, so an error by one in either direction is noticed.
TEST_F(DesignReaderTest, NestingIsLimited) {
  std::string design = "Form1: TTestRoot\n";
  // The root is depth 0 and not counted. Depth 1 is indented by two spaces, depth 2 by four, so
  // each component is nested in the one before.
  for (int depth = 1; depth <= platform::kMaxDesignDepth; ++depth)
    design += std::string(2 * depth, ' ') + "I" + std::to_string(depth) + ": TTestItem\n";
  // The result includes the root, hence one more than the permitted depth.
  EXPECT_EQ(ReadDesign(design, *root_, TestClasses()).size(),
            static_cast<std::size_t>(platform::kMaxDesignDepth) + 1);
  design += std::string(2 * platform::kMaxDesignDepth + 2, ' ') + "Deep: TTestItem\n";
  // A second root is needed, since the first already holds components with the same names.
  TTestRoot root(nullptr);
  try {
    ReadDesign(design, root, TestClasses());
    ADD_FAILURE() << "no error";
  } catch (const EReadError& error) {
    EXPECT_EQ(error.Message(), "Design line " + std::to_string(platform::kMaxDesignDepth + 2) +
                                   ": components are nested too deeply");
  }
  // The depth is judged before anything is created, as with the faults of syntax above.
  EXPECT_TRUE(root.Components().empty());
}

// The class TBroken is known, so the design passes the checks made beforehand and the failure
// comes while components are being created. The factory's own exception type must come through,
// not an EReadError.
TEST_F(DesignReaderTest, AFailingFactoryPassesItsErrorAndTheRootKeepsWhatExists) {
  try {
    ReadDesign("Form1: TTestRoot\n  Item1: TTestItem\n  Broken1: TBroken\n", *root_, TestClasses());
    ADD_FAILURE() << "no error";
  } catch (const platform::EOleSysError& error) {
    // The message is unchanged: no "Design line" prefix is added to an error that does not come
    // from the design's text.
    EXPECT_EQ(error.Message(), "Class not registered");
  }
  // Item1 was created before the failure and stays with the root, which goes on owning it and
  // destroys it in the usual way.
  EXPECT_EQ(Names(root_->Components()), Strings{"Item1"});
  // The reading state has to be cleared on the way out of a failed read too, for the root and for
  // the component already created.
  EXPECT_FALSE(root_->IsReading()) << "a failed read leaves no component reading";
  EXPECT_FALSE(root_->Components()[0]->IsReading());
}

}  // namespace
}  // namespace platform_test
