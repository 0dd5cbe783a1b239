// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Shared pieces of the grid's tests: a sales database built by code in a temporary directory,
// a direct SQLite connection that reads the file back as another program would, the main
// window with its grid and data components, and helpers that drive the grid the way a person
// does (keys to the focused widget, clicks on cells).
//
// SalesWindow is the program's real main window, TForm1 (testsupport::MainWindow), built from
// its design over the db2.mdb of a temporary working directory, with one more control to take
// the focus away.
#pragma once

#include <sqlite3.h>

#include <QLineEdit>
#include <QString>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/Unit1.h"
#include "data/TADOConnection.h"
#include "data/TADOQuery.h"
#include "data/TDataSource.h"
#include "data/TField.h"
#include "platform/MessageBox.h"
#include "platform/TComponent.h"
#include "tests/support/MainWindow.h"
#include "tests/support/TestSupport.h"
#include "ui/Beep_p.h"
#include "ui/TDBGrid.h"
#include "ui/TFindBar.h"
#include "ui/TStatusLine.h"

namespace uitest {

using testsupport::Sqlite;
using testsupport::TempDir;

// Products P-01 red 1500, P-02 blue -5, P-03 (no colour, no price). Sales S-1 .. S-<sales>,
// each with product P-01, P-02, P-03 in turn and product_num 1. The sales table refuses a
// negative product_num and gives house_no the default 'H-0'.
std::string SalesDatabase(const TempDir& dir, int sales = 4);

// Every text `widget` paints when it is drawn once, as its painter hands it on to be drawn
// (a run of text each): what the text layout had to shape.
std::vector<QString> PaintedTexts(QWidget& widget);

// Drops `text` on the left edge of `editor`, as a drag from another program ends there.
void Drop(QLineEdit& editor, const QString& text);
// Commits `committed` into `editor` through the input method.
void Compose(QLineEdit& editor, const QString& committed);

// Counts the grid's warning sounds.
class BeepCounter {
 public:
  BeepCounter();
  ~BeepCounter();
  BeepCounter(const BeepCounter&) = delete;
  BeepCounter& operator=(const BeepCounter&) = delete;
  int count = 0;

 private:
  ui::BeepHandler previous_;
};

// The main window of the program with its design's components (see the file comment).
class SalesWindow {
 public:
  // Builds the design over `databasePath` and runs the loaded steps, which open the
  // connection and both datasets; with `extraColumns`, the grid gets further columns for
  // those fields after the design's three.
  explicit SalesWindow(const std::string& databasePath,
                       const std::vector<std::string>& extraColumns = {});
  SalesWindow(const SalesWindow&) = delete;
  SalesWindow& operator=(const SalesWindow&) = delete;

  QWidget* Window() const;
  // Shows the window, makes it active and gives the grid the focus.
  void Show();

  ui::TDBGrid* DBGrid1 = nullptr;
  ui::TFindBar* FindBar1 = nullptr;
  ui::TStatusLine* StatusLine1 = nullptr;
  data::TADOConnection* ADOConnection1 = nullptr;
  data::TADOQuery* ADOQuery1 = nullptr;
  data::TADOQuery* ADOQuery2 = nullptr;
  data::TDataSource* DataSource1 = nullptr;
  // Another control of the window, to take the focus away from the grid.
  QLineEdit* other = nullptr;

 private:
  testsupport::MainWindow window_;
  TForm1* form_;
};

// A test over a shown sales window.
class GridTest : public ::testing::Test {
 protected:
  // Fails the test on any message box that it did not take, and on a broken invariant of the
  // grid or the datasets.
  void TearDown() override;
  // Builds the database with `sales` rows and shows the window.
  void Open(int sales = 4, const std::vector<std::string>& extraColumns = {});
  ui::TDBGrid& Grid() const { return *form->DBGrid1; }
  data::TDataSet& Sales() const { return *form->ADOQuery2; }

  // Sends a key to the focused widget (the grid or its editor), then lets the event loop run
  // what the key's handler left for after it (an error report) as a person's loop would.
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  // Types text, one character at a time, into the focused widget, each as Key does.
  void Type(const std::string& text);
  // Clicks a cell, and lets the event loop run as Key does.
  void Click(int row, int col);
  void DoubleClick(int row, int col);
  // Handles what waits in the event loop: posted events and due timers.
  static void Settle();

  // The text of `col` on every row the grid shows.
  std::vector<std::string> Shown(int col) const;
  // The current record's value of a field of the sales dataset.
  std::string Value(const std::string& field) const;
  // sale_no of the current record.
  std::string CurrentSale() const { return Value("sale_no"); }
  // The first column of `sql` run on the file through a separate connection.
  std::vector<std::string> File(const std::string& sql) const;
  bool Editing() const { return Sales().State() == data::TDataSetState::dsEdit; }
  bool Inserting() const { return Sales().State() == data::TDataSetState::dsInsert; }
  bool GridHasFocus() const;

  TempDir dir;
  std::string path;
  std::unique_ptr<SalesWindow> form;
  testsupport::BoxRecorder boxes;
  BeepCounter beeps;
};

}  // namespace uitest
