#pragma once
// A check run on a thread of its own, so that the window stays responsive on a large archive, shown
// in the progress dialog of the window's file work.

#include <string>

#include "main/work_progress.h"
#include "utils/checking/check_report.h"

// Checks what shown_path names (an archive, a folder or the manifest of either) on a worker thread,
// while the UI thread shows its progress in progress's dialog and handles events. Returns the report;
// throws what the check throws, and utils::Cancelled once "取消" was pressed and the check stopped.
utils::CheckReport check_in_background(const std::string& shown_path, WorkProgress& progress);
