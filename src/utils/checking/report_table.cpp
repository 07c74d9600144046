#include "utils/checking/report_table.h"

namespace utils {

const ReportCells& report_column_titles()
{
    static const ReportCells titles = {"状态", "路径", "大小（字节）", "记录的 MD5", "实际 MD5", "原路径", "原因"};
    return titles;
}

namespace {

// Why a file is as its state says, where the state alone does not tell.
std::string cause(const FileCheck& file)
{
    if (!file.error.empty()) return file.error;
    if (file.state != FileState::unrecorded) return {};
    if (file.recorded_md5.empty() && !file.manifest_md5.empty()) return "归档注释中没有";
    if (file.manifest_md5.empty() && !file.recorded_md5.empty()) return "清单中没有";
    return "注释已截断，又没有清单可查";
}

}  // namespace

ReportCells report_cells(const FileCheck& file)
{
    return {state_label(file.state),
            file.path,
            file.size_bytes ? std::to_string(*file.size_bytes) : "",
            file.recorded_md5.empty() ? file.manifest_md5 : file.recorded_md5,
            file.md5,
            file.moved_from,
            cause(file)};
}

}  // namespace utils
