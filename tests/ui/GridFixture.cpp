#include "GridFixture.h"

#include <unistd.h>

#include <QApplication>
#include <QTest>
#include <atomic>
#include <stdexcept>

#include "platform/DesignValue.h"

namespace uitest {
namespace {

platform::DesignValue Text(std::string text) {
  platform::DesignValue value;
  value.kind = platform::DesignValue::Kind::Text;
  value.text = std::move(text);
  return value;
}

platform::DesignValue Number(std::int64_t number) {
  platform::DesignValue value;
  value.kind = platform::DesignValue::Kind::Number;
  value.number = number;
  return value;
}

platform::DesignValue Identifier(std::string identifier) {
  platform::DesignValue value;
  value.kind = platform::DesignValue::Kind::Identifier;
  value.text = std::move(identifier);
  return value;
}

platform::DesignValue Lines(std::vector<std::string> lines) {
  platform::DesignValue value;
  value.kind = platform::DesignValue::Kind::Lines;
  value.lines = std::move(lines);
  return value;
}

platform::DesignValue Set(std::vector<std::string> members) {
  platform::DesignValue value;
  value.kind = platform::DesignValue::Kind::Set;
  value.lines = std::move(members);
  return value;
}

template <class Field>
void AddField(platform::TComponent& root, data::TDataSet& dataSet, const std::string& name,
              int size) {
  auto* field = new Field(&root);
  field->SetName(dataSet.Name() + name);
  field->SetSetting("FieldName", Text(name));
  if (size > 0) field->SetSetting("Size", Number(size));
  dataSet.ReadChild(*field);
}

void AddLookup(platform::TComponent& root, data::TDataSet& dataSet, const std::string& name,
               const std::string& resultField) {
  auto* field = new data::TStringField(&root);
  field->SetName(dataSet.Name() + name);
  field->SetSetting("FieldKind", Identifier("fkLookup"));
  field->SetSetting("FieldName", Text(name));
  field->SetSetting("LookupDataSet", Identifier("ADOQuery1"));
  field->SetSetting("LookupKeyFields", Text("product_no"));
  field->SetSetting("LookupResultField", Text(resultField));
  field->SetSetting("KeyFields", Text("product_no"));
  field->SetSetting("Size", Number(30));
  dataSet.ReadChild(*field);
}

data::TADOQuery* AddQuery(platform::TComponent& root, const std::string& name,
                          const std::string& statement) {
  auto* query = new data::TADOQuery(&root);
  query->SetName(name);
  query->SetSetting("Active", Identifier("True"));
  query->SetSetting("Connection", Identifier("ADOConnection1"));
  query->SetSetting("CursorType", Identifier("ctStatic"));
  query->SetSetting("SQL", Lines({statement}));
  return query;
}

}  // namespace

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  path_ = std::filesystem::temp_directory_path() /
          ("ui_tests_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

Sqlite::Sqlite(const std::string& path) {
  if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
    const std::string message = sqlite3_errmsg(db_);
    sqlite3_close(db_);
    throw std::runtime_error(message);
  }
}

Sqlite::~Sqlite() {
  sqlite3_close(db_);
}

void Sqlite::Exec(const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string message = error ? error : "sqlite3_exec failed";
    sqlite3_free(error);
    throw std::runtime_error(message);
  }
}

std::vector<std::string> Sqlite::Column(const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
    throw std::runtime_error(sqlite3_errmsg(db_));
  std::vector<std::string> values;
  int step;
  while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
    if (sqlite3_column_type(statement, 0) == SQLITE_NULL) {
      values.emplace_back("<null>");
    } else {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
      values.emplace_back(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, 0)));
    }
  }
  sqlite3_finalize(statement);
  if (step != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
  return values;
}

