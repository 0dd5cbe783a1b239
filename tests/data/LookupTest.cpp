// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Lookup fields: the search criterion, when lookups are computed, what they find, and how
// they stay out of the table.
#include <gtest/gtest.h>

#include <algorithm>

#include "DataFixture.h"
#include "data/LookupSearch_p.h"
#include "platform/ErrorReport.h"

namespace datatest {
namespace {

// One row of the criterion table: the three inputs of data::LookupCriterion and the exact text it
// must return. A default-built key stands for a null, which is a different case from an empty
// text.
struct CriterionCase {
  const char* fieldName;
  engine::Value key;
  data::KeyDelimiting delimiting;
  const char* criterion;
};
// A case shows by the criterion it expects in test output.
void PrintTo(const CriterionCase& c, std::ostream* os) {
  *os << c.criterion;
}

class CriterionTest : public testing::TestWithParam<CriterionCase> {};

TEST_P(CriterionTest, BuildsNameOperatorDelimiterValueDelimiter) {
  const CriterionCase& c = GetParam();
  EXPECT_EQ(data::LookupCriterion(c.fieldName, c.key, c.delimiting), c.criterion);
}

using data::KeyDelimiting;
// Text is delimited by a single quote unless it holds one itself; then both ends become # and
// nothing inside is escaped or doubled, even when the text also holds a #, so a'b#c gives #a'b#c#.
// Null is written bare as Null for either delimiting, while an empty text keeps its two quotes. A
// field name with a blank in it is put in brackets.
INSTANTIATE_TEST_SUITE_P(
    Table, CriterionTest,
    testing::Values(
        CriterionCase{"product_no", std::string("P-01"), KeyDelimiting::Text,
                      "(product_no='P-01')"},
        CriterionCase{"product_no", std::string("O'Brien"), KeyDelimiting::Text,
                      "(product_no=#O'Brien#)"},
        CriterionCase{"product_no", std::string("a'b#c"), KeyDelimiting::Text,
                      "(product_no=#a'b#c#)"},
        CriterionCase{"product_no", std::string("x'); DROP TABLE Sale110; --"), KeyDelimiting::Text,
                      "(product_no=#x'); DROP TABLE Sale110; --#)"},
        CriterionCase{"product_no", std::string(""), KeyDelimiting::Text, "(product_no='')"},
        CriterionCase{"product_no", engine::Value{}, KeyDelimiting::Text, "(product_no=Null)"},
        CriterionCase{"suggest_price", std::int64_t{1500}, KeyDelimiting::None,
                      "(suggest_price=1500)"},
        CriterionCase{"suggest_price", std::int64_t{-5}, KeyDelimiting::None, "(suggest_price=-5)"},
        CriterionCase{"suggest_price", engine::Value{}, KeyDelimiting::None,
                      "(suggest_price=Null)"},
        CriterionCase{"product no", std::string("x"), KeyDelimiting::Text, "([product no]='x')"},
        CriterionCase{"modify_date", std::string("2024-01-02"), KeyDelimiting::DateTime,
                      "(modify_date=#2024-01-02#)"}));

// Whether a key is longer than a bound, measured as the criterion would carry it: text up to
// its first NUL, for a key field delimited as text only.
TEST(KeyLengthTest, MeasuresTheTextTheCriterionWouldCompare) {
  // No dataset is opened here: a field, a key and a byte bound are all the function is given. The
  // case table below holds references to these two fields, so they are declared ahead of it.
  data::TWideStringField text(nullptr);
  data::TIntegerField number(nullptr);
  using namespace std::string_literals;
  // The s suffix matters, since a plain literal would end at its first NUL. With a bound of 3,
  // "abcd\0ef" counts as 4 bytes and is longer, while "abc\0def" counts as 3 and is not. Bytes are
  // measured like text, but an integer key is not longer even with five digits, nor is a null with
  // a bound of 0, nor any text given to the integer field.
  const struct {
    const data::TField& field;
    engine::Value key;
    std::size_t bytes;
    bool longer;
  } cases[] = {
      {text, "abcd"s, 3, true},
      {text, "abc"s, 3, false},
      {text, "abcd\0ef"s, 3, true},
      {text, "abc\0def"s, 3, false},
      {text, "a\0cdefgh"s, 3, false},
      {text, engine::Bytes{'a', 'b', 'c', 'd'}, 3, true},
      {text, std::int64_t{12345}, 3, false},
      {text, engine::Value{}, 0, false},
      {number, "12345"s, 3, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // The cases have no names, so the index tells which one failed.
    SCOPED_TRACE(i);
    EXPECT_EQ(data::KeyTextLongerThan(cases[i].field, cases[i].key, cases[i].bytes),
              cases[i].longer);
  }
}

TEST(LookupSortTest, JoinsKeyNamesWithBracketsAroundBlanks) {
  EXPECT_EQ(data::LookupSortText("product_no"), "product_no");
  EXPECT_EQ(data::LookupSortText("product no; kind"), "[product no],kind");
  // Splitting trims the blanks around each name and drops empty parts, but keeps a blank inside a
  // name: " a ;; b c;" yields "a" and "b c".
  EXPECT_EQ(data::SplitFieldNames(" a ;; b c;"), (std::vector<std::string>{"a", "b c"}));
}

// Fixture with the standard database, three more sales, a loaded form and a link that records what
// the sales data source announces. The added sales cover a colour too long for its lookup field
// (P-04), a product without colour or price (P-03) and a key with a quote in it (O'Brien).
class LookupTest : public testing::Test {
 protected:
  // The sales go in before the form is built, so that its datasets open on a table that already
  // holds them. The last Take throws away what was recorded while attaching, which leaves each
  // test with an empty record to start from.
  LookupTest() {
    Sqlite db(path);
    db.Exec(
        "INSERT INTO Sale110 (sale_no, product_no) VALUES ('S-5', 'P-04'), ('S-6', 'P-03'),"
        " ('S-7', 'O''Brien');");
    form = std::make_unique<SalesForm>(path);
    link.SetDataSource(form->source);
    link.Take();
  }

  // "sale_no:color:suggest_price" for every sales row.
  std::vector<std::string> Lookups() {
    // The walk moves the sales dataset and leaves it at its end with Eof set, so a test that needs
    // a certain row afterwards has to go there itself. A null lookup adds nothing between the
    // colons, as in "S-3::".
    std::vector<std::string> rows;
    form->sales->First();
    while (!form->sales->Eof()) {
      rows.push_back(form->saleNo->AsString() + ":" + form->color->AsString() + ":" +
                     form->price->AsString());
      form->sales->Next();
    }
    return rows;
  }

  // The order of these members counts: path is initialised from dir, and destruction runs
  // backwards, so the link goes before the form it is attached to and the directory goes last.
  TempDir dir;
  std::string path = StandardDatabase(dir);
  std::unique_ptr<SalesForm> form;
  RecordingLink link;
};

TEST_F(LookupTest, EveryRowReadShowsItsProductsColourAndPrice) {
  // S-5 shows the colour cut to 30 characters, "a colour of forty bytes, well " with its final
  // blank, although the product dataset's own field gives that text whole. S-6 is blank because
  // its product P-03 has neither colour nor price.
  EXPECT_EQ(Lookups(), (std::vector<std::string>{"S-1:red:1500", "S-2:blue:-5", "S-3::", "S-4::",
                                                 "S-5:a colour of forty bytes, well :1",
                                                 "S-6::", "S-7:green:7"}));
  form->sales->First();
  // Two rows on from the first is the third row, S-3.
  form->sales->MoveBy(2);
  EXPECT_EQ(form->saleNo->AsString(), "S-3");
  // AsString gives "" for a null as well, so only IsNull can tell the two apart.
  EXPECT_TRUE(form->color->IsNull()) << "no product is a null, not an empty text";
  EXPECT_TRUE(form->price->IsNull());
}

TEST_F(LookupTest, ClosedProductDataSetGivesEmptyLookups) {
  // Only the product dataset is closed. The sales rows can still be walked, and their lookups turn
  // blank instead of raising an error.
  form->products->Close();
  EXPECT_EQ(Lookups(), (std::vector<std::string>{
                           "S-1::", "S-2::", "S-3::", "S-4::", "S-5::", "S-6::", "S-7::"}));
}

TEST_F(LookupTest, LookupsNeverMoveTheProductDataSet) {
  // The product dataset is put in the middle, on P-03, where both flags are clear. A lookup that
  // moved it, even one that came back to the same row, could show in the row or in a flag.
  form->products->Next();
  form->products->Next();
  EXPECT_EQ(form->productFields[0]->AsString(), "P-03");
  Lookups();
  EXPECT_EQ(form->productFields[0]->AsString(), "P-03");
  EXPECT_FALSE(form->products->Eof());
  EXPECT_FALSE(form->products->Bof());
  while (!form->products->Eof()) form->products->Next();
  // The same check with Eof set: the lookup for S-1 has to find P-01, far from the current row,
  // and still leave the dataset on its last row with the flag as it was.
  EXPECT_EQ(Lookups()[0], "S-1:red:1500") << "lookups work after the walk to the end";
  EXPECT_TRUE(form->products->Eof());
  EXPECT_EQ(form->productFields[0]->AsString(), "O'Brien");
}

TEST_F(LookupTest, AssigningTheKeyRecomputesBothLookupsBeforeThePost) {
  form->sales->Edit();
  // Taking the events of Edit here leaves only those of the assignment for the next Take.
  EXPECT_EQ(link.Take(), (std::vector<std::string>{"editing", "record *"}));
  form->productNo->SetAsString("P-02");
  EXPECT_EQ(form->color->AsString(), "blue");
  EXPECT_EQ(form->price->AsString(), "-5");
  // The order is part of the check: both lookups are announced before the key field itself, so
  // whoever reacts to the product_no event already reads the new colour and price.
  EXPECT_EQ(link.Take(), (std::vector<std::string>{"record color", "record suggest_price",
                                                   "record product_no"}));
  EXPECT_TRUE(form->sales->Modified());
  // Cancel brings back the stored key P-01 and with it the lookups that belong to it, not just the
  // field that was assigned.
  form->sales->Cancel();
  EXPECT_EQ(form->productNo->AsString(), "P-01");
  EXPECT_EQ(form->color->AsString(), "red");
  EXPECT_EQ(form->price->AsString(), "1500");

  form->sales->Edit();
  form->productNo->SetAsString("P-02");
  form->sales->Post();
  EXPECT_EQ(form->productNo->AsString(), "P-02");
  EXPECT_EQ(form->color->AsString(), "blue");
  // SELECT * returns the table's five columns with only the product number changed. The colour and
  // price shown on the form have no column here.
  EXPECT_EQ(Sqlite(path).Rows("SELECT * FROM Sale110 WHERE sale_no = 'S-1'"),
            (std::vector<std::vector<std::string>>{{"S-1", "P-02", "2", "H-1", "first"}}));
}

TEST_F(LookupTest, AssigningAnotherDataFieldAlsoRecomputesTheLookups) {
  form->sales->Edit();
  link.Take();
  // product_num is not the lookup key, yet assigning it runs the same computation. The values come
  // out the same, but both lookups are announced again, ahead of the assigned field.
  form->productNum->SetAsString("5");
  EXPECT_EQ(link.Take(), (std::vector<std::string>{"record color", "record suggest_price",
                                                   "record product_num"}));
  EXPECT_EQ(form->color->AsString(), "red");
  EXPECT_EQ(form->price->AsString(), "1500");
}

TEST_F(LookupTest, ALookupAssignedDirectlyIsHeldUntilTheNextComputationOnly) {
  form->sales->Edit();
  // A value put straight into a lookup field is shown, but it does not mark the row as modified
  // and is not listed among the assigned fields, so it gives Post nothing to write.
  form->color->SetAsString("pink");
  EXPECT_EQ(form->color->AsString(), "pink");
  EXPECT_FALSE(form->sales->Modified());
  EXPECT_TRUE(form->sales->AssignedFields().empty());
  // Assigning any data field computes the lookups again from the unchanged key P-01, which
  // replaces "pink" by "red".
  form->productNum->SetAsString("4");
  EXPECT_EQ(form->color->AsString(), "red");
  form->sales->Post();
  EXPECT_EQ(Sqlite(path).Rows("SELECT * FROM Sale110 WHERE sale_no = 'S-1'"),
            (std::vector<std::vector<std::string>>{{"S-1", "P-01", "4", "H-1", "first"}}));
}

TEST_F(LookupTest, NewRowsStartWithNullLookupsUntilADataFieldIsAssigned) {
  form->sales->Insert();
  EXPECT_TRUE(form->color->IsNull());
  EXPECT_TRUE(form->price->IsNull());
  form->productNo->SetAsString("P-01");
  EXPECT_EQ(form->color->AsString(), "red");
  // The first new row is dropped so that Append starts a fresh one; the checks then show that it
  // begins with a null colour just as Insert does.
  form->sales->Cancel();
  form->sales->Append();
  EXPECT_TRUE(form->color->IsNull());
  form->productNo->SetAsString("O'Brien");
  EXPECT_EQ(form->color->AsString(), "green");
  EXPECT_EQ(form->price->AsString(), "7");
}

TEST_F(LookupTest, KeysThatLookLikeSqlAreStoredAndFoundLiterally) {
  const std::string key = "x'); DROP TABLE Sale110; --";
  {
    Sqlite db(path);
    // Two products are stored, one under the whole key and one under its first 15 characters,
    // "x'); DROP TABLE". Their colours differ, so the colour found tells which form of the key was
    // searched for.
    db.Exec("INSERT INTO product100 (product_no, product_color) VALUES (?, 'evil'), (?, 'cut')",
            {key, key.substr(0, 15)});
    db.Exec("INSERT INTO Sale110 (sale_no, product_no) VALUES ('S-8', ?)", {key});
  }
  // The form is built anew so that its datasets open after these inserts.
  form = std::make_unique<SalesForm>(path);
  form->sales->Last();
  EXPECT_EQ(form->productNo->AsString(), key) << "read whole, longer than its size";
  EXPECT_EQ(form->color->AsString(), "evil");

  form->sales->First();
  form->sales->Edit();
  // Reading a stored key keeps its full length, but assigning one through the field cuts it to 15
  // characters. The lookup then works with the cut text, and Post stores that text too.
  form->productNo->SetAsString(key);
  EXPECT_EQ(form->productNo->AsString(), key.substr(0, 15));
  EXPECT_EQ(form->color->AsString(), "cut");
  form->sales->Post();
  Sqlite db(path);
  EXPECT_EQ(db.Rows("SELECT product_no FROM Sale110 WHERE sale_no = 'S-1'"),
            (std::vector<std::vector<std::string>>{{key.substr(0, 15)}}));
  // Four standard sales, three from the fixture and S-8 make eight: the table is still there and
  // no row was lost.
  EXPECT_EQ(db.Rows("SELECT count(*) FROM Sale110"),
            (std::vector<std::vector<std::string>>{{"8"}}));
}

// A key longer than every product number the lookup table holds finds nothing without a
// search (which would copy, parse and fold the whole key); shorter keys are searched as before,
// also one whose letters are longer in bytes than the product number they fold to.
TEST_F(LookupTest, AKeyLongerThanEveryProductNumberFindsNothing) {
  {
    Sqlite db(path);
    db.Exec("INSERT INTO product100 (product_no, product_color) VALUES ('ss', 'folded')");
    // S-8 has a key of 1,048,576 bytes, longer than any product number. S-9 has two long s letters
    // of two bytes each in UTF-8; these 4 bytes fold to the 2 bytes of 'ss', so a length check
    // against the matching product number alone would wrongly turn the key away.
    db.Exec("INSERT INTO Sale110 (sale_no, product_no) VALUES ('S-8', ?), ('S-9', ?)",
            {std::string(std::size_t{1} << 20, 'P'), "\u017F\u017F"});
  }
  form = std::make_unique<SalesForm>(path);
  EXPECT_EQ(Lookups(), (std::vector<std::string>{"S-1:red:1500", "S-2:blue:-5", "S-3::", "S-4::",
                                                 "S-5:a colour of forty bytes, well :1",
                                                 "S-6::", "S-7:green:7", "S-8::", "S-9:folded:"}));
  // S-9 is the last row, so one step back stands on S-8. Its key was too long to search for but is
  // still read in full.
  form->sales->Last();
  form->sales->Prior();
  EXPECT_EQ(form->productNo->AsString().size(), std::size_t{1} << 20) << "read whole";
}

TEST_F(LookupTest, TheSearchCopyIsKeptUntilTheProductDataSetCloses) {
  // Waiting makes sure the insert below comes after the copy is complete. Otherwise the new
  // product might get into the copy, and the check for a null colour would depend on timing.
  form->products->ReadFromSearchCopy();  // waits for the copy
  Sqlite(path).Exec("INSERT INTO product100 (product_no, product_color) VALUES ('P-09', 'new')");
  form->sales->Edit();
  form->productNo->SetAsString("P-09");
  EXPECT_TRUE(form->color->IsNull()) << "the search copy was made before the product came";
  form->sales->Cancel();
  // Closing gives up the copy, so the lookup after reopening searches one that includes P-09.
  form->products->Close();
  form->products->Open();
  form->sales->Edit();
  form->productNo->SetAsString("P-09");
  EXPECT_EQ(form->color->AsString(), "new");
}

// Three lookup settings for the color field and the error they must lead to. The error is written
// without its closing full stop, which the test adds.
struct BindingErrorCase {
  const char* name;
  const char* keyFields;
  const char* lookupKeyFields;
  const char* resultField;
  const char* error;
};
// A case shows by its name in test output.
void PrintTo(const BindingErrorCase& c, std::ostream* os) {
  *os << c.name;
}

class LookupBindingTest : public testing::TestWithParam<BindingErrorCase> {};

TEST_P(LookupBindingTest, OpeningTheSalesDataSetChecksTheLookupSettings) {
  TempDir dir;
  // The form is built without loading because the settings are checked when the sales dataset
  // opens; they have to be in place before Load.
  SalesForm form(StandardDatabase(dir), /*load=*/false);
  form.color->KeyFields = GetParam().keyFields;
  form.color->LookupKeyFields = GetParam().lookupKeyFields;
  form.color->LookupResultField = GetParam().resultField;
  // The recorder has to exist before Load, which is what brings up the message.
  testsupport::BoxRecorder boxes;
  form.Load();
  EXPECT_FALSE(form.sales->Active());
  // The whole list is compared, so a second message for the same fault would fail the test as
  // well.
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{std::string(GetParam().error) + "."}));
}

// An empty setting is reported as incomplete. A name that is not found is reported with the
// dataset that was searched: KeyFields belongs to the sales dataset, ADOQuery2, while the lookup
// key and the result field belong to the product dataset, ADOQuery1.
INSTANTIATE_TEST_SUITE_P(
    Table, LookupBindingTest,
    testing::Values(BindingErrorCase{"NoKeyFields", "", "product_no", "product_color",
                                     "Lookup information for field 'color' is incomplete"},
                    BindingErrorCase{"NoResultField", "product_no", "product_no", "",
                                     "Lookup information for field 'color' is incomplete"},
                    BindingErrorCase{"UnknownKeyField", "product", "product_no", "product_color",
                                     "ADOQuery2: Field 'product' not found"},
                    BindingErrorCase{"UnknownLookupKeyField", "Product_No", "product_number",
                                     "product_color",
                                     "ADOQuery1: Field 'product_number' not found"},
                    BindingErrorCase{"UnknownResultField", "product_no", "product_no", "colour",
                                     "ADOQuery1: Field 'colour' not found"}),
    [](const testing::TestParamInfo<BindingErrorCase>& info) { return info.param.name; });

// The key settings are read once, at binding, into the fields they name: any spelling that
// names one field in each dataset binds and every lookup then finds its product; any other is
// refused by name when the sales dataset opens.
struct KeySpellingCase {
  const char* name;
  const char* keyFields;
  const char* lookupKeyFields;
  const char* error;  // "" when the field binds
};
// A case shows by its name in test output.
void PrintTo(const KeySpellingCase& c, std::ostream* os) {
  *os << c.name;
}

class LookupKeySpellingTest : public testing::TestWithParam<KeySpellingCase> {};

// Regression: KeyFields = 'product_no ' bound without error and every lookup was then blank.
TEST_P(LookupKeySpellingTest, TheKeySettingsAreReadOnceAtBinding) {
  TempDir dir;
  SalesForm form(StandardDatabase(dir), /*load=*/false);
  // Both lookup fields get the same settings, but a faulty one must still give a single message,
  // the one for color.
  for (data::TField* field : {form.color, form.price}) {
    field->KeyFields = GetParam().keyFields;
    field->LookupKeyFields = GetParam().lookupKeyFields;
  }
  testsupport::BoxRecorder boxes;
  form.Load();
  const std::string error = GetParam().error;
  if (!error.empty()) {
    EXPECT_FALSE(form.sales->Active());
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{error + "."}));
    // A refused binding must not leave a key field behind in the list.
    EXPECT_TRUE(form.color->KeyFieldList().empty());
    return;
  }
  EXPECT_TRUE(boxes.Texts().empty());
  ASSERT_TRUE(form.sales->Active());
  // However the settings were spelt, the field holds the one field object they name and the name
  // as the field has it: "PRODUCT_NO" and " product_no  " both end up as "product_no".
  EXPECT_EQ(form.color->KeyFieldList(), (std::vector<data::TField*>{form.productNo}));
  EXPECT_EQ(form.color->LookupKeyFieldNames(), (std::vector<std::string>{"product_no"}));
  EXPECT_EQ(form.color->AsString(), "red");
  EXPECT_EQ(form.price->AsString(), "1500");
  // Assigning a key shows that the binding also serves later computations, not just the rows read
  // at opening.
  form.sales->Edit();
  form.productNo->SetAsString("P-02");
  EXPECT_EQ(form.color->AsString(), "blue");
  form.sales->Cancel();
  form.sales->Close();
  EXPECT_TRUE(form.color->KeyFieldList().empty()) << "a closed dataset holds no binding";
}

