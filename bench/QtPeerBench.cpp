// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// qt_peer_bench: the yardstick for start-up: a plain Qt table view (QSqlQueryModel over
// QTableView) over the same join the sales grid shows, timed as sales_startup_bench times the
// real program. Run it in a folder holding db2.mdb under QT_QPA_PLATFORM=offscreen. Prints
//   BENCH first_paint main_ms=N
// when the view's first rows are painted, and, with BENCH_SCROLL_END=1, then fetches every
// row, goes to the last one and prints
//   BENCH last_paint main_ms=N
// when it is painted. With BENCH_EMPTY=1 it shows an empty table view, reading no database: the
// floor of any window's first paint. Then it exits with code 0.
#include <QApplication>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "PaintMilestones.h"

namespace {

// Reports each milestone once its paint has been done.
class PaintProbe {
 public:
  PaintProbe(QTableView& view, QSqlQueryModel& model, bool scrollEnd)
      : view_(view), model_(model), scrollEnd_(scrollEnd) {}

 private:
  void Painted() {
    if (stage_ == 0) {
      bench::PrintMilestone("first_paint");
      stage_ = 1;
      if (!scrollEnd_) return Finish();
      while (model_.canFetchMore()) model_.fetchMore();
      view_.scrollToBottom();
      view_.selectRow(model_.rowCount() - 1);
      view_.viewport()->update();
      return;
    }
    if (stage_ == 1) {
      bench::PrintMilestone("last_paint");
      stage_ = 2;
      Finish();
    }
  }
  static void Finish() {
    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
  }

  QTableView& view_;
  QSqlQueryModel& model_;
  bool scrollEnd_;
  int stage_ = 0;
  bench::PaintWatcher watcher_{view_.viewport(), [this] { Painted(); }};
};

}  // namespace

int main(int argc, char* argv[]) {
  bench::Clock().start();
  QApplication application(argc, argv);
  if (const char* empty = std::getenv("BENCH_EMPTY"); empty && std::string(empty) == "1") {
    QTableView view;
    view.resize(696, 480);
    bench::PaintWatcher watcher(view.viewport(), [] {
      bench::PrintMilestone("first_paint");
      QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    });
    view.show();
    return QApplication::exec();
  }
  QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE");
  database.setDatabaseName("db2.mdb");
  if (!database.open()) {
    std::fprintf(stderr, "cannot open db2.mdb: %s\n", qPrintable(database.lastError().text()));
    return 1;
  }
  QSqlQueryModel model;
  model.setQuery(
      "SELECT s.product_no, p.suggest_price, p.product_color FROM Sale110 s "
      "LEFT JOIN product100 p ON p.product_no = s.product_no",
      database);
  if (model.lastError().isValid()) {
    std::fprintf(stderr, "query failed: %s\n", qPrintable(model.lastError().text()));
    return 1;
  }
  QTableView view;
  view.setModel(&model);
  view.resize(696, 480);
  const char* scrollEnd = std::getenv("BENCH_SCROLL_END");
  PaintProbe probe(view, model, scrollEnd && std::string(scrollEnd) == "1");
  view.show();
  return QApplication::exec();
}
