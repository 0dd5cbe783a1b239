// The program entry: initialise, create the main window, run, end.
#include "app/Unit1.h"
#include "platform/TApplication.h"

int main(int argc, char* argv[]) {
  platform::TApplication application(argc, argv);
  application.Initialize();
  application.CreateForm(Form1);
  application.Run();
  return 0;
}
