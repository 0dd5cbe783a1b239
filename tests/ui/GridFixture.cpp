// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "GridFixture.h"

#include <unistd.h>

#include <QApplication>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QPaintEngine>
#include <QTest>
#include <atomic>
#include <stdexcept>

namespace uitest {
namespace {

// A paint engine that draws nothing and keeps the text of every text item it is given.
class TextRecordingEngine : public QPaintEngine {
 public:
  // Claiming every feature makes QPainter hand its operations straight to this engine instead of
  // emulating some of them first.
  TextRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState&) override {}
  void drawTextItem(const QPointF&, const QTextItem& item) override {
    texts.push_back(item.text());
  }
  void drawRects(const QRectF*, int) override {}
  void drawLines(const QLineF*, int) override {}
  void drawPath(const QPainterPath&) override {}
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
  Type type() const override { return QPaintEngine::User; }
  std::vector<QString> texts;
};

// Pairs the recording engine with a surface of a given size. QPaintDevice declares paintEngine()
// const while QPainter needs a mutable engine, hence the mutable member. The recorded texts live
// as long as the device.
class TextRecordingDevice : public QPaintDevice {
 public:
  explicit TextRecordingDevice(QSize size) : size_(size) {}
  QPaintEngine* paintEngine() const override { return &engine; }
  mutable TextRecordingEngine engine;

 protected:
  int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
      case PdmWidth:
        return size_.width();
      case PdmHeight:
        return size_.height();
      case PdmWidthMM:
        // Millimetres at 96 dpi: size * 25.4 / 96, scaled by ten to stay in integers. 960 pixels
        // give 254 mm; 100 give 26, rounded down.
        return size_.width() * 254 / 960;
      case PdmHeightMM:
        return size_.height() * 254 / 960;
      case PdmNumColors:
        return 0x7fffffff;
      case PdmDepth:
        return 32;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY:
        return 96;
      case PdmDevicePixelRatio:
        return 1;
      case PdmDevicePixelRatioScaled:
        return static_cast<int>(devicePixelRatioFScale());
      default:
        return QPaintDevice::metric(metric);
    }
  }

 private:
  QSize size_;
};

}  // namespace

// Renders the widget and its children into a recording device, so the result holds the texts in
// the order they were painted, with one entry for each text item.
std::vector<QString> PaintedTexts(QWidget& widget) {
  TextRecordingDevice device(widget.size());
  widget.render(&device);
  return device.engine.texts;
}

// Builds the file that Open() hands to the window: three products, one of them with a NULL colour
// and price, and the given number of sales. With 0 the sales table stays empty.
std::string SalesDatabase(const TempDir& dir, int sales) {
  const std::string path = dir.File("db2.mdb");
  Sqlite db(path);
  testsupport::CreateSalesTables(db, {.checked = true});
  db.Exec(
      "INSERT INTO product100 (product_no, product_color, suggest_price) VALUES"
      " ('P-01', 'red', 1500), ('P-02', 'blue', -5), ('P-03', NULL, NULL);");
  std::string insert = "BEGIN;";
  for (int i = 1; i <= sales; ++i) {
    // The product numbers cycle through the three products: sale 3 gets (3 - 1) % 3 + 1 = 3, sale
    // 4 gets 1 again. Four sales therefore show P-01, P-02, P-03, P-01, which tests compare
    // against.
    insert += "INSERT INTO Sale110 (sale_no, product_no, product_num) VALUES ('S-" +
              std::to_string(i) + "', 'P-0" + std::to_string((i - 1) % 3 + 1) + "', 1);";
  }
  db.Exec(insert + "COMMIT;");
  return path;
}

// The handler captures this, so the counter must stay at its address until the destructor puts the
// previous handler back.
BeepCounter::BeepCounter() {
  previous_ = ui::SetBeepHandler([this] { ++count; });
}

BeepCounter::~BeepCounter() {
  ui::SetBeepHandler(std::move(previous_));
}

// The window gets the folder of the database, not the file's own path. Extra columns go after
// those of the design, so they don't shift the indices of the existing ones.
SalesWindow::SalesWindow(const std::string& databasePath,
                         const std::vector<std::string>& extraColumns)
    : window_(std::filesystem::path(databasePath).parent_path()), form_(&*window_) {
  DBGrid1 = form_->DBGrid1;
  FindBar1 = dynamic_cast<ui::TFindBar*>(form_->FindComponent("FindBar1"));
  StatusLine1 = dynamic_cast<ui::TStatusLine*>(form_->FindComponent("StatusLine1"));
  ADOConnection1 = form_->ADOConnection1;
  ADOQuery1 = form_->ADOQuery1;
  ADOQuery2 = form_->ADOQuery2;
  DataSource1 = form_->DataSource1;

  if (!extraColumns.empty()) {
    const int first = DBGrid1->Columns().Count();
    for (std::size_t i = 0; i < extraColumns.size(); ++i) {
      // Indices continue from the current count: with three columns, the first extra one becomes
      // Columns[3].
      DBGrid1->SetSetting("Columns[" + std::to_string(first + static_cast<int>(i)) + "].FieldName",
                          testsupport::Text(extraColumns[i]));
    }
    // Reopening binds the added columns as the start-up binds the design's.
    ADOQuery2->Close();
    ADOQuery2->Open();
  }

  // The client area owns this editor and deletes it. It is created before Show(), so it appears
  // together with the form.
  other = new QLineEdit(form_->ClientArea());
  other->setGeometry(16, 430, 100, 20);
}

