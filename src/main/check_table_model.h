#pragma once
// The rows of a check's table: one per file, the files that differ first, each coloured by its state.

#include <QAbstractTableModel>
#include <cstdint>
#include <memory>
#include <vector>

#include "utils/checking/check_report.h"

class CheckTableModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Shows the files of a check: those that are not OK first, then the OK ones, each group by path.
    void show_files(std::shared_ptr<const utils::CheckedFiles> files);
    // With problems_only, the OK files are left out of the rows.
    void set_problems_only(bool problems_only);
    bool problems_only() const noexcept { return problems_only_; }

    // The file a row shows.
    utils::FileCheck file_at(int row) const { return (*files_)[order_[static_cast<std::size_t>(row)]]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::shared_ptr<const utils::CheckedFiles> files_;
    // Indices into files_, problems first: four bytes a row beside the check itself.
    std::vector<std::uint32_t> order_;
    std::size_t problem_files_ = 0;  // how many lead order_
    bool problems_only_ = false;
};