// The message for any setting that does not come down to exactly one name, be it none or two.
constexpr const char* kOneKeyEach =
    "Lookup field 'color' must name one key field in KeyFields and one in LookupKeyFields";
// Names are counted after splitting, so "product_no;" is one name and binds, while ";" is none. A
// lone separator is still not an empty setting, so it gets this message and not the one about
// incomplete information. In "product_no; nothing" the unknown name is reported ahead of the count
// of two.
INSTANTIATE_TEST_SUITE_P(
    Table, LookupKeySpellingTest,
    testing::Values(KeySpellingCase{"AsDesigned", "product_no", "product_no", ""},
                    KeySpellingCase{"TrailingBlank", "product_no ", "product_no", ""},
                    KeySpellingCase{"BlanksAroundBoth", "  product_no ", " product_no  ", ""},
                    KeySpellingCase{"OtherLetterCase", "Product_No", "PRODUCT_NO", ""},
                    KeySpellingCase{"TrailingSeparator", "product_no;", "product_no ;", ""},
                    KeySpellingCase{"OnlyASeparator", ";", "product_no", kOneKeyEach},
                    KeySpellingCase{"TwoKeyFields", "product_no;sale_no", "product_no;product_kind",
                                    kOneKeyEach},
                    KeySpellingCase{"TwoLookupKeyFields", "product_no", "product_no;product_kind",
                                    kOneKeyEach},
                    KeySpellingCase{"UnknownSecondKeyField", "product_no; nothing", "product_no",
                                    "ADOQuery2: Field 'nothing' not found"}),
    [](const testing::TestParamInfo<KeySpellingCase>& info) { return info.param.name; });

