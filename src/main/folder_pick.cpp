#include <QLineEdit>

#include "main/field_lock.h"
#include "main/file_table_model.h"
#include "main/my_gui.h"
#include "main/prompt_texts.h"
#include "main/work_progress.h"
#include "utils/listing/folder_listing.h"
#include "utils/platform/paths.h"
#include "utils/record/shared_state.h"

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
    try {
        utils::get_file_info(path, *file_rows, *name, progress.step(QStringLiteral("正在列出文件…")));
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
