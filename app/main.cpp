// The program entry: initialise, create the main window, run, end.
#include <cstdlib>

#include "app/DatabaseOption.h"
#include "app/Unit1.h"
#include "data/DatabaseLocation.h"
#include "platform/TApplication.h"

int main(int argc, char* argv[]) {
  data::UseDatabaseLocation(app::ChosenDatabase(argc, argv, std::getenv("SALES_DATABASE")));
  platform::TApplication application(argc, argv);
  application.Initialize();
  application.CreateForm(Form1);
  application.Run();
  return 0;
}
