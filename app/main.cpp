// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The program entry: read the command line, initialise, create the main window, run, end.
#include <cstdio>

#include <QGuiApplication>

#include "app/CommandLine.h"
#include "app/Unit1.h"
#include "data/DatabaseLocation.h"
#include "platform/Secrets.h"
#include "platform/TApplication.h"

int main(int argc, char* argv[]) {
  // Answered before any window system is needed, so that they work without a display.
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const app::CommandLine line = app::ReadCommandLine(arguments);
  switch (line.answer) {
    case app::CommandLine::Answer::Run:
      break;
    case app::CommandLine::Answer::Help:
    case app::CommandLine::Answer::Version:
      std::fputs(line.text.c_str(), stdout);
      return 0;
    case app::CommandLine::Answer::Wrong:
      std::fputs(platform::WithoutSecrets(line.text).c_str(), stderr);
      return app::kWrongUsage;
  }
  const app::Environment environment = app::Environment::OfProcess();
  if (const auto database = app::DatabaseChoice(line, environment))
    data::UseDatabaseLocation(*database);
  data::SetOpenFailureAdvice(app::FirstRunAdvice(line, environment));
  // A server is connected to while the window is made.
  data::ConnectAheadToChosenDatabase();
  // The desktop entry and icon the window belongs to (Wayland finds the icon through it).
  QGuiApplication::setDesktopFileName(QStringLiteral(SALES_APP_ID));

  platform::TApplication application(argc, argv);
  application.Initialize();
  application.CreateForm(Form1);
  application.Run();
  return 0;
}
