#pragma once
// Ctrl-C as the console program's cancel: the work stops between files, leaves nothing behind, and the
// program exits 130.

#include <functional>

#include "utils/base/work_control.h"

namespace cli {

// A control that asks the work to stop once Ctrl-C has been pressed (from this call on), passing
// progress to report.
utils::WorkControl interruptible(std::function<void(const utils::Progress&)> report = {});

bool interrupted() noexcept;

}  // namespace cli
