#include <QElapsedTimer>
#include <QLineEdit>
#include <vector>

#include "main/field_lock.h"
#include "main/file_table_model.h"
#include "main/my_gui.h"
#include "main/off_thread_work.h"
#include "main/prompt_texts.h"
#include "main/work_progress.h"
#include "utils/listing/folder_listing.h"
#include "utils/platform/paths.h"
#include "utils/record/shared_state.h"

namespace {

// The file table as the listing fills it from the work's thread: rows reach the window's table in
// batches, so that a folder of many small files costs the window's thread one insertion per batch
// and it stays free to paint.
class PostedFileTable : public utils::FileTable {
public:
    explicit PostedFileTable(FileTableModel& rows) : rows_(rows) { since_sent_.start(); }

    void insert_row_at_top(const utils::FileRow& row) override
    {
        batch_.push_back(row);
        if (batch_.size() >= batch_rows || since_sent_.elapsed() >= batch_interval_ms) send();
    }
    void size_unreadable(const std::string& message) override
    {
        post_to_window_thread([&rows = rows_, message] { rows.size_unreadable(message); });
    }
    // Sends the rows not sent yet.
    void send()
    {
        if (batch_.empty()) return;
        post_to_window_thread([&rows = rows_, batch = std::exchange(batch_, {})] { rows.insert_rows_at_top(batch); });
        since_sent_.start();
    }

private:
    static constexpr std::size_t batch_rows = 4096;
    static constexpr qint64 batch_interval_ms = 50;

    FileTableModel& rows_;
    std::vector<utils::FileRow> batch_;
    QElapsedTimer since_sent_;
};

}  // namespace

void MY_GUI::get_folder_path(QMouseEvent* /*event*/)
{
    const std::optional<std::string> name = archiver_name();
    if (!name) return;
    const QString chosen = choose_folder();
    if (chosen.isEmpty()) {
        show_information(failure_title, QStringLiteral("文件为空"));
        return;
    }
    // A path that the shown form cannot carry throws here, before anything is listed; the failure box
    // of every handler shows why.
    const std::string path = utils::platform::shown_from_native(chosen.toStdString());

    WorkProgress progress(init_window_name, progress_shown);
    const int rows_before = file_rows->rowCount();
    const std::size_t folders_before = utils::folder_names.size();
    const utils::WorkControl control = progress.step(QStringLiteral("正在列出文件…"));
    try {
        run_off_window_thread([&] {
            PostedFileTable table(*file_rows);
            try {
                utils::get_file_info(path, table, *name, control);
            } catch (...) {
                // The rows listed before a failure stay in the table.
                table.send();
                throw;
            }
            table.send();
        });
    } catch (const utils::Cancelled&) {
        // The user abandoned this folder: nothing of it stays.
        file_rows->keep_oldest_rows(rows_before);
        utils::folder_names.resize(folders_before);
        return;
    }
    path_content.set(path);
    set_field_locked(init_path_content, true);
    set_field_locked(init_name_content, true);
}
