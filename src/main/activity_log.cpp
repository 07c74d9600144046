#include "main/my_gui.h"
#include "main/pane_text.h"
#include "utils/record/time_stamps.h"

int LOG_LINE_NUM = 0;

namespace {

// Messages the log pane takes before each new one drops its oldest line.
constexpr int log_messages_kept = 8;

}  // namespace

void MY_GUI::write_log_to_Text(const std::string& logmsg)
{
    const std::string line = utils::log_line(logmsg);
    if (LOG_LINE_NUM < log_messages_kept) {
        append_at_end(log_data_Text, line);
        ++LOG_LINE_NUM;
    } else {
        // One line goes per message, even when the oldest message took several lines.
        delete_first_line(log_data_Text);
        append_at_end(log_data_Text, line);
    }
}
