#pragma once
// Edits of a text pane's contents, as the program makes them: at its end or its first line, never
// at the user's cursor.

#include <string>

class QPlainTextEdit;

// Appends UTF-8 text at the very end; each "\n" in it starts a new line. No line break is added.
void append_at_end(QPlainTextEdit* pane, const std::string& text);

// Removes the first line with its line break; a pane of one line is left empty.
void delete_first_line(QPlainTextEdit* pane);
