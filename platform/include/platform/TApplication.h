// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The application object: the program's frame from start to end.
//
// Usage (the program entry carries out exactly these steps):
//   int main(int argc, char* argv[]) {
//     platform::TApplication application(argc, argv);  // before the program's own code
//     application.Initialize();                         // joins the component-object runtime
//     application.CreateForm(Form1);                    // TForm1* Form1, the main window
//     application.Run();                                // message loop, then the shut-down
//     return 0;                                         // the final clean-up runs here
//   }
//
// An error that escapes CreateForm is not caught by the program entry: the application's
// terminate handler shows the fatal start-up box ("Application Error"), runs the final
// clean-up and ends the process with exit code 1.
//
// Ending from outside: SIGTERM, SIGINT and SIGHUP end the loop like closing the main window
// (platform/TerminationSignals_p.h). At a desktop session's end the session manager's question
// whether the program may end is not refused (nothing connects to commitDataRequest), and its
// notice that the end has come reaches the loop as Qt's quit event, which sets the terminate flag.
//
// States: preparing (constructor) -> initialised -> creating the main window -> created
// (hidden) -> running (Run's loop) -> terminating (quit posted) -> shutting down (the main
// window destroyed) -> ended (destructor: runtime left, Qt application gone).
#pragma once

#include <exception>
#include <memory>
#include <new>
#include <string>
#include <type_traits>

#include <QString>
#include <QStringList>

#include "platform/TComponent.h"
#include "platform/TForm.h"

class QApplication;

namespace platform {

class TerminationSignals;

// What the program does while it waits for another program's lock (the wait handler the
// application installs, Waiting.h): it delivers the pending repaints and the window system's
// exposures and other non-input events, so the windows stay drawn, while the user's keys and
// clicks stay queued and are handled in their order once the wait is over. Timers and socket
// notifiers wait too, so nothing that could start another database call runs meanwhile; the
// windows paint from the rows they hold. A call from within itself does nothing.
void PaintWhileWaiting();

class TApplication : public TComponent {
 public:
  // Creates the Qt application (it takes its own options out of argc/argv; Qt's high-DPI
  // scaling off unless QT_ENABLE_HIGHDPI_SCALING says otherwise) and records the
  // start-up show state, the title, the program's icon (the pictures built into the program
  // under the Qt resource folder :/program-icon/, one per size); installs the Qt message-box
  // handler, the wait handler, the error report's caption and mouse-capture release, the
  // report of errors that escape the handling of an event, the termination signals and the
  // fatal start-up handler. One instance per process; `Application` points to it.
  TApplication(int& argc, char** argv);
  // The final clean-up: destroys the forms still alive, leaves the component-object runtime
  // when Initialize joined it, then destroys the Qt application.
  ~TApplication() override;
  const char* ClassName() const override { return "TApplication"; }

  // Joins the component-object runtime; a failure is kept, not reported.
  void Initialize();

  // Creates a window of class T owned by the application. `reference` is set before T's
  // constructor runs and cleared again when it throws; the partly built window is then
  // destroyed at once and the error passes on. After construction the creation handler
  // runs (its errors are reported) and the native window is created, still hidden; the
  // first window created becomes the main window.
  template <class T>
  void CreateForm(T*& reference);

  // Shows the main window in the start-up show state and runs the message loop until the
  // terminate flag is set (the main window closed, a termination signal, the session's end).
  // Errors escaping the handling of an event go to the error report and the loop goes on.
  // Then hides any pop-up and destroys the main window. Returns the loop's exit code, 0.
  int Run();
  // Posts the quit message; the loop sets the terminate flag when it takes it.
  void Terminate();
  bool Terminated() const { return terminated_; }

  const std::string& Title() const { return title_; }
  // The program file's name without its directory.
  const std::string& ModuleName() const { return moduleName_; }
  TForm* MainForm() const { return mainForm_; }
  Qt::WindowState ShowState() const { return showState_; }

  // The fatal start-up error: shows the box for `error`, runs the final clean-up and ends
  // the process with exit code 1.
  [[noreturn]] void FatalStartUpError(std::exception_ptr error);

 private:
  friend class TForm;
  void FinishFormCreation(TForm& form);
  // A window is being destroyed; the main window reference must not outlive it.
  void FormDestroyed(const TForm& form);
  void FinalCleanUp();

  std::unique_ptr<QApplication> qt_;
  std::unique_ptr<TerminationSignals> signals_;
  std::string title_;
  std::string moduleName_;
  Qt::WindowState showState_ = Qt::WindowNoState;
  TForm* mainForm_ = nullptr;
  bool terminated_ = false;
  bool comJoined_ = false;
  bool cleanedUp_ = false;
};

// The one application object, or nullptr.
extern TApplication* Application;

// The application title for a program file: the part after the last '/', cut at its first
// '.', the first character kept as it is and every later character in lower case.
QString ApplicationTitle(const QString& programPath);

// The start-up show state among the program's arguments: "-qwindowstate maximized",
// "-qwindowstate minimized" (or the X toolkit's "-iconic"), "-qwindowstate normal"; the last
// one given wins; none or an unknown value: normal. (Qt's own "-qwindowgeometry" places the
// first window and is honoured by Qt itself.)
Qt::WindowState StartupShowState(const QStringList& arguments);

template <class T>
void TApplication::CreateForm(T*& reference) {
  static_assert(std::is_base_of_v<TForm, T>, "CreateForm creates windows");
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "over-aligned window class");
  // The storage exists before construction so that code running in the constructor can
  // reach the window through `reference`; the owner's delete releases it with the object.
  void* storage = ::operator new(sizeof(T));
  reference = static_cast<T*>(storage);
  try {
    new (storage) T(this);
  } catch (...) {
    reference = nullptr;
    ::operator delete(storage);
    throw;
  }
  FinishFormCreation(*reference);
}

}  // namespace platform
