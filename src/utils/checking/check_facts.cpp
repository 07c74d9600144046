#include "utils/checking/check_facts.h"

#include "utils/base/chinese_text.h"
#include "utils/platform/paths.h"
#include "utils/record/archive_record.h"

namespace utils {

namespace {

std::string files_text(std::size_t files)
{
    return std::to_string(files) + " 个文件";
}

std::string archive_md5_text(const CheckReport& report)
{
    const std::string name = platform::last_component(report.archive_manifest_path);
    switch (report.archive_md5_state) {
    case ArchiveMd5State::ok: return "与 " + name + " 一致";
    case ArchiveMd5State::changed:
        if (!report.archive_manifest_names_other.empty())
            return "不符：" + name + " 记录的是另一个文件 " + report.archive_manifest_names_other;
        return "不符：" + report.archive_md5 + "，" + name + " 记录为 " + report.archive_manifest_md5;
    case ArchiveMd5State::absent: break;
    }
    return "未校验：没有 " + name;
}

// "5 %，归档完好", "5 %，可修复 3 个损坏的数据块", "5 %，无法修复：40 个损坏的数据块，只有 25 个恢复块", "无".
std::string recovery_text(const CheckReport& report)
{
    if (!report.recovery_problem.empty()) return "无法读取：" + chinese_message(report.recovery_problem);
    if (!report.recovery) return "无";
    const RecoveryFacts& recovery = *report.recovery;
    const std::size_t percent = recovery.slices == 0 ? 0 : (recovery.recovery_slices * 100 + recovery.slices / 2) / recovery.slices;
    const std::string share = std::to_string(percent) + " %（" + std::to_string(recovery.recovery_slices) + " 个恢复块），";
    const std::string damaged = std::to_string(recovery.damaged_slices.size()) + " 个损坏的数据块";
    if (recovery.whole()) return share + "归档完好";
    if (recovery.repairable()) return share + "可修复 " + damaged;
    return share + "无法修复：" + damaged + "，只有 " + std::to_string(recovery.recovery_slices) + " 个恢复块";
}

}  // namespace

std::vector<CheckFact> check_facts(const CheckReport& report)
{
    const bool archive = report.subject == Subject::archive;
    std::vector<CheckFact> facts;
    facts.push_back({archive ? "归档文件" : "文件夹", report.path});
    if (report.record) {
        const RecordReadBack& record = *report.record;
        const std::string lost = "（注释被截断，已丢失）";
        facts.push_back({std::string(record_label::archived_by), record.archived_by});
        facts.push_back({std::string(record_label::date), record.date});
        facts.push_back({std::string(record_label::started), record.started.value_or(lost)});
        facts.push_back({std::string(record_label::ended), record.ended.value_or(lost)});
        facts.push_back({"注释记录", record.cut ? "在 ZIP 上限处被截断（" + std::to_string(record.comment_bytes) +
                                                      " 字节），仍记录 " + files_text(report.recorded_files) +
                                                      "，其余已丢失"
                                                : files_text(report.recorded_files)});
    }
    const std::string manifest_name = platform::last_component(report.manifest_path);
    facts.push_back({"清单", report.manifest_present
                                 ? manifest_name + "，" + files_text(report.manifest_files)
                                 : "无（没有 " + manifest_name + "）"});
    if (archive) facts.push_back({"归档文件 MD5", archive_md5_text(report)});
    if (archive) facts.push_back({"修复数据", recovery_text(report)});
    if (report.other_folder_lines > 0)
        facts.push_back({"其他行", std::to_string(report.other_folder_lines) + " 行属于此前未清空时归档的其他文件夹，未校验"});
    if (!report.disagreeing_lines.empty())
        facts.push_back({"重复行", files_text(report.disagreeing_lines.size()) +
                                       "被重复列出且 MD5 不同，以最后一行为准（见“原因”列）"});
    facts.push_back({archive ? "归档中的文件" : "磁盘上的文件", files_text(report.found_files)});
    return facts;
}

}  // namespace utils
