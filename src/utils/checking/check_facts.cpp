/*
 * Turns a check report into Chinese label and value pairs and a one-line verdict. The facts
 * themselves come from header_facts and verdict_facts; the code here picks words and their order,
 * and does no checking. check_facts visits each header fact with InChinese, whose overloads lean
 * on the small text helpers above it. check_verdict works from the verdict's counts and flags, and
 * takes from the report only the reason an archive was unreadable. Both share archive_md5_label,
 * so the fact and the verdict use the same word for a differing MD5.
 */
#include "utils/checking/check_facts.h"

#include <variant>

#include "utils/base/chinese_text.h"
#include "utils/checking/header_facts.h"
#include "utils/checking/verdict_facts.h"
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
    // With no default, a compiler can warn when a new enumerator is not handled; ended breaks out
    // to the last return, which also gives every path a value.
    switch (name) {
    case Name::archived_by: return record_label::archived_by;
    case Name::date: return record_label::date;
    case Name::started: return record_label::started;
    case Name::ended: break;
    }
    return record_label::ended;
}

// The archive's own MD5 against FOLDER.zip.md5, in a word: the fact's and the verdict's.
std::string archive_md5_label(ArchiveMd5State state)
{
    switch (state) {
    case ArchiveMd5State::ok: return "一致";
    case ArchiveMd5State::changed: return "不符";
    case ArchiveMd5State::absent: break;
    }
    return "未校验";
}

std::string archive_md5_text(const fact::ArchiveMd5& md5)
{
    const std::string& name = md5.manifest_name;
    const std::string label = archive_md5_label(md5.state);
    switch (md5.state) {
    case ArchiveMd5State::ok: return "与 " + name + " " + label;
    case ArchiveMd5State::changed:
        // Tested before the MD5s are shown: a manifest that names another file records that file's
        // MD5, so setting the two side by side would mislead.
        if (!md5.names_other.empty()) return label + "：" + name + " 记录的是另一个文件 " + md5.names_other;
        return label + "：" + md5.md5 + "，" + name + " 记录为 " + md5.recorded_md5;
    case ArchiveMd5State::absent: break;
    }
    return label + "：没有 " + name;
}

// "5 %，归档完好", "5 %，可修复 3 个损坏的数据块", "5 %，无法修复：40 个损坏的数据块，只有 25 个恢复块", "无".
std::string recovery_text(const fact::Recovery& fact)
{
    using State = fact::Recovery::State;
    if (fact.state == State::unreadable) return "无法读取：" + chinese_message(fact.problem);
    if (fact.state == State::none) return "无";
    const RecoveryFacts& recovery = fact.facts;
    // Rounded to the nearest whole percent by adding half the divisor first: 25 recovery slices
    // for 480 slices give (2500 + 240) / 480 = 5. Zero slices give 0 rather than a division by
    // zero.
    const std::size_t percent = recovery.slices == 0 ? 0 : (recovery.recovery_slices * 100 + recovery.slices / 2) / recovery.slices;
    const std::string share = std::to_string(percent) + " %（" + std::to_string(recovery.recovery_slices) + " 个恢复块），";
    const std::string damaged = std::to_string(recovery.damaged_slices.size()) + " 个损坏的数据块";
    // Must come before repairable(), which also holds when no slice is damaged.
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
        // A field without a value is shown as lost to the comment's truncation, so its row stays
        // in place.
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

const char* state_label(FileState state)
{
    switch (state) {
    case FileState::ok: return "一致";
    case FileState::changed: return "已更改";
    case FileState::missing: return "缺失";
    case FileState::extra: return "多余";
    case FileState::added: return "新增";
    case FileState::unrecorded: return "未记录";
    case FileState::damaged: return "损坏";
    case FileState::unreadable: return "无法读取";
    case FileState::moved: return "已移动";
    }
    // Reached only by a value outside the enumeration.
    return "?";
}

std::vector<CheckFact> check_facts(const CheckReport& report)
{
    std::vector<CheckFact> facts;
    // std::visit needs InChinese to accept every alternative of HeaderFact, so a new kind of fact
    // does not compile until it can be worded here.
    for (const HeaderFact& fact : header_facts(report)) facts.push_back(std::visit(InChinese{}, fact));
    return facts;
}

std::string check_verdict(const CheckReport& report)
{
    const VerdictFacts facts = verdict_facts(report);
    if (facts.all_match()) return "全部一致：" + std::to_string(facts.files) + " 个文件";
    // What the recovery data can do, when it finds the archive damaged.
    const std::string recovery_says = !facts.repairable   ? ""
                                      : *facts.repairable ? "可用修复数据修复"
                                                          : "修复数据不足，无法修复";
    // An unreadable archive has no file counts worth listing, so the reason takes their place. The
    // flag must imply that report.unreadable holds an error, as it is dereferenced unchecked.
    if (facts.unreadable) {
        const std::string reason = chinese_message(report.unreadable->what());
        return "无法校验：" + reason + (recovery_says.empty() ? "" : "；" + recovery_says);
    }
    // add puts the separator before every part but the first, so parts can be skipped freely
    // without leaving a stray comma.
    std::string differences;
    const auto add = [&differences](const std::string& part) {
        differences += (differences.empty() ? "" : "，") + part;
    };
    // What differs in the bytes first, then what moved or is unknown to the record.
    for (FileState state : {FileState::changed, FileState::damaged, FileState::missing, FileState::extra,
                             FileState::moved, FileState::added, FileState::unrecorded, FileState::unreadable}) {
        // States with a count of zero are left out. ok is not in the list, and a state added to
        // FileState must be put there too, or its files go unmentioned in the verdict.
        if (const std::size_t files = facts.count(state)) add(std::string(state_label(state)) + " " + std::to_string(files));
    }
    if (facts.archive_md5_changed) add("归档文件的 MD5 " + archive_md5_label(ArchiveMd5State::changed));
    // Empty when facts.repairable holds no value, which differs from holding false: the latter
    // says the recovery data is insufficient.
    if (!recovery_says.empty()) add(recovery_says);
    return "有差异：" + differences;
}

}  // namespace utils
