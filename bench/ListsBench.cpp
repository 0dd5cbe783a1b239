// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// lists_bench: the cell editor's drop-down lists on the large database (100,000 products), on
// the real main window under QT_QPA_PLATFORM=offscreen. Each opening is timed from the key
// that opens the list to the list painted, and includes closing it again with Esc.
//   pick_list_open/cold   the first opening: copies the 100,000 entries, folds their case and
//                         sums their widths (a fresh list object each time)
//   pick_list_open/warm   every later opening: compares the entries with the column's PickList
//   pick_list_key/...     one typed character in the open pick list: matching the first entry,
//                         and matching none (a scan of every entry)
//   lookup_list_open      the colour list on a sale, its product located among 100,000
//   lookup_list_key       one typed character in the open colour list (a located colour)
//   lookup_list_down      Down (and Up, fifty of each in turn) in the open colour list with the
//                         list's repaint: the highlight steps to the next product, the list
//                         scrolling once it leaves the rows shown
// With SALES_DATABASE naming a server (or another file), as the program reads it, the window
// opens that database instead.
//   form_create           the window's FormCreate filling the pick list from 100,000 products,
//                         as start-up runs it: the product dataset at its first row, after the
//                         lookups read the product table
//   grid_key/...          one key on the grid (Down and Up in turn; Page Down and Page Up in
//                         turn over 1,000,000 sales), its repaint and the events that follow it,
//                         with no assistive technology listening (quiet) and with one listening
//                         (listening): the platform's bridge switched on, and every event read
//                         as the bridge reads it (the object, its name, role and state); under
//                         X with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1, Qt's own bridge sends them
#include <benchmark/benchmark.h>

#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchDatabase.h"
#include "app/Unit1.h"
#include "data/DatabaseLocation.h"
#include "platform/ComRuntime.h"
#include "platform/TApplication.h"
#include "ui/CellLists_p.h"
#include "ui/LookupListPopup_p.h"

namespace {

TForm1* form = nullptr;

void Send(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
          const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(target, &press);
}

QWidget* Editor() {
  return form->DBGrid1->InplaceEditor();
}

// Closes the editor, makes `col` current on the first sale and opens the editor there.
void EditCell(int col) {
  QWidget* grid = form->DBGrid1->Widget();
  if (form->DBGrid1->EditorMode()) Send(Editor(), Qt::Key_Escape);
  Send(grid, Qt::Key_Home, Qt::ControlModifier);
  Send(grid, Qt::Key_Home);
  for (int i = 0; i < col; ++i) Send(grid, Qt::Key_Right);
  Send(grid, Qt::Key_F2);
}

// Opens the list of the editor's cell and paints it.
void OpenList() {
  Send(Editor(), Qt::Key_Down, Qt::AltModifier);
  QWidget* list = QApplication::activePopupWidget();
  if (!list) std::abort();
  list->repaint();
}

void CloseList() {
  Send(Editor(), Qt::Key_Escape);
}

// Switches the platform's accessibility bridge on or off, as a screen reader starting or
// stopping does.
void SetListening(bool listening) {
  QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
  if (!platform) std::abort();
  platform->setActive(listening);
}

long eventsRead = 0;

// Reads what the bridge reads of each event's object before it sends the event on.
void ReadLikeTheBridge(QAccessibleEvent* event) {
  ++eventsRead;
  QAccessibleInterface* target = event->accessibleInterface();
  if (!target) return;
  QAccessible::uniqueId(target);
  benchmark::DoNotOptimize(target->text(QAccessible::Name));
  benchmark::DoNotOptimize(target->role());
  benchmark::DoNotOptimize(target->state());
}

void GridKey(benchmark::State& state, bool listening, int forward, int back) {
  QWidget* grid = form->DBGrid1->Widget();
  if (form->DBGrid1->EditorMode()) Send(Editor(), Qt::Key_Escape);
  grid->setFocus();
  Send(grid, Qt::Key_Home, Qt::ControlModifier);
  // Offscreen has no bridge: the events are read here as the bridge would read them. Under X
  // (QT_QPA_PLATFORM=xcb, QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1) Qt's own bridge sends them over
  // the accessibility bus.
  const bool offscreen = QGuiApplication::platformName() == QLatin1String("offscreen");
  const QAccessible::UpdateHandler previous =
      offscreen ? QAccessible::installUpdateHandler(ReadLikeTheBridge) : nullptr;
  SetListening(listening);
  QApplication::processEvents();
  eventsRead = 0;
  bool ahead = true;
  for (auto _ : state) {
    Send(grid, ahead ? forward : back);
    ahead = !ahead;
    form->DBGrid1->Viewport()->repaint();
    QApplication::processEvents();
  }
  if (offscreen) {
    state.counters["events"] =
        benchmark::Counter(static_cast<double>(eventsRead), benchmark::Counter::kAvgIterations);
    QAccessible::installUpdateHandler(previous);
  }
  SetListening(false);
}

void FormCreate(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    form->ADOQuery1->First();
    state.ResumeTiming();
    form->FormCreate();
  }
  state.counters["entries"] = static_cast<double>(form->DBGrid1->Columns()[0]->PickList().Count());
}

