#include <QLineEdit>

#include "main/field_lock.h"
#include "main/file_table_model.h"
#include "main/my_gui.h"
#include "main/prompt_texts.h"
#include "utils/folder_listing.h"

void MY_GUI::get_folder_path(QMouseEvent* /*event*/)
{
    // A name of spaces passes; only an empty field stops the pick.
    const std::string name = init_name_content->text().toStdString();
    if (name.empty()) {
        show_information(failure_title, QStringLiteral("姓名或文件为空"));
        return;
    }
    QString chosen = choose_folder();
    if (chosen.isEmpty()) {
        show_information(failure_title, QStringLiteral("文件为空"));
        return;
    }
    const std::string path = chosen.replace(QLatin1Char('/'), QLatin1Char('\\')).toStdString();

    utils::get_file_info(path, *file_rows, name);
    path_content.set(path);
    set_field_locked(init_path_content, true);
    set_field_locked(init_name_content, true);
}
