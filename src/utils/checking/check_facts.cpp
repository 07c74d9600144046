#include "utils/checking/check_facts.h"

#include <variant>

#include "utils/base/chinese_text.h"
#include "utils/checking/header_facts.h"
#include "utils/record/archive_record.h"

namespace utils {

namespace {

std::string files_text(std::size_t files)
{
    return std::to_string(files) + " 个文件";
}

// The record's fields keep the labels the comment itself gives them.
std::string_view field_label(fact::RecordField::Name name)
{
    using Name = fact::RecordField::Name;
    switch (name) {
    case Name::archived_by: return record_label::archived_by;
    case Name::date: return record_label::date;
    case Name::started: return record_label::started;
    case Name::ended: break;
    }
    return record_label::ended;
}

std::string archive_md5_text(const fact::ArchiveMd5& md5)
{
    const std::string& name = md5.manifest_name;
    switch (md5.state) {
    case ArchiveMd5State::ok: return "与 " + name + " 一致";
    case ArchiveMd5State::changed:
        if (!md5.names_other.empty()) return "不符：" + name + " 记录的是另一个文件 " + md5.names_other;
        return "不符：" + md5.md5 + "，" + name + " 记录为 " + md5.recorded_md5;
    case ArchiveMd5State::absent: break;
    }
    return "未校验：没有 " + name;
}

// "5 %，归档完好", "5 %，可修复 3 个损坏的数据块", "5 %，无法修复：40 个损坏的数据块，只有 25 个恢复块", "无".
std::string recovery_text(const fact::Recovery& fact)
{
    using State = fact::Recovery::State;
    if (fact.state == State::unreadable) return "无法读取：" + chinese_message(fact.problem);
    if (fact.state == State::none) return "无";
    const RecoveryFacts& recovery = fact.facts;
    const std::size_t percent = recovery.slices == 0 ? 0 : (recovery.recovery_slices * 100 + recovery.slices / 2) / recovery.slices;
    const std::string share = std::to_string(percent) + " %（" + std::to_string(recovery.recovery_slices) + " 个恢复块），";
    const std::string damaged = std::to_string(recovery.damaged_slices.size()) + " 个损坏的数据块";
    if (recovery.whole()) return share + "归档完好";
    if (recovery.repairable()) return share + "可修复 " + damaged;
    return share + "无法修复：" + damaged + "，只有 " + std::to_string(recovery.recovery_slices) + " 个恢复块";
}

// Each fact as the window and the saved reports show it.
struct InChinese {
    CheckFact operator()(const fact::Checked& checked) const
    {
        return {checked.subject == Subject::archive ? "归档文件" : "文件夹", checked.path};
    }
    CheckFact operator()(const fact::RecordField& field) const
    {
        return {std::string(field_label(field.name)), field.value.value_or("（注释被截断，已丢失）")};
    }
    CheckFact operator()(const fact::Comment& comment) const
    {
        if (!comment.cut) return {"注释记录", files_text(comment.files)};
        return {"注释记录", "在 ZIP 上限处被截断（" + std::to_string(comment.bytes) + " 字节），仍记录 " +
                                files_text(comment.files) + "，其余已丢失"};
    }
    CheckFact operator()(const fact::Manifest& manifest) const
    {
        return {"清单", manifest.present ? manifest.name + "，" + files_text(manifest.files)
                                         : "无（没有 " + manifest.name + "）"};
    }
    CheckFact operator()(const fact::ArchiveMd5& md5) const { return {"归档文件 MD5", archive_md5_text(md5)}; }
    CheckFact operator()(const fact::Recovery& recovery) const { return {"修复数据", recovery_text(recovery)}; }
    CheckFact operator()(const fact::OtherFolderLines& other) const
    {
        return {"其他行", std::to_string(other.lines) + " 行属于此前未清空时归档的其他文件夹，未校验"};
    }
    CheckFact operator()(const fact::RepeatedPaths& repeated) const
    {
        return {"重复行", files_text(repeated.paths) + "被重复列出且 MD5 不同，以最后一行为准（见“原因”列）"};
    }
    CheckFact operator()(const fact::Found& found) const
    {
        return {found.subject == Subject::archive ? "归档中的文件" : "磁盘上的文件", files_text(found.files)};
    }
};

}  // namespace

std::vector<CheckFact> check_facts(const CheckReport& report)
{
    std::vector<CheckFact> facts;
    for (const HeaderFact& fact : header_facts(report)) facts.push_back(std::visit(InChinese{}, fact));
    return facts;
}

}  // namespace utils
