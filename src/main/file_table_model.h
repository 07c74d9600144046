#pragma once
// The rows of the file table tree_date, as the folder listing fills them.

#include <QAbstractTableModel>
#include <QString>
#include <array>
#include <string>
#include <vector>

#include "utils/listing/folder_listing.h"

struct FileColumn {
    const char16_t* heading;  // also the column's identifier
    int width_px;
};

inline constexpr std::array<FileColumn, 4> file_columns{{
    {u"文件名", 120},
    {u"文件地址", 135},
    {u"文件大小", 60},
    {u"文件MD5", 150},
}};

// Shown in a cell whose value could not be made (a size that could not be read, a path outside the
// anchor folder).
inline constexpr char16_t missing_value_text[] = u"None";

// Every new row goes on top. The rows are stored in the order they arrived and shown reversed, so
// putting a row on top moves none of the others and listing n files costs O(n), not O(n²).
// Cell texts are left-aligned.
class FileTableModel : public QAbstractTableModel, public utils::FileTable {
public:
    using QAbstractTableModel::QAbstractTableModel;

    void insert_row_at_top(const utils::FileRow& row) override;
    // Puts rows on top as one insertion, each above the one before it, as that many insert_row_at_top
    // would.
    void insert_rows_at_top(const std::vector<utils::FileRow>& rows);
    // The cause goes to the program's standard output; the row shows missing_value_text.
    void size_unreadable(const std::string& message) override;
    // Deletes every row.
    void clear();
    // Deletes the rows put on top after the first count rows (the count a caller saw before adding).
    void keep_oldest_rows(int count);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    static std::string stored_row(const utils::FileRow& row);

    // A row's cell texts in UTF-8, each ended by a zero byte (which no name holds): one allocation a
    // row instead of one a cell, for tables of hundreds of thousands of files. A cell becomes a
    // QString only when the view asks for it.
    std::vector<std::string> rows_oldest_first_;
};
