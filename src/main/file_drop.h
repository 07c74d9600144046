#pragma once
// Files and folders dropped on a window from a file manager.

#include <QString>
#include <functional>
#include <vector>

class QWidget;

// Lets local files and folders be dropped anywhere on window, built with all its widgets: the drop
// goes to dropped, with each item's path (with "/" separators), and no widget of the window gets it
// (a field would take a path as its text). dropped runs after the drop has ended, so that the file
// manager is not held while it works. Other drags reach the widgets as before.
void accept_file_drops(QWidget* window, std::function<void(const std::vector<QString>& paths)> dropped);