std::string SalesDatabase(const TempDir& dir, int sales) {
  const std::string path = dir.File("db2.mdb");
  Sqlite db(path);
  db.Exec(
      "CREATE TABLE product100 (product_no VARCHAR(12), product_kind VARCHAR(1),"
      " product_item VARCHAR(1), product_color VARCHAR(20), product_size VARCHAR(10),"
      " product_picture VARCHAR(100), product_unit VARCHAR(10), suggest_price INTEGER,"
      " modify_date VARCHAR(10), etc VARCHAR(100));"
      "CREATE TABLE Sale110 (sale_no VARCHAR(14), product_no VARCHAR(15),"
      " product_num INTEGER CHECK (product_num IS NULL OR product_num >= 0),"
      " house_no VARCHAR(10) DEFAULT 'H-0', etc VARCHAR(100));"
      "INSERT INTO product100 (product_no, product_color, suggest_price) VALUES"
      " ('P-01', 'red', 1500), ('P-02', 'blue', -5), ('P-03', NULL, NULL);");
  std::string insert = "BEGIN;";
  for (int i = 1; i <= sales; ++i) {
    insert += "INSERT INTO Sale110 (sale_no, product_no, product_num) VALUES ('S-" +
              std::to_string(i) + "', 'P-0" + std::to_string((i - 1) % 3 + 1) + "', 1);";
  }
  db.Exec(insert + "COMMIT;");
  return path;
}

MessageBoxScript::MessageBoxScript() {
  previous_ = platform::SetMessageBoxHandler([this](const platform::MessageBoxRequest& box) {
    boxes.push_back(box);
    if (answers.empty()) return platform::MessageAnswer::Ok;
    const platform::MessageAnswer answer = answers.front();
    answers.pop_front();
    return answer;
  });
}

MessageBoxScript::~MessageBoxScript() {
  platform::SetMessageBoxHandler(std::move(previous_));
}

std::vector<std::string> MessageBoxScript::TakeTexts() {
  std::vector<std::string> texts;
  for (const platform::MessageBoxRequest& box : Take()) texts.push_back(box.text);
  return texts;
}

BeepCounter::BeepCounter() {
  previous_ = ui::SetBeepHandler([this] { ++count; });
}

BeepCounter::~BeepCounter() {
  ui::SetBeepHandler(std::move(previous_));
}

SalesWindow::SalesWindow(const std::string& databasePath,
                         const std::vector<std::string>& extraColumns)
    : window_(std::make_unique<QWidget>()) {
  root.SetName("Form1");
  window_->resize(696, 480);

  // The design, in creation order.
  DBGrid1 = new ui::TDBGrid(&root);
  DBGrid1->SetName("DBGrid1");
  DBGrid1->Widget()->setParent(window_.get());
  DBGrid1->SetSetting("Left", Number(16));
  DBGrid1->SetSetting("Top", Number(64));
  DBGrid1->SetSetting("Width", Number(649));
  DBGrid1->SetSetting("Height", Number(353));
  DBGrid1->SetSetting("DataSource", Identifier("DataSource1"));
  DBGrid1->SetSetting("TabOrder", Number(0));
  DBGrid1->SetSetting("TitleFont.Charset", Identifier("DEFAULT_CHARSET"));
  DBGrid1->SetSetting("TitleFont.Color", Identifier("clWindowText"));
  DBGrid1->SetSetting("TitleFont.Height", Number(-11));
  DBGrid1->SetSetting("TitleFont.Name", Text("MS Sans Serif"));
  DBGrid1->SetSetting("TitleFont.Style", Set({}));
  const std::vector<std::string> columns = {"product_no", "suggest_price", "color"};
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const std::string column = "Columns[" + std::to_string(i) + "].";
    DBGrid1->SetSetting(column + "Expanded", Identifier("False"));
    DBGrid1->SetSetting(column + "FieldName", Text(columns[i]));
  }

  ADOConnection1 = new data::TADOConnection(&root);
  ADOConnection1->SetName("ADOConnection1");
  ADOConnection1->SetSetting("Connected", Identifier("True"));
  ADOConnection1->SetSetting("ConnectionString",
                             Text("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + databasePath +
                                  ";Persist Security Info=False"));
  ADOConnection1->SetSetting("LoginPrompt", Identifier("False"));
  ADOConnection1->SetSetting("Mode", Identifier("cmShareDenyNone"));
  ADOConnection1->SetSetting("Provider", Text("Microsoft.Jet.OLEDB.4.0"));

  ADOQuery1 = AddQuery(root, "ADOQuery1", "Select * from product100");
  AddField<data::TWideStringField>(root, *ADOQuery1, "product_no", 12);
  AddField<data::TWideStringField>(root, *ADOQuery1, "product_kind", 1);
  AddField<data::TWideStringField>(root, *ADOQuery1, "product_item", 1);
  AddField<data::TWideStringField>(root, *ADOQuery1, "product_color", 0);
  AddField<data::TWideStringField>(root, *ADOQuery1, "product_size", 10);
  AddField<data::TWideStringField>(root, *ADOQuery1, "product_picture", 100);
  AddField<data::TWideStringField>(root, *ADOQuery1, "product_unit", 10);
  AddField<data::TIntegerField>(root, *ADOQuery1, "suggest_price", 0);
  AddField<data::TWideStringField>(root, *ADOQuery1, "modify_date", 10);
  AddField<data::TWideStringField>(root, *ADOQuery1, "etc", 100);

  ADOQuery2 = AddQuery(root, "ADOQuery2", "Select * from Sale110");
  AddField<data::TWideStringField>(root, *ADOQuery2, "sale_no", 14);
  AddField<data::TWideStringField>(root, *ADOQuery2, "product_no", 15);
  AddField<data::TIntegerField>(root, *ADOQuery2, "product_num", 0);
  AddField<data::TWideStringField>(root, *ADOQuery2, "house_no", 10);
  AddField<data::TWideStringField>(root, *ADOQuery2, "etc", 100);
  AddLookup(root, *ADOQuery2, "color", "product_color");
  AddLookup(root, *ADOQuery2, "suggest_price", "suggest_price");

  DataSource1 = new data::TDataSource(&root);
  DataSource1->SetName("DataSource1");
  DataSource1->SetSetting("DataSet", Identifier("ADOQuery2"));

  for (std::size_t i = 0; i < extraColumns.size(); ++i) {
    DBGrid1->SetSetting("Columns[" + std::to_string(columns.size() + i) + "].FieldName",
                        Text(extraColumns[i]));
  }

  for (platform::TComponent* component : root.Components()) component->ResolveReferences(root);
  DBGrid1->ParentFontChanged(window_->font());
  // The loaded steps: each component after its own sub-components, in creation order.
  for (platform::TComponent* component : root.Components()) component->Loaded();

  other = new QLineEdit(window_.get());
  other->setGeometry(16, 430, 100, 20);
}

