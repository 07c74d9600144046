#pragma once
// The locked state of an input field.

class QLineEdit;

// A locked field keeps its text visible and selectable but takes no edits, and looks greyed out, with
// the text no fainter than 4.5:1 against its background, so that the name and path stay legible. It
// is read-only rather than disabled because a disabled field gets no mouse presses, and a press on
// the locked path field must still run the folder pick.
void set_field_locked(QLineEdit* field, bool locked);
