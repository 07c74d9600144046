/*
 * Keeps each table row as one string of zero-ended cells and serves it to the view newest first.
 * View row r is stored at index size - 1 - r, so appending to the vector inserts at view row 0,
 * and cutting its end removes rows from the top. Each change stands between the model's begin and
 * end calls, which keep attached views in step.
 */
#include "main/file_table_model.h"

#include "utils/base/errors.h"
#include "utils/platform/console.h"

namespace {

// The text of a cell of a row stored as FileTableModel stores it.
QString cell_text(const std::string& row, std::size_t column)
{
    std::size_t start = 0;
    // Each pass skips one cell: in "a\0bc\0", column 1 starts at index 2 and its end is found at
    // 4, so the text has 2 bytes.
    for (std::size_t i = 0; i < column; ++i) start = row.find('\0', start) + 1;
    return QString::fromUtf8(row.data() + start, static_cast<qsizetype>(row.find('\0', start) - start));
}

}  // namespace

std::string FileTableModel::stored_row(const utils::FileRow& row)
{
    static const std::string missing = QString::fromUtf16(missing_value_text).toStdString();
    std::string stored;
    for (const std::optional<std::string>& cell : row) {
        stored += cell ? *cell : missing;
        stored += '\0';
    }
    stored.shrink_to_fit();
    return stored;
}

void FileTableModel::insert_row_at_top(const utils::FileRow& row)
{
    beginInsertRows(QModelIndex(), 0, 0);
    rows_oldest_first_.push_back(stored_row(row));
    endInsertRows();
}

void FileTableModel::insert_rows_at_top(const std::vector<utils::FileRow>& rows)
{
    if (rows.empty()) return;
    // The range includes its last row: three new rows are announced as 0 to 2. An empty batch
    // would give 0 to -1, hence the return above.
    beginInsertRows(QModelIndex(), 0, static_cast<int>(rows.size()) - 1);
    for (const utils::FileRow& row : rows) rows_oldest_first_.push_back(stored_row(row));
    endInsertRows();
}

void FileTableModel::size_unreadable(const std::string& message)
{
    try {
        utils::platform::write_text(utils::platform::ConsoleStream::out, message + "\n");
    } catch (const utils::FileError&) {
        // A window program whose output goes nowhere loses only this line.
    }
}

void FileTableModel::clear()
{
    beginResetModel();
    rows_oldest_first_.clear();
    endResetModel();
}

void FileTableModel::keep_oldest_rows(int count)
{
    if (count >= rowCount()) return;
    // The newest rows are the ones shown first.
    beginRemoveRows(QModelIndex(), 0, rowCount() - count - 1);
    // With 10 rows and a count of 4, view rows 0 to 5 go, which are the stored indices 9 down to
    // 4.
    rows_oldest_first_.resize(static_cast<std::size_t>(count));
    endRemoveRows();
}

int FileTableModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_oldest_first_.size());
}

int FileTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(file_columns.size());
}

QVariant FileTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    const std::string& row = rows_oldest_first_[rows_oldest_first_.size() - 1 - static_cast<std::size_t>(index.row())];
    return cell_text(row, static_cast<std::size_t>(index.column()));
}

QVariant FileTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    if (role == Qt::DisplayRole) return QString::fromUtf16(file_columns[static_cast<std::size_t>(section)].heading);
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}
