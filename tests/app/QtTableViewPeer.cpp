// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// qt_table_view_peer: the yardstick a screen reader's speech is compared with: a plain Qt table
// view (QSqlQueryModel over QTableView) over the same join and columns the sales grid shows, in
// a window named QtTableView. Run it in a folder holding db2.mdb. It edits nothing: Qt's own
// accessibility is what is measured. With BENCH_KEY_PAINT=1 it also times each key to the paint
// that shows it, as the sales program's benchmark does (bench/PaintMilestones.h).
#include <QApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQueryModel>
#include <QTableView>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "PaintMilestones.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE");
  database.setDatabaseName("db2.mdb");
  if (!database.open()) {
    std::fprintf(stderr, "cannot open db2.mdb: %s\n", qPrintable(database.lastError().text()));
    return 1;
  }
  QSqlQueryModel model;
  model.setQuery(
      "SELECT s.product_no, p.suggest_price, p.product_color AS color FROM Sale110 s "
      "LEFT JOIN product100 p ON p.product_no = s.product_no ORDER BY s.rowid",
      database);
  if (model.lastError().isValid()) {
    std::fprintf(stderr, "query failed: %s\n", qPrintable(model.lastError().text()));
    return 1;
  }
  QTableView view;
  view.setWindowTitle("QtTableView");
  view.setModel(&model);
  view.resize(696, 480);
  view.show();
  view.setFocus();
  view.setCurrentIndex(model.index(0, 0));
  const char* keyPaint = std::getenv("BENCH_KEY_PAINT");
  std::unique_ptr<bench::KeyPaintProbe> probe;
  if (keyPaint && std::string(keyPaint) == "1")
    probe = std::make_unique<bench::KeyPaintProbe>(view.viewport());
  return QApplication::exec();
}