TEST(LookupBindingOrderTest, BindingOpensAClosedLookupDataSet) {
  TempDir dir;
  SalesForm form(StandardDatabase(dir), /*load=*/false);
  // The product dataset is told to stay closed before the load, so it can only be open afterwards
  // because binding the sales lookups opened it.
  form.products->SetSetting("Active", Identifier("False"));
  form.Load();
  EXPECT_TRUE(form.products->Active());
  EXPECT_TRUE(form.sales->Active());
  EXPECT_EQ(form.color->AsString(), "red");
}

// One stored value that does not fit its field costs only itself, in the product table and in
// the sales table alike: every sale is shown, the bad value is blank, the other products'
// lookups work, each bad value is reported once, and a save of another field of that row
// leaves the stored value exactly as it was.
TEST(BadValueTest, AValueThatDoesNotFitItsFieldCostsOnlyItself) {
  // A fraction, a word, an empty text, a whole number above the 32-bit limit of 2147483647 and a
  // blob: each is a different way for a value not to fit an integer field.
  for (const std::string stored : {"12.5", "'abc'", "''", "3000000000", "X'01'"}) {
    SCOPED_TRACE(stored);
    TempDir dir;
    const std::string path = StandardDatabase(dir);
    Sqlite(path).Exec("UPDATE product100 SET suggest_price = " + stored +
                      " WHERE product_no = 'P-02'; UPDATE Sale110 SET product_num = " + stored +
                      " WHERE sale_no = 'S-3'");
    // quote() returns the value as an SQL literal, so a change of type would show as well as a
    // change of value. It is read back after the update because the column may convert what it is
    // given.
    const std::string before =
        Sqlite(path).Rows("SELECT quote(product_num) FROM Sale110 WHERE sale_no = 'S-3'")[0][0];
    // Empties the queue, so that the count further down includes only the reports of this form.
    platform::TakeQueuedReports();
    SalesForm form(path);
    using Texts = std::vector<std::string>;
    const auto shown = [&] {
      std::vector<Texts> rows;
      for (form.sales->First(); !form.sales->Eof(); form.sales->Next()) {
        rows.push_back({form.saleNo->AsString(), form.productNum->AsString(),
                        form.color->AsString(), form.price->AsString()});
      }
      return rows;
    };
    // S-2 sells P-02 and loses only its price; the colour of the same product is still found. S-3
    // loses only its product_num.
    EXPECT_EQ(shown(), (std::vector<Texts>{{"S-1", "2", "red", "1500"},
                                           {"S-2", "1", "blue", ""},
                                           {"S-3", "", "", ""},
                                           {"S-4", "", "", ""}}));
    std::vector<std::string> reports = platform::TakeQueuedReports();
    // Sorting makes the check independent of which table was read first. "Sale110" comes before
    // "product100" because capitals sort ahead of small letters.
    std::sort(reports.begin(), reports.end());
    ASSERT_EQ(reports.size(), 2u) << testing::PrintToString(reports);
    EXPECT_TRUE(reports[0].starts_with("Table 'Sale110', row 3: column 'product_num' holds "))
        << reports[0];
    EXPECT_TRUE(reports[1].starts_with("Table 'product100', row 2: column 'suggest_price' holds "))
        << reports[1];
    EXPECT_TRUE(reports[1].ends_with("; it is shown as blank")) << reports[1];
    shown();
    EXPECT_TRUE(platform::TakeQueuedReports().empty()) << "each value is reported once";

    form.sales->First();
    form.sales->MoveBy(2);
    // Only house_no is assigned. If Post wrote every field, the blank shown for product_num would
    // replace the stored value.
    form.sales->Edit();
    form.houseNo->SetAsString("H-9");
    form.sales->Post();
    EXPECT_EQ(
        Sqlite(path).Rows("SELECT quote(product_num), house_no FROM Sale110 WHERE sale_no = 'S-3'"),
        (std::vector<Texts>{{before, "H-9"}}));
  }
}

}  // namespace
}  // namespace datatest