void PickListOpen(benchmark::State& state, bool cold) {
  EditCell(0);
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      form->DBGrid1->SetDropDown(std::make_unique<ui::CellLists>(*form->DBGrid1));
      EditCell(0);
      state.ResumeTiming();
    }
    OpenList();
    CloseList();
  }
}

void PickListKey(benchmark::State& state, char typed) {
  EditCell(0);
  OpenList();
  for (auto _ : state) {
    state.PauseTiming();
    Send(Editor(), Qt::Key_Backspace);
    state.ResumeTiming();
    Send(Editor(), typed, Qt::NoModifier, QString(QChar(typed)));
  }
  CloseList();
}

void LookupListOpen(benchmark::State& state) {
  EditCell(2);
  for (auto _ : state) {
    OpenList();
    CloseList();
  }
}

void LookupListKey(benchmark::State& state) {
  EditCell(2);
  OpenList();
  for (auto _ : state) {
    state.PauseTiming();
    Send(Editor(), Qt::Key_Backspace);
    state.ResumeTiming();
    Send(Editor(), 'g', Qt::NoModifier, QStringLiteral("g"));
  }
  CloseList();
}

void LookupListDown(benchmark::State& state) {
  EditCell(2);
  OpenList();
  QWidget* list = QApplication::activePopupWidget();
  auto* lookup = dynamic_cast<ui::LookupListPopup*>(list);
  if (!lookup) std::abort();
  const QString before = lookup->RowText(lookup->HighlightedRow());
  Send(Editor(), Qt::Key_Down);
  if (lookup->RowText(lookup->HighlightedRow()) == before) std::abort();
  int step = 0;
  for (auto _ : state) {
    Send(Editor(), step++ % 100 < 50 ? Qt::Key_Down : Qt::Key_Up);
    list->repaint();
  }
  CloseList();
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);  // xcb for the accessibility bus, see grid_key
  if (const char* location = std::getenv("SALES_DATABASE"); location && *location)
    data::UseDatabaseLocation(std::string(location));
  else
    std::filesystem::current_path(bench::LargeDatabaseFolder());
  platform::TApplication application(argc, argv);  // the program's own, with its settings
  platform::CoInitialize();
  form = new TForm1(nullptr);
  Form1 = form;
  form->AfterConstruction();
  form->Show(Qt::WindowNoState);
  form->DBGrid1->Widget()->setFocus();
  QApplication::processEvents();

  benchmark::RegisterBenchmark("pick_list_open/cold", PickListOpen, true)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("pick_list_open/warm", PickListOpen, false)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("pick_list_key/first_entry", PickListKey, 'P')
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("pick_list_key/no_entry", PickListKey, '~')
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("lookup_list_open", LookupListOpen)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("lookup_list_key", LookupListKey)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("lookup_list_down", LookupListDown)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("form_create", FormCreate)->Unit(benchmark::kMillisecond);
  for (const bool listening : {false, true}) {
    const std::string who = listening ? "listening" : "quiet";
    benchmark::RegisterBenchmark(("grid_key/down_up/" + who).c_str(), GridKey, listening,
                                 Qt::Key_Down, Qt::Key_Up)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("grid_key/page_down_up/" + who).c_str(), GridKey, listening,
                                 Qt::Key_PageDown, Qt::Key_PageUp)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  delete form;
  Form1 = nullptr;
  platform::CoUninitialize();
  return 0;
}
