// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/TApplication.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

#include "ServerWaitWindow_p.h"
#include "TerminationSignals_p.h"
#include "platform/ComRuntime.h"
#include "platform/ErrorReport.h"
#include "platform/FatalError.h"
#include "platform/MainThread.h"
#include "platform/MessageBox.h"
#include "platform/QtMessageBox.h"
#include "platform/Secrets.h"
#include "platform/Waiting.h"

namespace platform {

TApplication* Application = nullptr;

void PaintWhileWaiting() {
  static bool painting = false;
  if (painting) return;
  painting = true;
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                  QEventLoop::ExcludeSocketNotifiers |
                                  QEventLoop::X11ExcludeTimers);
  painting = false;
}

namespace {

WaitHandler previousWaitHandler;
ServerWaitHandler previousServerWaitHandler;
MainThreadPoster previousPoster;

QtMessageHandler startingMessageHandler = nullptr;

void EndStartOnFatalMessage(QtMsgType type, const QMessageLogContext& context,
                            const QString& message) {
  if (startingMessageHandler)
    startingMessageHandler(type, context, message);
  else
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
  if (type == QtFatalMsg) {
    std::fflush(stderr);
    std::_Exit(1);
  }
}

// The Qt application with the two duties of the loop: an error escaping the handling of an
// event goes to the error report (the loop goes on), and the quit message sets the
// terminate flag and ends the loop without closing any window.
class LoopApplication : public QApplication {
 public:
  LoopApplication(int& argc, char** argv, bool& terminated)
      : QApplication(argc, argv), terminated_(terminated) {}

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
      ShowException(error);
      return true;
    }
  }

 protected:
  bool event(QEvent* event) override {
    if (event->type() != QEvent::Quit) return QApplication::event(event);
    terminated_ = true;
    exit(0);
    return true;
  }

 private:
  bool& terminated_;
};

// The program's icon: the pictures built into the program under :/program-icon/, one per size.
QIcon BuiltInIcon() {
  QIcon icon;
  for (const QFileInfo& picture : QDir(QStringLiteral(":/program-icon")).entryInfoList(QDir::Files))
    icon.addFile(picture.filePath());
  return icon;
}

std::terminate_handler previousTerminate = nullptr;
MessageBoxHandler previousMessageBoxHandler;

[[noreturn]] void OnTerminate() {
  // A second error while the first is being shown ends the process at once.
  static bool handling = false;
  if (std::exception_ptr error = std::current_exception(); error && Application && !handling) {
    handling = true;
    Application->FatalStartUpError(error);
  }
  if (previousTerminate) previousTerminate();
  std::abort();
}

}  // namespace

QString ApplicationTitle(const QString& programPath) {
  QString name = programPath.mid(programPath.lastIndexOf(QLatin1Char('/')) + 1);
  const qsizetype dot = name.indexOf(QLatin1Char('.'));
  if (dot >= 0) name.truncate(dot);
  if (name.isEmpty()) return name;
  // The first character is one code point, which may take two UTF-16 units.
  const qsizetype first = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
  return name.left(first) + name.mid(first).toLower();
}

Qt::WindowState StartupShowState(const QStringList& arguments) {
  Qt::WindowState state = Qt::WindowNoState;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == QLatin1String("-iconic")) {
      state = Qt::WindowMinimized;
    } else if (arguments[i] == QLatin1String("-qwindowstate") && i + 1 < arguments.size()) {
      const QString value = arguments[++i].toLower();
      if (value == QLatin1String("maximized")) {
        state = Qt::WindowMaximized;
      } else if (value == QLatin1String("minimized")) {
        state = Qt::WindowMinimized;
      } else {
        state = Qt::WindowNoState;
      }
    }
  }
  return state;
}

