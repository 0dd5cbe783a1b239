// The program's icon (32 x 32): a sales slip on a blue tile, drawn at start-up.
#pragma once

#include <QIcon>

namespace platform {

// Needs a QGuiApplication.
QIcon ProgramIcon();

}  // namespace platform
