/*
 * Resets the shared state first, then the window: prompt text back, both fields unlocked, table
 * rows cleared.
 */
#include "main/field_lock.h"
#include "main/file_table_model.h"
#include "main/my_gui.h"
#include "main/prompt_texts.h"
#include "utils/record/shared_state.h"

void MY_GUI::clean_click()
{
    utils::reset_shared_state();
    path_content.set(path_prompt_text);
    set_field_locked(init_path_content, false);
    set_field_locked(init_name_content, false);
    file_rows->clear();
}
