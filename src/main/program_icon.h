#pragma once
// The program's icon for its windows (the title bar, the task bar, Alt+Tab), from the PNGs the build
// renders from packaging/icons/tarnwick.svg into the Qt resource :/icons.

#include <QIcon>

// Every size the resource holds, so that each place takes the size drawn for it instead of a scaled one.
QIcon program_icon();
