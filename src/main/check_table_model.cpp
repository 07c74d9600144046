/*
 * Shows a check's files as table rows through order_, a list of indices with the problems in
 * front. Filtering therefore sorts nothing: it cuts the row count to problem_files_. Until
 * show_files is called there are no rows, and data fetches a row's file anew at each call.
 */
#include "main/check_table_model.h"

#include <QColor>

#include "utils/checking/report_table.h"

using utils::FileState;

namespace {

QColor state_colour(FileState state)
{
    switch (utils::state_tone(state)) {
    case utils::StateTone::differs: return QColor(200, 0, 0);
    case utils::StateTone::unjudged: return QColor(210, 110, 0);
    case utils::StateTone::unknown: return QColor(0, 70, 200);
    case utils::StateTone::none: break;
    }
    return {};
}

}  // namespace

void CheckTableModel::show_files(std::shared_ptr<const utils::CheckedFiles> files)
{
    beginResetModel();
    files_ = std::move(files);
    // Two passes keep the files' own order within each group. If files 1 and 3 out of 0 to 3 are
    // not ok, order_ becomes 1, 3, 0, 2 and problem_files_ is 2.
    order_.clear();
    order_.reserve(files_->size());
    for (std::size_t i = 0; i < files_->size(); ++i)
        if (files_->state(i) != FileState::ok) order_.push_back(static_cast<std::uint32_t>(i));
    problem_files_ = order_.size();
    for (std::size_t i = 0; i < files_->size(); ++i)
        if (files_->state(i) == FileState::ok) order_.push_back(static_cast<std::uint32_t>(i));
    endResetModel();
}

void CheckTableModel::set_problems_only(bool problems_only)
{
    // A reset drops the view's selection, so an unchanged setting must not cause one.
    if (problems_only == problems_only_) return;
    beginResetModel();
    problems_only_ = problems_only;
    endResetModel();
}

int CheckTableModel::rowCount(const QModelIndex& parent) const
{
    // Rows have no children; otherwise a tree view would find the whole list again under each row.
    if (parent.isValid()) return 0;
    return static_cast<int>(problems_only_ ? problem_files_ : order_.size());
}

int CheckTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(utils::report_column_count);
}

QVariant CheckTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return {};
    const utils::FileCheck file = file_at(index.row());
    if (role == Qt::ForegroundRole) {
        const QColor colour = state_colour(file.state);
        // An empty value leaves the text in the view's own colour.
        return colour.isValid() ? QVariant(colour) : QVariant();
    }
    const auto column = static_cast<std::size_t>(index.column());
    if (role == Qt::TextAlignmentRole && column == utils::size_column)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    // The tooltip repeats the cell's text, so that one cut short by its column can be read whole.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    return QString::fromStdString(utils::report_cells(file).at(column));
}

QVariant CheckTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= static_cast<int>(utils::report_column_count))
        return {};
    return QString::fromStdString(utils::report_column_titles()[static_cast<std::size_t>(section)]);
}