SalesWindow::~SalesWindow() {
  // As the main window does: the grid goes first, then the other components in reverse
  // creation order.
  delete DBGrid1;
}

void SalesWindow::Show() {
  window_->show();
  QApplication::setActiveWindow(window_.get());
  EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  DBGrid1->Widget()->setFocus();
}

void GridTest::TearDown() {
  for (const platform::MessageBoxRequest& box : boxes.Take())
    ADD_FAILURE() << "unexpected message box: " << box.caption << ": " << box.text;
}

void GridTest::Open(int sales, const std::vector<std::string>& extraColumns) {
  path = SalesDatabase(dir, sales);
  form = std::make_unique<SalesWindow>(path, extraColumns);
  form->Show();
}

void GridTest::Key(int key, Qt::KeyboardModifiers modifiers) {
  QWidget* target = QApplication::focusWidget();
  ASSERT_NE(target, nullptr) << "no widget has the focus";
  QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
}

void GridTest::Type(const std::string& text) {
  for (char c : text) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr) << "no widget has the focus";
    QTest::keyClick(target, c);
  }
}

void GridTest::Click(int row, int col) {
  QTest::mouseClick(Grid().Viewport(), Qt::LeftButton, Qt::NoModifier,
                    Grid().CellRect(row, col).center());
}

void GridTest::DoubleClick(int row, int col) {
  // As a window system delivers it: press, release, double-click (the second press), release.
  const QPoint point = Grid().CellRect(row, col).center();
  QTest::mouseClick(Grid().Viewport(), Qt::LeftButton, Qt::NoModifier, point);
  QTest::mouseDClick(Grid().Viewport(), Qt::LeftButton, Qt::NoModifier, point);
  QTest::mouseRelease(Grid().Viewport(), Qt::LeftButton, Qt::NoModifier, point);
}

std::vector<std::string> GridTest::Shown(int col) const {
  std::vector<std::string> texts;
  for (int row = 0; row < Grid().RowCount(); ++row) texts.push_back(Grid().CellText(row, col));
  return texts;
}

std::string GridTest::Value(const std::string& field) const {
  return Sales().FieldByName(field)->AsString();
}

std::vector<std::string> GridTest::File(const std::string& sql) const {
  Sqlite db(path);
  return db.Column(sql);
}

bool GridTest::GridHasFocus() const {
  QWidget* focus = QApplication::focusWidget();
  return focus && (focus == Grid().Widget() || Grid().Widget()->isAncestorOf(focus));
}

}  // namespace uitest