QWidget* SalesWindow::Window() const {
  return form_->Window();
}

// The window must be active before the grid can hold the application's focus, and Key() and Type()
// send their keys to whatever widget holds it.
void SalesWindow::Show() {
  form_->Show(Qt::WindowNoState);
  QApplication::setActiveWindow(Window());
  EXPECT_TRUE(QTest::qWaitForWindowActive(Window()));
  DBGrid1->Widget()->setFocus();
}

// Sends the enter, move and drop events in the order of a real drag. The point lies one pixel from
// the left edge, so dropping "Q" on "P-01" gives "QP-01".
void Drop(QLineEdit& editor, const QString& text) {
  QMimeData data;
  data.setText(text);
  const QPoint at(1, editor.height() / 2);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&editor, &enter);
  QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&editor, &move);
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&editor, &drop);
}

// Commits the text in a single event, without a preceding composition.
void Compose(QLineEdit& editor, const QString& committed) {
  QInputMethodEvent event;
  event.setCommitString(committed);
  QCoreApplication::sendEvent(&editor, &event);
}

void GridTest::TearDown() {
  // Events still queued may yet raise a message box, so they run before the boxes are counted. A
  // test that expects a box has to take it itself, or it fails here.
  Settle();
  for (const platform::MessageBoxRequest& box : boxes.Take())
    ADD_FAILURE() << "unexpected message box: " << box.caption << ": " << box.text;
  // Whatever the test did, the grid, its lists and both datasets end in a sound state.
  if (form) {
    EXPECT_EQ(Grid().CheckInvariants(), "");
    EXPECT_EQ(form->ADOQuery1->CheckInvariants(), "");
    EXPECT_EQ(Sales().CheckInvariants(), "");
  }
}

void GridTest::Open(int sales, const std::vector<std::string>& extraColumns) {
  path = SalesDatabase(dir, sales);
  form = std::make_unique<SalesWindow>(path, extraColumns);
  form->Show();
}

// The target is looked up for each press, because the previous key may have moved the focus
// between the grid and its editor. The assertion leaves only this helper; the calling test goes
// on.
void GridTest::Key(int key, Qt::KeyboardModifiers modifiers) {
  QWidget* target = QApplication::focusWidget();
  ASSERT_NE(target, nullptr) << "no widget has the focus";
  QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
  Settle();
}

// Sends one key per byte, so the text should be ASCII. In "P-02" the "P" can open the editor, and
// the new lookup then sends "-02" into it.
void GridTest::Type(const std::string& text) {
  for (char c : text) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr) << "no widget has the focus";
    QTest::keyClick(target, c);
    Settle();
  }
}

void GridTest::Click(int row, int col) {
  QTest::mouseClick(Grid().Viewport(), Qt::LeftButton, Qt::NoModifier,
                    Grid().CellRect(row, col).center());
  Settle();
}

void GridTest::DoubleClick(int row, int col) {
  // As a window system delivers it: press, release, double-click (the second press), release.
  const QPoint point = Grid().CellRect(row, col).center();
  QTest::mouseClick(Grid().Viewport(), Qt::LeftButton, Qt::NoModifier, point);
  QTest::mouseDClick(Grid().Viewport(), Qt::LeftButton, Qt::NoModifier, point);
  QTest::mouseRelease(Grid().Viewport(), Qt::LeftButton, Qt::NoModifier, point);
  Settle();
}

// Delivers posted events and then the pending ones, so that checks after a key or click see its
// queued effects. It doesn't wait for timers that are not yet due.
void GridTest::Settle() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
}

std::vector<std::string> GridTest::Shown(int col) const {
  std::vector<std::string> texts;
  for (int row = 0; row < Grid().RowCount(); ++row) texts.push_back(Grid().CellText(row, col));
  return texts;
}

// Reads the dataset's current row, including values not yet saved: after Tab this can be "P-02"
// while File() still returns "P-01".
std::string GridTest::Value(const std::string& field) const {
  return Sales().FieldByName(field)->AsString();
}

// Opens a connection of its own for each call, so it sees what has been committed to the file and
// not the window's pending edits.
std::vector<std::string> GridTest::File(const std::string& sql) const {
  Sqlite db(path);
  return db.Column(sql);
}

bool GridTest::GridHasFocus() const {
  QWidget* focus = QApplication::focusWidget();
  // An open cell editor inside the grid counts as well. isAncestorOf() is false for the widget
  // itself, hence the separate comparison.
  return focus && (focus == Grid().Widget() || Grid().Widget()->isAncestorOf(focus));
}

}  // namespace uitest
