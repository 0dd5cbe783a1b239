// sales_startup_bench: the real program's start-up, timed to the grid's first painted rows.
// Run it in a folder holding db2.mdb under QT_QPA_PLATFORM=offscreen. Prints
//   BENCH first_paint main_ms=N
// and, with BENCH_SCROLL_END=1, then presses Ctrl+End and prints
//   BENCH last_paint main_ms=N
// when the last sale has been painted; then ends the program normally (exit code 0).
#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/Unit1.h"
#include "platform/TApplication.h"

namespace {

QElapsedTimer clock_;

// Watches the grid's viewport; reports each milestone once its paint has been done.
class PaintProbe : public QObject {
 public:
  PaintProbe(TForm1& form, bool scrollEnd) : form_(form), scrollEnd_(scrollEnd) {
    auto* area = qobject_cast<QAbstractScrollArea*>(form.DBGrid1->Widget());
    viewport_ = area ? area->viewport() : form.DBGrid1->Widget();
    viewport_->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == viewport_ && event->type() == QEvent::Paint && !pending_)
      pending_ = true, QTimer::singleShot(0, this, [this] { Painted(); });
    return false;
  }

 private:
  void Painted() {
    pending_ = false;
    const qint64 ms = clock_.elapsed();
    if (stage_ == 0) {
      std::printf("BENCH first_paint main_ms=%lld\n", static_cast<long long>(ms));
      std::fflush(stdout);
      stage_ = 1;
      if (!scrollEnd_) return Finish();
      QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
      QApplication::sendEvent(form_.DBGrid1->Widget(), &press);
      viewport_->update();
      return;
    }
    if (stage_ == 1) {
      std::printf("BENCH last_paint main_ms=%lld\n", static_cast<long long>(ms));
      std::fflush(stdout);
      stage_ = 2;
      Finish();
    }
  }
  void Finish() {
    QTimer::singleShot(0, [] { platform::Application->Terminate(); });
  }

  TForm1& form_;
  QWidget* viewport_ = nullptr;
  bool scrollEnd_;
  bool pending_ = false;
  int stage_ = 0;
};

}  // namespace

int main(int argc, char* argv[]) {
  clock_.start();
  platform::TApplication application(argc, argv);
  application.Initialize();
  application.CreateForm(Form1);
  const char* scrollEnd = std::getenv("BENCH_SCROLL_END");
  PaintProbe probe(*Form1, scrollEnd && std::string(scrollEnd) == "1");
  application.Run();
  return 0;
}