TApplication::TApplication(int& argc, char** argv) : TComponent(nullptr) {
  assert(!Application && "one application object per process");
  Application = this;
  SetName("Application");
  // The windows adapt their designs to the screen's resolution themselves (TForm's scaling)
  // and keep their designed size in device pixels; Qt's own high-DPI scaling would turn the
  // resolution into a device pixel ratio and enlarge everything a second time. A setting in
  // the environment still wins.
  if (!qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING"))
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
#ifdef __GLIBC__
  // Large blocks (the product rows behind the lookups, a pick list's copy of 100,000 entries)
  // are taken from the heap and given back to it, not mapped fresh from the system each time:
  // every page of a fresh mapping costs a fault on its first touch, which made start-up a
  // tenth slower and the first opening of a large pick list three times as slow.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
  // Without a usable display Qt prints why and then aborts the process, which would leave a
  // crash report (and a core file) behind. Qt's message stands; the program then ends with
  // exit code 1 as from any failed start.
  startingMessageHandler = qInstallMessageHandler(EndStartOnFatalMessage);
  qt_ = std::make_unique<LoopApplication>(argc, argv, terminated_);
  qInstallMessageHandler(startingMessageHandler);
  QGuiApplication::setQuitOnLastWindowClosed(false);
  showState_ = StartupShowState(QCoreApplication::arguments());
  const QString path = QCoreApplication::applicationFilePath();
  moduleName_ = QFileInfo(path).fileName().toStdString();
  title_ = ApplicationTitle(path).toStdString();
  QCoreApplication::setApplicationName(QString::fromStdString(title_));
  if (const QIcon icon = BuiltInIcon(); !icon.isNull()) QApplication::setWindowIcon(icon);
  previousMessageBoxHandler = SetMessageBoxHandler(ShowQtMessageBox);
  previousWaitHandler = SetWaitHandler(PaintWhileWaiting);
  previousServerWaitHandler = SetServerWaitHandler(ServerWaitOnScreen());
  SetErrorReportCaption(title_);
  SetBeforeErrorReport([] {
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
  });
  // Queued reports are shown once the event being handled is done, by a timer: the wait for
  // another program's lock delivers posted events while it repaints but no timers, so the
  // box never comes up in the middle of a save or a cancel.
  auto* reportTimer = new QTimer(qt_.get());
  reportTimer->setSingleShot(true);
  reportTimer->setInterval(0);
  QObject::connect(reportTimer, &QTimer::timeout, [] { ShowQueuedReports(); });
  SetReportScheduler([reportTimer] { reportTimer->start(); });
  // Work from another thread arrives as a posted event, which a wait may deliver; it only
  // starts a timer there, and the work runs when the timer fires, as the queued reports do.
  QApplication* qt = qt_.get();
  previousPoster = SetMainThreadPoster([qt](std::function<void()> work) {
    QMetaObject::invokeMethod(
        qt,
        [qt, work = std::move(work)]() mutable {
          auto* timer = new QTimer(qt);
          timer->setSingleShot(true);
          timer->setInterval(0);
          QObject::connect(timer, &QTimer::timeout, qt, [timer, work = std::move(work)] {
            timer->deleteLater();
            work();
          });
          timer->start();
        },
        Qt::QueuedConnection);
  });
  signals_ = std::make_unique<TerminationSignals>([this] { Terminate(); });
  previousTerminate = std::set_terminate(OnTerminate);
}

TApplication::~TApplication() {
  FinalCleanUp();
  std::set_terminate(previousTerminate);
  SetBeforeErrorReport(nullptr);
  SetReportScheduler(nullptr);
  SetMainThreadPoster(std::move(previousPoster));
  SetMessageBoxHandler(std::move(previousMessageBoxHandler));
  SetWaitHandler(std::move(previousWaitHandler));
  SetServerWaitHandler(std::move(previousServerWaitHandler));
  Application = nullptr;
}

void TApplication::Initialize() {
  comJoined_ = CoInitialize();
}

void TApplication::FinishFormCreation(TForm& form) {
  form.AfterConstruction();
  // The program's taskbar entry reads the application title, the title bar the caption;
  // desktops that label a window's entry by its icon text show the title.
  form.Window()->setWindowIconText(QString::fromStdString(title_));
  form.CreateHandle();
  if (!mainForm_) mainForm_ = &form;
}

void TApplication::FormDestroyed(const TForm& form) {
  if (mainForm_ == &form) mainForm_ = nullptr;
}

int TApplication::Run() {
  int exitCode = 0;
  if (mainForm_) {
    mainForm_->Show(showState_);
    terminated_ = false;
    TerminationSignals::SetLoopRunning(true);
    exitCode = QApplication::exec();
    TerminationSignals::SetLoopRunning(false);
  }
  while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  mainForm_ = nullptr;
  DestroyComponents();
  return exitCode;
}

void TApplication::Terminate() {
  QCoreApplication::postEvent(qt_.get(), new QEvent(QEvent::Quit));
}

void TApplication::FinalCleanUp() {
  if (cleanedUp_) return;
  cleanedUp_ = true;
  mainForm_ = nullptr;
  DestroyComponents();
  if (comJoined_) {
    CoUninitialize();
    Trace("Application", "leave runtime");
  }
  signals_.reset();
  qt_.reset();
}

void TApplication::FatalStartUpError(std::exception_ptr error) {
  std::string text;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    text = FatalErrorText(e, moduleName_);
  } catch (...) {
    text = FatalErrorText("Exception", moduleName_, CodeLocation("Exception", ""), "");
  }
  MessageBoxRequest box;
  box.caption = kFatalErrorCaption;
  box.text = text;
  box.icon = MessageIcon::Error;
  box.buttons = MessageButtons::Ok;
  box.ownedByApplication = false;
  if (qt_) {
    try {
      ShowMessageBox(box);
    } catch (...) {
      // The box is the last word; a failing box must not keep the process alive.
    }
  } else {
    // Past the final clean-up there is no window system left to show a box with.
    std::fputs(WithoutSecrets(text).c_str(), stderr);
  }
  FinalCleanUp();
  std::exit(1);
}

}  // namespace platform
