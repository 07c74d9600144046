#pragma once
// The program's entry into its window.

// Creates the root window, builds MY_GUI in it and runs the event loop until the window is closed.
// argc and argv reach Qt only, for its own options (-platform, -style); the program has none.
// Returns the event loop's exit code. Nothing is written at exit.
int gui_start(int& argc, char* argv[]);
