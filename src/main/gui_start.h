#pragma once
// The program's entry into its windows.

// Runs the program until its last window is closed and returns the event loop's exit code. argc and
// argv reach Qt first, for its own options (-platform, -style). Then:
//   tarnwick             the main window;
//   tarnwick PATH...     only the check window, checking each archive, folder or manifest file;
//   tarnwick --check     only the check window, empty, to choose what to check;
//   tarnwick --version   prints "tarnwick 1.0" and ends.
// Nothing is written at exit.
int gui_start(int& argc, char* argv[]);
