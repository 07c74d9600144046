#include "main/check_tab.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

#include "main/check_table_model.h"
#include "utils/base/chinese_text.h"
#include "utils/checking/check_facts.h"

namespace {

constexpr int path_column_px = 220;
// Room for the cell's margins around its text.
constexpr int cell_padding_px = 16;
constexpr int size_column_px = 80;
constexpr int cause_column = 6;
constexpr int cause_shown_at = 3;
// The cause is read whole up to this many characters; a longer one is cut with "…" and shown whole in
// its cell's tooltip.
constexpr int cause_least_characters = 12;
constexpr int cause_most_characters = 48;
constexpr int cause_rows_measured = 1000;

// As wide as the longest state's label, "无法读取".
int status_column_px(const QTreeView* table)
{
    int widest = 0;
    for (const utils::FileState state : utils::all_file_states)
        widest = std::max(widest, table->fontMetrics().horizontalAdvance(QString::fromUtf8(utils::state_label(state))));
    return widest + cell_padding_px;
}

QLabel* selectable_label(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

CheckTab::CheckTab(QWidget* page, std::string checked_path) : checked_path_(std::move(checked_path))
{
    auto* layout = new QVBoxLayout(page);
    facts_ = new QVBoxLayout;
    layout->addLayout(facts_);
    facts_->addWidget(selectable_label(QString::fromStdString(checked_path_), page));

    verdict = selectable_label(QStringLiteral("正在校验…"), page);
    QFont bold = verdict->font();
    bold.setBold(true);
    verdict->setFont(bold);
    layout->addWidget(verdict);

    auto* controls = new QHBoxLayout;
    problems_only = new QCheckBox(QStringLiteral("只显示问题"), page);
    problems_only->setEnabled(false);
    controls->addWidget(problems_only);
    controls->addStretch();
    repair_button = new QPushButton(QStringLiteral("修复"), page);
    repair_button->hide();
    controls->addWidget(repair_button);
    protect_button = new QPushButton(QStringLiteral("生成修复数据…"), page);
    protect_button->hide();
    controls->addWidget(protect_button);
    save_button = new QPushButton(QStringLiteral("保存报告…"), page);
    save_button->setEnabled(false);
    controls->addWidget(save_button);
    layout->addLayout(controls);

    table = new QTreeView(page);
    rows = new CheckTableModel(table);
    table->setModel(rows);
    table->setRootIsDecorated(false);
    table->setUniformRowHeights(true);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setTextElideMode(Qt::ElideRight);
    // The cause is read beside the file's name and size, before the two MD5s that are shown whole and
    // would push it past the window's edge; saved reports keep their own order.
    table->header()->moveSection(cause_column, cause_shown_at);
    // An MD5 is shown whole: 32 digits.
    const int md5_column_px = table->fontMetrics().horizontalAdvance(QString(32, QLatin1Char('d'))) + cell_padding_px;
    for (const auto& [column, width] : {std::pair{0, status_column_px(table)}, {1, path_column_px}, {2, size_column_px},
                                        {3, md5_column_px}, {4, md5_column_px}})
        table->setColumnWidth(column, width);
    layout->addWidget(table, 1);
    QObject::connect(problems_only, &QCheckBox::toggled, rows,
                     [this](bool checked) { rows->set_problems_only(checked); });
}

void CheckTab::show_report(utils::CheckReport report)
{
    // The path alone was shown while the check ran; the facts begin with it.
    while (QLayoutItem* item = facts_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto* form = new QFormLayout;
    QWidget* page = verdict->parentWidget();
    for (const utils::CheckFact& fact : utils::check_facts(report))
        form->addRow(QString::fromStdString(fact.label) + QStringLiteral("："),
                     selectable_label(QString::fromStdString(fact.value), page));
    facts_->addLayout(form);

    const bool all_match = report.all_match();
    // An archive that could not be read has no files to show and no report to save, but its recovery
    // data may still repair it.
    const bool readable = !report.unreadable;
    show_verdict(QString::fromStdString(utils::check_verdict(report)), all_match);
    const bool archive = report.subject == utils::Subject::archive;
    repair_button->setVisible(archive && report.recovery && !report.recovery->whole() && report.recovery->repairable());
    protect_button->setVisible(archive && all_match && !report.recovery && report.recovery_problem.empty());
    report_ = std::make_shared<const utils::CheckReport>(std::move(report));
    rows->show_files(std::shared_ptr<const utils::CheckedFiles>(report_, &report_->files));
    // The causes of the first rows (the files that differ come first) set their column's width, within
    // bounds; the table scrolls sideways to it, and a longer cause ends in "…" with the whole in its
    // tooltip.
    const QFontMetrics metrics = table->fontMetrics();
    int cause_px = 0;
    for (int row = 0; row < std::min(rows->rowCount(), cause_rows_measured); ++row)
        cause_px = std::max(cause_px, metrics.horizontalAdvance(rows->data(rows->index(row, cause_column)).toString()));
    const int character_px = metrics.horizontalAdvance(QStringLiteral("中"));
    table->setColumnWidth(cause_column, std::clamp(cause_px + cell_padding_px,
                                                   cause_least_characters * character_px + cell_padding_px,
                                                   cause_most_characters * character_px + cell_padding_px));
    problems_only->setEnabled(readable);
    problems_only->setChecked(readable && !all_match);
    save_button->setEnabled(readable);
}

void CheckTab::show_failure(const std::string& reason)
{
    show_verdict(QStringLiteral("无法校验：") + QString::fromStdString(utils::chinese_message(reason)), false);
}

void CheckTab::show_cancelled()
{
    show_verdict(QStringLiteral("校验已取消"), false);
}

void CheckTab::show_verdict(const QString& text, bool good)
{
    verdict->setText(text);
    verdict->setStyleSheet(good ? QStringLiteral("color: rgb(0, 140, 0);") : QStringLiteral("color: rgb(200, 0, 0);"));
}
