// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// What the grid shows: its columns bound to the sales fields, captions and widths, the rows it
// holds, the indicator marks, the selection and the blank row of an empty or closed table.
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QScreen>
#include <QScrollBar>

#include "GridFixture.h"
#include "platform/Exceptions.h"

namespace uitest {
namespace {

using ui::TIndicatorMark;

// Adds nothing to GridTest. It gives these tests their own suite name and is the base
// HugeValueTest extends with a different SetUp().
class GridDisplayTest : public GridTest {};

TEST_F(GridDisplayTest, ShowsTheDesignsThreeColumnsBoundToTheSalesFields) {
  Open();
  ASSERT_EQ(Grid().Columns().Count(), 3);
  const char* names[] = {"product_no", "suggest_price", "color"};
  for (int col = 0; col < 3; ++col) {
    const ui::TColumn& column = *Grid().Columns()[col];
    EXPECT_EQ(column.Field(), Sales().FindField(names[col]));
    EXPECT_EQ(column.Title().Caption(), names[col]);
    EXPECT_EQ(column.ButtonStyle(), ui::TColumnButtonStyle::cbsAuto);
    EXPECT_EQ(column.DropDownRows(), 7);
    EXPECT_FALSE(column.ReadOnly());
    // No width was set, so Width() is the computed one, which the next test works out from the
    // fonts.
    EXPECT_FALSE(column.HasExplicitWidth());
    // The creation handler fills the product-number column's list; the others stay empty.
    EXPECT_EQ(column.PickList().Count(), col == 0 ? 3u : 0u);
  }
  // The second and third columns follow the product number: rows 1 and 4 both hold P-01 and both
  // show 1500 and red, while P-03 shows blanks in both.
  EXPECT_EQ(Shown(0), (std::vector<std::string>{"P-01", "P-02", "P-03", "P-01"}));
  EXPECT_EQ(Shown(1), (std::vector<std::string>{"1500", "-5", "", "1500"}));
  EXPECT_EQ(Shown(2), (std::vector<std::string>{"red", "blue", "", "red"}));
}

TEST_F(GridDisplayTest, SizesColumnsAndRowsFromTheFonts) {
  Open();
  const QFontMetrics font(Grid().Widget()->font());
  const QFontMetrics title(Grid().TitleFont());
  const int zero = font.horizontalAdvance(QLatin1Char('0'));
  const int displayWidths[] = {15, 30, 30};
  const char* captions[] = {"product_no", "suggest_price", "color"};
  for (int col = 0; col < 3; ++col) {
    // The wider of the two wins: room for the field's display width in zeros, or the caption, each
    // with 4 pixels added. With a zero 8 pixels wide, product_no needs 15 * 8 + 4 = 124, so a
    // caption of 70 pixels (74 with its margin) does not widen it.
    const int expected = std::max(zero * displayWidths[col] + 4,
                                  title.horizontalAdvance(QString(captions[col])) + 4);
    EXPECT_EQ(Grid().Columns()[col]->Width(), expected) << captions[col];
    EXPECT_EQ(Grid().CellRect(0, col).width(), expected);
  }
  EXPECT_EQ(Grid().RowHeight(), font.height() + 3 + 1);
  EXPECT_EQ(Grid().TitleHeight(), title.height() + 4 + 1);
  EXPECT_EQ(Grid().CellRect(-1, -1).width(), 11);
  EXPECT_EQ(Grid().CellRect(0, 0).left(), 12);
  // Width() leaves out the one pixel between columns, so it is added here: a first column 124 wide
  // puts the second at 12 + 124 + 1 = 137.
  EXPECT_EQ(Grid().CellRect(0, 1).left(), 12 + Grid().Columns()[0]->Width() + 1);
  // RowHeight() and TitleHeight() already include their last pixel, so row tops add up without a
  // further 1, unlike the column lefts above.
  EXPECT_EQ(Grid().CellRect(1, 0).top(), Grid().TitleHeight() + Grid().RowHeight());
}

TEST_F(GridDisplayTest, HoldsOnlyTheVisibleRows) {
  Open(200);
  const int visible = Grid().VisibleRowCount();
  // The view must be smaller than the table, or the held-row checks below would also pass for a
  // grid that loads every record.
  ASSERT_GT(visible, 3);
  ASSERT_LT(visible, 200);
  const int dataHeight = Grid().Viewport()->height() - Grid().TitleHeight();
  // Integer division drops a row that fits only in part: 410 pixels with rows of 20 count as 20
  // rows, not 21.
  EXPECT_EQ(visible, dataHeight / Grid().RowHeight());
  EXPECT_EQ(Grid().RowCount(), visible);
  EXPECT_EQ(Sales().HeldRowCount(), visible);
  // Product numbers repeat every three rows. With 20 visible rows the last index is 19, and 19 % 3
  // + 1 = 2 gives P-02.
  EXPECT_EQ(Grid().CellText(visible - 1, 0), "P-0" + std::to_string((visible - 1) % 3 + 1));
  // One index past the held rows reads as empty text; it neither fails nor fetches another record.
  EXPECT_EQ(Grid().CellText(visible, 0), "");
}

TEST_F(GridDisplayTest, MarksTheCurrentRowByTheDatasetsState) {
  Open();
  EXPECT_EQ(Grid().Indicator(0), TIndicatorMark::Browse);
  EXPECT_EQ(Grid().Indicator(1), TIndicatorMark::None);
  Key(Qt::Key_Down);
  EXPECT_EQ(Grid().Indicator(0), TIndicatorMark::None);
  EXPECT_EQ(Grid().Indicator(1), TIndicatorMark::Browse);
  Type("P");
  EXPECT_EQ(Grid().Indicator(1), TIndicatorMark::Edit);
  // The first Esc only closes the editor and leaves the row in editing; the second cancels the
  // row. Both are needed for Insert to start from a row that is merely browsed.
  Key(Qt::Key_Escape);
  Key(Qt::Key_Escape);
  Key(Qt::Key_Insert);
  EXPECT_EQ(Grid().Indicator(1), TIndicatorMark::Insert);
  // The new row takes the current row's place at index 1 and pushes P-02 down to index 2.
  EXPECT_EQ(Grid().CellText(1, 0), "");
  EXPECT_EQ(Grid().CellText(2, 0), "P-02");
}

TEST_F(GridDisplayTest, HighlightsTheCurrentCellOnlyWhileFocused) {
  Open();
  const QRect cell = Grid().CellRect(0, 0);
  // Samples the cell's background just inside its lower right corner, away from the text, whose
  // pixels could match neither colour.
  const QPoint corner = cell.bottomRight() - QPoint(2, 1);
  const QColor highlight = Grid().Widget()->palette().color(QPalette::Highlight);
  const QColor base = Grid().Widget()->palette().color(QPalette::Base);
  EXPECT_EQ(Grid().Viewport()->grab().toImage().pixelColor(corner), highlight);
  form->other->setFocus();
  // grab() renders the widget anew, so no pending paint event has to be waited for after the focus
  // change.
  EXPECT_EQ(Grid().Viewport()->grab().toImage().pixelColor(corner), base);
}

TEST_F(GridDisplayTest, EmptyTableShowsOneBlankRow) {
  Open(0);
  EXPECT_EQ(Grid().RowCount(), 1);
  EXPECT_EQ(Shown(0), std::vector<std::string>{""});
  // The blank row belongs to the grid alone: RowCount() is 1 while the dataset holds no record, so
  // a grid row index does not prove that a record exists.
  EXPECT_EQ(Sales().HeldRowCount(), 0);
}

TEST_F(GridDisplayTest, ClosedDatasetShowsTitlesAndOneBlankRowAndIgnoresKeys) {
  Open();
  Sales().Close();
  EXPECT_EQ(Grid().RowCount(), 1);
  EXPECT_EQ(Shown(0), std::vector<std::string>{""});
  EXPECT_EQ(Grid().Indicator(0), TIndicatorMark::None);
  // On an open dataset keys such as these move, open the editor or start a row. Here they must
  // leave the editor shut and must not reopen the dataset.
  for (int key : {Qt::Key_Down, Qt::Key_F2, Qt::Key_Insert, Qt::Key_Return, Qt::Key_A}) Key(key);
  Key(Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_FALSE(Grid().EditorMode());
  EXPECT_FALSE(Sales().Active());
  EXPECT_EQ(Grid().Columns()[0]->Title().Caption(), "product_no");
}

TEST_F(GridDisplayTest, ColumnWithoutAFieldIsEmptyNarrowAndSkippedByTab) {
  // Names passed to Open() become columns after the three of the design, so this one has index 3.
  Open(4, {"no_such_field"});
  const ui::TColumn& column = *Grid().Columns()[3];
  EXPECT_EQ(column.Field(), nullptr);
  EXPECT_EQ(column.Title().Caption(), "no_such_field");
  // There is no field whose display width could be measured, so the width is a fixed 64 and not
  // the font formula.
  EXPECT_EQ(column.Width(), 64);
  EXPECT_EQ(Grid().CellText(0, 3), "");
  Key(Qt::Key_End);
  EXPECT_EQ(Grid().Col(), 3);
  Type("x");
  EXPECT_FALSE(Editing());
  EXPECT_EQ(Grid().EditorText(), "");
  // Home moves the caret while an editor is open and the column only when none is, so Esc comes
  // first.
  Key(Qt::Key_Escape);
  Key(Qt::Key_Home);
  // The Tabs go from column 0 to 1, to 2, then past column 3 to column 0 of the next row, S-2.
  // End, in contrast, does stop on the column without a field.
  Key(Qt::Key_Tab);
  Key(Qt::Key_Tab);
  Key(Qt::Key_Tab);
  EXPECT_EQ(Grid().Col(), 0);
  EXPECT_EQ(CurrentSale(), "S-2");
}

TEST_F(GridDisplayTest, VerticalBarHasFivePositions) {
  Open(50);
  QScrollBar& bar = *Grid().VerticalScrollBar();
  EXPECT_EQ(bar.minimum(), 0);
  EXPECT_EQ(bar.maximum(), 4);
  EXPECT_EQ(bar.value(), 0);
  Key(Qt::Key_Down);
  // The bar does not count rows: the second of 50 already stands at 2, the middle. The first row
  // gives 0 and the last gives 4.
  EXPECT_EQ(bar.value(), 2);
  Key(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(bar.value(), 4);
}

TEST_F(GridDisplayTest, HorizontalBarAppearsWhenColumnsAreWiderThanTheGrid) {
  Open();
  EXPECT_EQ(Grid().HorizontalScrollBar()->maximum(), 0);
  Grid().Columns()[2]->SetWidth(2000);
  EXPECT_GT(Grid().HorizontalScrollBar()->maximum(), 0);
  Key(Qt::Key_End);
  // A cell 2000 pixels wide need not fit whole, so only its left edge is checked: not under the
  // indicator column, which ends before 12, and inside the viewport.
  const QRect cell = Grid().CellRect(0, 2);
  EXPECT_GE(cell.left(), 12);
  EXPECT_LT(cell.left(), Grid().Viewport()->width());
}

// --- Huge stored values ---

// A sale with a 10 MB product number made every repaint lay the whole text out before
// clipping it (about 3 s a paint), so the window froze and a typed key took seconds to reach
// the editor. Whatever a stored value's length, the grid, its editor and both lists now hand
// the text layout only what their space can show, and never half a character.
class HugeValueTest : public GridDisplayTest {
 protected:
  static constexpr const char* kSmile = "\xF0\x9F\x98\x80";  // 4 bytes, two UTF-16 units

  // The values are stored before the window opens the file, so its first paint already meets them.
  // The tests of this suite use this window and do not call Open().
  void SetUp() override {
    path = SalesDatabase(dir);
    Sqlite db(path);
    // S-1's product number: 2.5 million four-byte characters (10 MB); P-02's colour, shown on
    // S-2 and in the product lists: 'c' and ten million digits.
    db.Exec(std::string("UPDATE Sale110 SET product_no = replace(hex(zeroblob(1250000)), '0', '") +
            kSmile + "') WHERE sale_no = 'S-1';" +
            "UPDATE product100 SET product_color = 'c' || hex(zeroblob(5000000))"
            " WHERE product_no = 'P-02'");
    form = std::make_unique<SalesWindow>(path);
    form->Show();
  }

  // Checks that `widget` paints only short texts, and returns the one that starts with
  // `start`.
  static QString PaintedStartingWith(QWidget& widget, const QString& start) {
    QString found;
    for (const QString& text : PaintedTexts(widget)) {
      // The limit grows with the widget and not with the stored text: 300 pixels allow 2 * (300 +
      // 16) = 632 UTF-16 units. If several texts match, the last one in the list is returned.
      EXPECT_LT(text.size(), 2 * (widget.width() + 16)) << "at most the characters that fit";
      if (text.startsWith(start)) found = text;
    }
    EXPECT_FALSE(found.isEmpty()) << "no text starting with " << start.toStdString();
    return found;
  }
};

// Regression: a 10 MB product number froze the window: each paint laid the whole text out.
TEST_F(HugeValueTest, TheGridPaintsOnlyWhatFitsInTheCells) {
  // The field still holds all ten million bytes; only what is painted gets cut.
  ASSERT_EQ(Sales().FieldByName("product_no")->AsString().size(), 10'000'000u);
  const QString smiles = PaintedStartingWith(*Grid().Viewport(), QString::fromUtf8(kSmile));
  EXPECT_EQ(smiles.size() % 2, 0) << "whole characters only";
  EXPECT_EQ(smiles.back().isLowSurrogate(), true);
  // A lower limit, so that cutting too much fails as well: a cell 124 wide asks for 2 * 124 / 20 =
  // 12 units, which is six characters.
  EXPECT_GE(smiles.size(), 2 * Grid().CellRect(0, 0).width() / 20) << "the cell is filled";
  const QString digits = PaintedStartingWith(*Grid().Viewport(), "c000");
  EXPECT_GE(digits.size(), Grid().CellRect(1, 2).width() / 10);
}

TEST_F(HugeValueTest, TheEditorHoldsOnlyTheFieldsSize) {
  Key(Qt::Key_F2);
  ASSERT_TRUE(Grid().EditorMode());
  // 15 UTF-16 units hold seven of the two-unit characters, never half of the eighth.
  std::string seven;
  for (int i = 0; i < 7; ++i) seven += kSmile;
  EXPECT_EQ(Grid().EditorText(), seven);
  Key(Qt::Key_Escape);
  // The huge number is replaced as any other.
  Type("P-03");
  Key(Qt::Key_Down);
  EXPECT_EQ(File("SELECT product_no FROM Sale110 WHERE sale_no = 'S-1'"),
            std::vector<std::string>{"P-03"});
  // Down has moved to S-2, whose product is P-02, so End lands on the huge colour.
  Key(Qt::Key_End);
  Key(Qt::Key_F2);
  EXPECT_EQ(Grid().EditorText(), "c" + std::string(29, '0')) << "the colour field's size, 30";
}

TEST_F(HugeValueTest, TheListsMeasureAndPaintOnlyWhatFits) {
  const int screen = Grid().Widget()->screen()->geometry().width();
  // The product-number cell's pick list holds "P-02,c000...,-5", ten million characters.
  Key(Qt::Key_F2);
  Key(Qt::Key_Down, Qt::AltModifier);
  QWidget* pick = QApplication::activePopupWidget();
  ASSERT_NE(pick, nullptr);
  EXPECT_LE(pick->width(), screen) << "no wider than the screen";
  PaintedStartingWith(*pick, "P-02,c000");
  // The first Esc closes only the list, the second the editor. With the editor still open, End
  // would move its caret and not the column.
  Key(Qt::Key_Escape);
  Key(Qt::Key_Escape);
  // The colour list shows P-02's colour.
  Key(Qt::Key_End);
  Key(Qt::Key_F2);
  Key(Qt::Key_Down, Qt::AltModifier);
  QWidget* lookup = QApplication::activePopupWidget();
  ASSERT_NE(lookup, nullptr);
  PaintedStartingWith(*lookup, "c000");
  Key(Qt::Key_Escape);
}

// --- Design settings ---

using testsupport::Number;
using testsupport::Text;

TEST(GridDesignTest, RefusesSettingsItDoesNotKnow) {
  platform::TComponent root(nullptr);
  auto* grid = new ui::TDBGrid(&root);
  grid->SetName("DBGrid1");
  grid->SetSetting("Columns[0].FieldName", Text("a"));
  // An index equal to the count adds a column, as Columns[0] just did; index 2 would leave a gap
  // at 1. The count at the end shows that a refused setting adds no column.
  EXPECT_THROW(grid->SetSetting("Columns[2].FieldName", Text("b")), platform::EReadError);
  EXPECT_THROW(grid->SetSetting("Columns[0].Colour", Text("b")), platform::EReadError);
  EXPECT_THROW(grid->SetSetting("Columns[x].FieldName", Text("b")), platform::EReadError);
  EXPECT_THROW(grid->SetSetting("TitleFont.Size", Number(3)), platform::EReadError);
  EXPECT_THROW(grid->SetSetting("Colour", Number(3)), platform::EReadError);
  EXPECT_EQ(grid->Columns().Count(), 1);
}

TEST(GridDesignTest, ADataSourceNameThatIsNoDataSourceIsAnError) {
  platform::TComponent root(nullptr);
  auto* grid = new ui::TDBGrid(&root);
  grid->SetName("DBGrid1");
  platform::DesignValue name;
  name.kind = platform::DesignValue::Kind::Identifier;
  name.text = "DBGrid1";
  // Setting the name succeeds, because it is looked up only by ResolveReferences(). The name does
  // exist there, but it belongs to the grid itself, which is the wrong kind of component.
  grid->SetSetting("DataSource", name);
  EXPECT_THROW(grid->ResolveReferences(root), platform::EReadError);
}

TEST(GridDesignTest, TitleFontFollowsTheDesignThenTheWindowsFont) {
  platform::TComponent root(nullptr);
  auto* grid = new ui::TDBGrid(&root);
  // The sign is dropped: a height of -20 becomes a pixel size of 20.
  grid->SetSetting("TitleFont.Height", Number(-20));
  EXPECT_EQ(grid->TitleFont().pixelSize(), 20);
  QFont font = grid->Widget()->font();
  font.setPixelSize(14);
  // The parent's font replaces the design's title size as well as the cells' font, so both end at
  // 14.
  grid->ParentFontChanged(font);
  EXPECT_EQ(grid->TitleFont().pixelSize(), 14);
  EXPECT_EQ(grid->Widget()->font().pixelSize(), 14);
}

}  // namespace
}  // namespace uitest
