#pragma once
// The program's entry into its windows.

// Runs the program until its last window is closed and returns the event loop's exit code. argc and
// argv reach Qt first, for its own options (-platform, -style). Then:
//   tarnwick             the main window;
//   tarnwick PATH...     only the check window, checking each archive, folder or manifest file;
//   tarnwick --check     only the check window, empty, to choose what to check;
//   tarnwick --help, -h  prints how to start it and ends (exit status 0);
//   tarnwick --version   prints "tarnwick 1.0" and ends.
// The last two need no display: their text goes to standard output, or, on Windows when the program
// has none (started from Explorer or the Start menu), into an information box.
// Nothing is written at exit.
int gui_start(int& argc, char* argv[]);
