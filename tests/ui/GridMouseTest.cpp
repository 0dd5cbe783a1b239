// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The mouse on the grid (clicks on cells and on the indicator column, double clicks, resizing
// and moving columns by their titles) and the focus leaving the grid.
#include <QImage>
#include <QScrollBar>
#include <QTest>

#include "GridFixture.h"

namespace uitest {
namespace {

class GridMouseTest : public GridTest {
 protected:
  void Drag(QPoint from, QPoint to) {
    QTest::mousePress(Grid().Viewport(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(Grid().Viewport(), (from + to) / 2);
    QTest::mouseMove(Grid().Viewport(), to);
    QTest::mouseRelease(Grid().Viewport(), Qt::LeftButton, Qt::NoModifier, to);
  }
};

TEST_F(GridMouseTest, AClickOnAnotherCellMakesItCurrent) {
  Open();
  Click(2, 1);
  EXPECT_EQ(CurrentSale(), "S-3");
  EXPECT_EQ(Grid().Row(), 2);
  EXPECT_EQ(Grid().Col(), 1);
  EXPECT_FALSE(Grid().EditorMode());
  EXPECT_TRUE(GridHasFocus());
}

TEST_F(GridMouseTest, AClickOnAnotherRowWritesTheCellAndSavesTheRow) {
  Open();
  Type("P-02");
  Click(2, 0);
  EXPECT_EQ(CurrentSale(), "S-3");
  EXPECT_FALSE(Editing());
  EXPECT_EQ(File("SELECT product_no FROM Sale110 WHERE sale_no = 'S-1'"),
            std::vector<std::string>{"P-02"});
}

TEST_F(GridMouseTest, AClickInTheSameRowWritesTheCellWithoutSaving) {
  Open();
  Type("P-02");
  Click(0, 2);
  EXPECT_EQ(Grid().Col(), 2);
  EXPECT_FALSE(Grid().EditorMode());
  EXPECT_EQ(Value("product_no"), "P-02");
  EXPECT_EQ(Grid().CellText(0, 2), "blue");
  EXPECT_TRUE(Editing());
  EXPECT_EQ(File("SELECT product_no FROM Sale110 WHERE sale_no = 'S-1'"),
            std::vector<std::string>{"P-01"});
}

TEST_F(GridMouseTest, AClickInTheIndicatorColumnMovesAndKeepsTheColumn) {
  Open();
  Key(Qt::Key_Right);
  Click(3, -1);
  EXPECT_EQ(CurrentSale(), "S-4");
  EXPECT_EQ(Grid().Col(), 1);
}

TEST_F(GridMouseTest, TheSecondClickOfADoubleClickDoesNothing) {
  Open();
  DoubleClick(2, 1);
  EXPECT_EQ(CurrentSale(), "S-3");
  EXPECT_EQ(Grid().Col(), 1);
  EXPECT_FALSE(Grid().EditorMode()) << "a second separate click would open the editor";
  Click(2, 1);
  EXPECT_TRUE(Grid().EditorMode());
}

TEST_F(GridMouseTest, AClickBelowTheRowsDoesNothing) {
  Open();
  QTest::mouseClick(Grid().Viewport(), Qt::LeftButton, Qt::NoModifier,
                    Grid().CellRect(6, 0).center());
  EXPECT_EQ(CurrentSale(), "S-1");
  EXPECT_EQ(Grid().Col(), 0);
}

TEST_F(GridMouseTest, DraggingATitlesRightBorderResizesTheColumn) {
  Open();
  const int width = Grid().Columns()[0]->Width();
  const int nextLeft = Grid().CellRect(0, 1).left();
  const QRect title = Grid().CellRect(-1, 0);
  const QPoint border(title.right() + 1, title.center().y());
  Drag(border, border + QPoint(30, 0));
  EXPECT_EQ(Grid().Columns()[0]->Width(), width + 30);
  EXPECT_TRUE(Grid().Columns()[0]->HasExplicitWidth());
  EXPECT_EQ(Grid().CellRect(0, 1).left(), nextLeft + 30);
  EXPECT_EQ(CurrentSale(), "S-1");
}

TEST_F(GridMouseTest, ADraggedColumnKeepsItsFieldAndPickList) {
  Open();
  ui::TColumn* productColumn = Grid().Columns()[0];
  productColumn->PickList().Clear();
  productColumn->PickList().Add("P-01,red,1500");
  productColumn->PickList().Add("P-02,blue,-5");
  Drag(Grid().CellRect(-1, 0).center(), Grid().CellRect(-1, 2).center());
  ASSERT_EQ(Grid().Columns().Count(), 3);
  EXPECT_EQ(Grid().Columns()[0]->FieldName(), "suggest_price");
  EXPECT_EQ(Grid().Columns()[1]->FieldName(), "color");
  EXPECT_EQ(Grid().Columns()[2], productColumn);
  EXPECT_EQ(productColumn->Index(), 2);
  EXPECT_EQ(productColumn->Field(), Sales().FindField("product_no"));
  EXPECT_EQ(productColumn->PickList().Items(),
            (std::vector<std::string>{"P-01,red,1500", "P-02,blue,-5"}));
  EXPECT_EQ(Grid().CellText(0, 2), "P-01");
  EXPECT_EQ(Grid().CellText(0, 0), "1500");
  EXPECT_EQ(Grid().Col(), 2) << "the current column moves with the column";
}

// --- Moves aimed at a row while a new row is pending ---

// Leaving a new row drops it when untouched or saves it when typed, which shifts or replaces
// the rows around it; a move the user aimed at a row must still reach that row's sale. An
// untouched new row that goes leaves the other rows where they stood on screen, so the sale
// under the pointer stays there (fault: dropping an appended row read the window again from
// the table's end, and every row moved down by one).
enum class Pending { Inserted, Appended, TypedInserted };
enum class Aim { Cell, Indicator, CtrlUp, CtrlDown, ArrowUp, ArrowDown, Up, Esc };

struct AimCase {
  const char* name;
  Pending pending;
  Aim aim;
  int offset;            // for Cell and Indicator: the clicked row, counted from the current row
  bool fromTop = false;  // or from the top row
};
// A case shows by its name in test output.
void PrintTo(const AimCase& c, std::ostream* os) {
  *os << c.name;
}

class GridAimTest : public GridMouseTest, public ::testing::WithParamInterface<AimCase> {
 protected:
  static constexpr int kSaleCol = 3;  // an added sale_no column
  int ShownSale(int row) const {
    const std::string sale = Grid().CellText(row, kSaleCol);
    return sale.empty() ? 0 : std::stoi(sale.substr(2));
  }
};

TEST_P(GridAimTest, ReachesTheSaleAimedAt) {
  Open(40, {"sale_no"});
  const AimCase& c = GetParam();
  if (c.pending == Pending::Appended) {
    Key(Qt::Key_End, Qt::ControlModifier);
    Key(Qt::Key_Down);
  } else {
    Key(Qt::Key_PageDown);
    for (int i = 0; i < Grid().VisibleRowCount() / 2; ++i) Key(Qt::Key_Up);
    Key(Qt::Key_Insert);
    if (c.pending == Pending::TypedInserted) Type("P-02");
  }
  ASSERT_TRUE(Inserting());
  const int row = Grid().Row();
  const int bottom = Grid().RowCount() - 1;
  const int clicked = (c.fromTop ? 0 : row) + c.offset;
  std::vector<std::string> others = Shown(kSaleCol);
  others.erase(others.begin() + row);
  int expected = 0;
  switch (c.aim) {
    case Aim::Cell:
    case Aim::Indicator:
      expected = ShownSale(clicked);
      Click(clicked, c.aim == Aim::Cell ? 1 : -1);
      break;
    case Aim::CtrlUp:
      expected = ShownSale(0);
      Key(Qt::Key_Up, Qt::ControlModifier);
      break;
    case Aim::CtrlDown:
      expected = ShownSale(bottom);
      Key(Qt::Key_Down, Qt::ControlModifier);
      break;
    case Aim::ArrowUp:
      expected = ShownSale(0) - 1;
      Grid().VerticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
      break;
    case Aim::ArrowDown:
      expected = ShownSale(bottom) + 1;
      Grid().VerticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
      break;
    case Aim::Up:
      expected = ShownSale(row - 1);
      Key(Qt::Key_Up);
      break;
    case Aim::Esc:
      // The row that was current before the new one: above an appended row, below an
      // inserted one.
      expected = ShownSale(c.pending == Pending::Appended ? row - 1 : row + 1);
      Key(Qt::Key_Escape);
      break;
  }
  ASSERT_GT(expected, 0);
  EXPECT_EQ(CurrentSale(), "S-" + std::to_string(expected));
  EXPECT_EQ(Grid().CellText(Grid().Row(), kSaleCol), CurrentSale());
  EXPECT_FALSE(Inserting());
  EXPECT_EQ(File("SELECT count(*) FROM Sale110"),
            std::vector<std::string>{c.pending == Pending::TypedInserted ? "41" : "40"});
  const bool scrolled = c.aim == Aim::ArrowUp || c.aim == Aim::ArrowDown;
  if (c.pending != Pending::TypedInserted && !scrolled) {
    const std::vector<std::string> shown = Shown(kSaleCol);
    ASSERT_GE(shown.size(), others.size());
    EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + others.size()), others)
        << "the other rows stay where they were shown";
    if ((c.aim == Aim::Cell || c.aim == Aim::Indicator) && clicked < row) {
      EXPECT_EQ(Grid().Row(), clicked) << "the clicked sale stays under the pointer";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Moves, GridAimTest,
    ::testing::Values(AimCase{"InsertedClickTwoRowsBelow", Pending::Inserted, Aim::Cell, 2},
                      AimCase{"InsertedClickTwoRowsAbove", Pending::Inserted, Aim::Cell, -2},
                      AimCase{"InsertedIndicatorBelow", Pending::Inserted, Aim::Indicator, 3},
                      AimCase{"InsertedCtrlUp", Pending::Inserted, Aim::CtrlUp, 0},
                      AimCase{"InsertedCtrlDown", Pending::Inserted, Aim::CtrlDown, 0},
                      AimCase{"InsertedArrowUp", Pending::Inserted, Aim::ArrowUp, 0},
                      AimCase{"InsertedArrowDown", Pending::Inserted, Aim::ArrowDown, 0},
                      AimCase{"AppendedClickTwoRowsAbove", Pending::Appended, Aim::Cell, -2},
                      AimCase{"AppendedClickTopRow", Pending::Appended, Aim::Indicator, 0, true},
                      AimCase{"AppendedCtrlUp", Pending::Appended, Aim::CtrlUp, 0},
                      AimCase{"AppendedArrowUp", Pending::Appended, Aim::ArrowUp, 0},
                      AimCase{"AppendedUp", Pending::Appended, Aim::Up, 0},
                      AimCase{"AppendedEsc", Pending::Appended, Aim::Esc, 0},
                      AimCase{"InsertedEsc", Pending::Inserted, Aim::Esc, 0},
                      AimCase{"TypedClickTwoRowsBelow", Pending::TypedInserted, Aim::Cell, 2},
                      AimCase{"TypedClickTwoRowsAbove", Pending::TypedInserted, Aim::Cell, -2},
                      AimCase{"TypedCtrlDown", Pending::TypedInserted, Aim::CtrlDown, 0}),
    [](const ::testing::TestParamInfo<AimCase>& info) { return info.param.name; });

TEST_F(GridMouseTest, TypingAfterAClickPastAnUntouchedNewRowEditsTheClickedSale) {
  Open(6);
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  Key(Qt::Key_Insert);
  Click(5, 0);
  EXPECT_EQ(CurrentSale(), "S-5");
  Click(Grid().Row(), 0);
  Type("P-03");
  Key(Qt::Key_Up);
  EXPECT_EQ(File("SELECT sale_no FROM Sale110 WHERE product_no = 'P-03' ORDER BY sale_no"),
            (std::vector<std::string>{"S-3", "S-5", "S-6"}));
}

// A click on a sale another program had deleted since it was read saved the row being
// left, then reported "ADOQuery2: Record not found.", naming neither the sale nor what had
// happened, and left the clicked column. Now the saved row stays current, with the rows as the
// file holds them now, and nothing is reported.
struct GoneAimCase {
  const char* name;
  bool insert;        // the row left is a new row typed before the third sale
  const char* sale;   // the sale current afterwards ("" for the new row)
  const char* count;  // the sales in the file afterwards
};
// A case shows by its name in test output.
void PrintTo(const GoneAimCase& c, std::ostream* os) {
  *os << c.name;
}

class GridGoneAimTest : public GridMouseTest, public ::testing::WithParamInterface<GoneAimCase> {};

// Regression: a click on a sale another program had deleted reported 'Record not found'.
TEST_P(GridGoneAimTest, AClickOnASaleAnotherProgramDeletedSavesTheRowAndStaysOnIt) {
  const GoneAimCase& c = GetParam();
  Open(10, {"sale_no"});
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  if (c.insert) Key(Qt::Key_Insert);
  Type("P-02");
  const int row = Grid().Row();
  const int aimed = row + (c.insert ? 4 : 3);
  ASSERT_EQ(Grid().CellText(aimed, 3), "S-6");
  Sqlite(path).Exec("DELETE FROM Sale110 WHERE sale_no = 'S-6'");
  Click(aimed, 1);
  EXPECT_EQ(boxes.TakeTexts(), std::vector<std::string>{});
  EXPECT_FALSE(Editing());
  EXPECT_FALSE(Inserting());
  EXPECT_EQ(CurrentSale(), c.sale);
  EXPECT_EQ(Value("product_no"), "P-02");
  EXPECT_EQ(Grid().Row(), row);
  EXPECT_EQ(Grid().Col(), 0);
  EXPECT_EQ(File("SELECT count(*) FROM Sale110"), std::vector<std::string>{c.count});
  EXPECT_EQ(File("SELECT count(*) FROM Sale110 WHERE product_no = 'P-02'"),
            std::vector<std::string>{"4"});
  // The user's next change goes into the row still shown as current.
  Type("P-03");
  Key(Qt::Key_Up);
  EXPECT_EQ(File(std::string("SELECT product_no FROM Sale110 WHERE ifnull(sale_no, '') = '") +
                 c.sale + "'"),
            std::vector<std::string>{"P-03"});
}

INSTANTIATE_TEST_SUITE_P(Rows, GridGoneAimTest,
                         ::testing::Values(GoneAimCase{"EditedSale", false, "S-3", "9"},
                                           GoneAimCase{"TypedNewRow", true, "", "10"}),
                         [](const auto& info) { return std::string(info.param.name); });

// While a column is dragged by its title, a marker in the title row shows the boundary where
// it will land; the drop then puts it exactly there. Fault: the marker showed the left edge of
// the column under the pointer while a column dragged rightwards landed after that column.
struct ColumnDropCase {
  const char* name;
  int from;                        // the column dragged by its title
  int over;                        // the column the pointer is released over
  int boundary;                    // 0 before the first column ... 3 after the last
  std::vector<std::string> order;  // the columns' fields afterwards
};
// A case shows by its name in test output.
void PrintTo(const ColumnDropCase& c, std::ostream* os) {
  *os << c.name;
}

class ColumnDropTest : public GridMouseTest, public ::testing::WithParamInterface<ColumnDropCase> {
 protected:
  // The x of the middle of the drop marker in the title row as painted, or -1 without one.
  int PaintedMarker() const {
    const QImage image = Grid().Viewport()->grab().toImage();
    const QColor marker = Grid().Viewport()->palette().color(QPalette::Highlight);
    const int y = Grid().CellRect(-1, 0).center().y();
    std::vector<int> xs;
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y) == marker) xs.push_back(x);
    if (xs.empty()) return -1;
    EXPECT_EQ(xs.size(), 3u) << "one marker, 3 pixels wide";
    return (xs.front() + xs.back()) / 2;
  }
  // The x of the line before column `boundary`, or after the last column.
  int BoundaryX(int boundary) const {
    const int count = Grid().Columns().Count();
    if (boundary < count) return Grid().CellRect(-1, boundary).left() - 1;
    const QRect last = Grid().CellRect(-1, count - 1);
    return last.right() + 1;
  }
};

// Regression: the drop marker showed another boundary than the one the column landed on.
TEST_P(ColumnDropTest, TheMarkerShowsWhereTheColumnLands) {
  const ColumnDropCase& c = GetParam();
  Open();
  const QPoint start = Grid().CellRect(-1, c.from).center();
  const QRect target = Grid().CellRect(-1, c.over);
  // Within the column itself the pointer moves past the drag distance but stays inside it.
  const QPoint end = c.over == c.from ? QPoint(target.right() - 3, start.y()) : target.center();
  const int expected = BoundaryX(c.boundary);
  QTest::mousePress(Grid().Viewport(), Qt::LeftButton, Qt::NoModifier, start);
  QTest::mouseMove(Grid().Viewport(), end);
  EXPECT_EQ(PaintedMarker(), expected);
  QTest::mouseRelease(Grid().Viewport(), Qt::LeftButton, Qt::NoModifier, end);
  EXPECT_EQ(PaintedMarker(), -1) << "the marker goes with the drag";
  std::vector<std::string> order;
  for (int col = 0; col < Grid().Columns().Count(); ++col)
    order.push_back(Grid().Columns()[col]->FieldName());
  EXPECT_EQ(order, c.order);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ColumnDropTest,
    ::testing::Values(
        ColumnDropCase{"FirstOntoLast", 0, 2, 3, {"suggest_price", "color", "product_no"}},
        ColumnDropCase{"FirstOntoSecond", 0, 1, 2, {"suggest_price", "product_no", "color"}},
        ColumnDropCase{"LastOntoFirst", 2, 0, 0, {"color", "product_no", "suggest_price"}},
        ColumnDropCase{"LastOntoSecond", 2, 1, 1, {"product_no", "color", "suggest_price"}},
        ColumnDropCase{"WithinItself", 1, 1, 1, {"product_no", "suggest_price", "color"}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Leaving the grid ---

TEST_F(GridMouseTest, LeavingTheGridDropsAnUntouchedNewRow) {
  Open();
  Key(Qt::Key_End, Qt::ControlModifier);
  Key(Qt::Key_Down);
  ASSERT_TRUE(Inserting());
  form->other->setFocus();
  EXPECT_FALSE(Inserting());
  EXPECT_EQ(Grid().RowCount(), 4);
  EXPECT_EQ(CurrentSale(), "S-4");
}

TEST_F(GridMouseTest, LeavingTheGridWritesTheCellWithoutSaving) {
  Open();
  Type("P-02");
  form->other->setFocus();
  EXPECT_TRUE(form->other->hasFocus());
  EXPECT_FALSE(Grid().EditorMode());
  EXPECT_EQ(Value("product_no"), "P-02");
  EXPECT_TRUE(Editing());
  EXPECT_EQ(File("SELECT product_no FROM Sale110 WHERE sale_no = 'S-1'"),
            std::vector<std::string>{"P-01"});
}

TEST_F(GridMouseTest, LeavingTheGridKeepsATypedNewRow) {
  Open();
  Key(Qt::Key_Insert);
  Type("P-03");
  form->other->setFocus();
  EXPECT_TRUE(Inserting());
  EXPECT_EQ(Value("product_no"), "P-03");
}

TEST_F(GridMouseTest, AFailedWriteOnLeavingPutsTheFocusBackThenReports) {
  Open(4, {"product_num"});
  Key(Qt::Key_End);
  Type("-");
  form->other->setFocus();
  EXPECT_TRUE(GridHasFocus());
  EXPECT_TRUE(boxes.Shown().empty()) << "the report comes after the focus change is handled";
  Settle();
  EXPECT_TRUE(GridHasFocus());
  EXPECT_EQ(boxes.TakeTexts(),
            std::vector<std::string>{"'-' is not a valid integer value for field 'product_num'"});
  EXPECT_TRUE(Grid().EditorMode());
  EXPECT_EQ(Grid().EditorText(), "-");
}

}  // namespace
}  // namespace uitest
