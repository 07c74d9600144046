#include "main/check_table_model.h"

#include <QColor>
#include <algorithm>
#include <array>

using utils::FileState;

namespace {

enum Column { state_column, path_column, size_column, recorded_column, found_column, note_column, columns };

constexpr std::array<const char16_t*, columns> headings{u"状态", u"路径", u"大小（字节）", u"记录的 MD5",
                                                        u"实际 MD5", u"说明"};

// Red for a file whose bytes or place differ from the record, orange for one the check could not
// judge, blue for one the record does not know yet.
QColor state_colour(FileState state)
{
    switch (state) {
    case FileState::changed:
    case FileState::missing:
    case FileState::damaged:
    case FileState::extra: return QColor(200, 0, 0);
    case FileState::unreadable:
    case FileState::unrecorded: return QColor(210, 110, 0);
    case FileState::added:
    case FileState::moved: return QColor(0, 70, 200);
    case FileState::ok: break;
    }
    return {};
}

// The MD5 the record holds for the file: the archive comment's, else the manifest file's.
const std::string& recorded_md5(const utils::FileCheck& file)
{
    return file.recorded_md5.empty() ? file.manifest_md5 : file.recorded_md5;
}

QString note(const utils::FileCheck& file)
{
    if (!file.error.empty()) return QString::fromStdString(file.error);
    if (file.state == FileState::moved) return QStringLiteral("原路径：") + QString::fromStdString(file.moved_from);
    if (!file.recorded_md5.empty() && !file.manifest_md5.empty() && file.recorded_md5 != file.manifest_md5)
        return QStringLiteral("清单记录为 ") + QString::fromStdString(file.manifest_md5);
    return {};
}

}  // namespace

void CheckTableModel::show_files(std::vector<utils::FileCheck> files)
{
    beginResetModel();
    files_ = std::move(files);
    const auto problems_end = std::stable_partition(
        files_.begin(), files_.end(), [](const utils::FileCheck& file) { return file.state != FileState::ok; });
    problem_files_ = static_cast<std::size_t>(problems_end - files_.begin());
    endResetModel();
}

void CheckTableModel::set_problems_only(bool problems_only)
{
    if (problems_only == problems_only_) return;
    beginResetModel();
    problems_only_ = problems_only;
    endResetModel();
}

int CheckTableModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid()) return 0;
    return static_cast<int>(problems_only_ ? problem_files_ : files_.size());
}

int CheckTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columns;
}

QVariant CheckTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return {};
    const utils::FileCheck& file = file_at(index.row());
    if (role == Qt::ForegroundRole) {
        const QColor colour = state_colour(file.state);
        return colour.isValid() ? QVariant(colour) : QVariant();
    }
    if (role == Qt::TextAlignmentRole && index.column() == size_column)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    switch (index.column()) {
    case state_column: return QString::fromUtf8(utils::state_label(file.state));
    case path_column: return QString::fromStdString(file.path);
    case size_column: return file.size_bytes ? QString::number(*file.size_bytes) : QString();
    case recorded_column: return QString::fromStdString(recorded_md5(file));
    case found_column: return QString::fromStdString(file.md5);
    case note_column: return note(file);
    }
    return {};
}

QVariant CheckTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columns) return {};
    return QString::fromUtf16(headings[static_cast<std::size_t>(section)]);
}
