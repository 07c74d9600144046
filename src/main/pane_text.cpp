/*
 * Both edits go through a temporary cursor made on the document, leaving the pane's own cursor
 * unused.
 */
#include "main/pane_text.h"

#include <QPlainTextEdit>
#include <QTextCursor>

void append_at_end(QPlainTextEdit* pane, const std::string& text)
{
    QTextCursor cursor(pane->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QString::fromStdString(text));
}

void delete_first_line(QPlainTextEdit* pane)
{
    QTextCursor cursor(pane->document());
    // On the last line there is no next block, so the selection runs to the end instead.
    if (!cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor))
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}
