#include "utils/checking/check_report.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace utils {

namespace {

// The MD5 that every list holding a file gives it; empty when two lists disagree, which leaves the
// file's former place in doubt.
std::string agreed_md5(const FileCheck& check)
{
    if (!check.recorded_md5.empty() && !check.manifest_md5.empty() && check.recorded_md5 != check.manifest_md5)
        return {};
    return check.recorded_md5.empty() ? check.manifest_md5 : check.recorded_md5;
}

bool is_unlisted(const FileCheck& check)
{
    return check.recorded_md5.empty() && check.manifest_md5.empty() && check.error.empty() && !check.md5.empty();
}

// The MD5 of no bytes, which every empty file has.
constexpr std::string_view empty_md5 = "d41d8cd98f00b204e9800998ecf8427e";

// A file found at a path that no list gives, with the MD5 of a listed path that was not found, is that
// file moved: its two rows become one MOVED row at the found path. Only where the content names one
// file on both sides: every empty file shares one MD5, and copies share theirs, so a file of either kind
// stays new and the path missing rather than be said to come from a file it may have nothing to do with.
void pair_moved_files(std::vector<FileCheck>& checks)
{
    std::unordered_map<std::string, std::size_t> found_with_md5;
    std::unordered_map<std::string, std::vector<std::size_t>> missing_by_md5;
    for (std::size_t i = 0; i < checks.size(); ++i) {
        if (checks[i].state != FileState::missing) {
            if (!checks[i].md5.empty()) ++found_with_md5[checks[i].md5];
        } else if (std::string md5 = agreed_md5(checks[i]); !md5.empty()) {
            missing_by_md5[md5].push_back(i);
        }
    }
    std::vector<bool> paired(checks.size(), false);
    for (FileCheck& check : checks) {
        if (!is_unlisted(check) || check.md5 == empty_md5 || found_with_md5[check.md5] != 1) continue;
        const auto candidates = missing_by_md5.find(check.md5);
        if (candidates == missing_by_md5.end() || candidates->second.size() != 1) continue;
        const std::size_t former = candidates->second.front();
        paired[former] = true;
        check.state = FileState::moved;
        check.moved_from = checks[former].path;
        check.recorded_md5 = checks[former].recorded_md5;
        check.manifest_md5 = checks[former].manifest_md5;
    }
    std::vector<FileCheck> kept;
    for (std::size_t i = 0; i < checks.size(); ++i)
        if (!paired[i]) kept.push_back(std::move(checks[i]));
    checks = std::move(kept);
}

}  // namespace

const char* state_name(FileState state)
{
    switch (state) {
    case FileState::ok: return "OK";
    case FileState::changed: return "CHANGED";
    case FileState::missing: return "MISSING";
    case FileState::extra: return "EXTRA";
    case FileState::added: return "NEW";
    case FileState::unrecorded: return "UNRECORDED";
    case FileState::damaged: return "DAMAGED";
    case FileState::unreadable: return "UNREADABLE";
    case FileState::moved: return "MOVED";
    }
    return "?";
}

StateTone state_tone(FileState state)
{
    switch (state) {
    case FileState::changed:
    case FileState::missing:
    case FileState::damaged:
    case FileState::extra: return StateTone::differs;
    case FileState::unreadable:
    case FileState::unrecorded: return StateTone::unjudged;
    case FileState::added:
    case FileState::moved: return StateTone::unknown;
    case FileState::ok: break;
    }
    return StateTone::none;
}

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
    return "?";
}

std::vector<FileCheck> compare_files(const std::vector<FoundFile>& found, const ListedFiles* record,
                                     bool record_cut, const ListedFiles* manifest, FileState unlisted_state)
{
    std::vector<FileCheck> checks;
    std::unordered_set<std::string> found_paths;
    for (const FoundFile& file : found) {
        found_paths.insert(file.path);
        const ListedFile* in_record = record ? record->find(file.path) : nullptr;
        const ListedFile* in_manifest = manifest ? manifest->find(file.path) : nullptr;
        FileCheck check{file.path, FileState::ok, file.md5, in_record ? in_record->md5 : "",
                        in_manifest ? in_manifest->md5 : "", file.error, file.size_bytes, ""};
        if (!file.error.empty())
            check.state = unlisted_state == FileState::extra ? FileState::damaged : FileState::unreadable;
        else if (!in_record && !in_manifest)
            check.state = record && record_cut && !manifest ? FileState::unrecorded : unlisted_state;
        else if ((in_record && in_record->md5 != file.md5) || (in_manifest && in_manifest->md5 != file.md5))
            check.state = FileState::changed;
        else if ((manifest && !in_manifest) || (record && !record_cut && !in_record))
            check.state = FileState::unrecorded;
        checks.push_back(std::move(check));
    }
    for (const ListedFiles* listed : {record, manifest}) {
        if (!listed) continue;
        for (const ListedFile& file : listed->files()) {
            if (!found_paths.insert(file.path).second) continue;
            const ListedFile* in_record = record ? record->find(file.path) : nullptr;
            const ListedFile* in_manifest = manifest ? manifest->find(file.path) : nullptr;
            checks.push_back({file.path, FileState::missing, "", in_record ? in_record->md5 : "",
                              in_manifest ? in_manifest->md5 : "", "", std::nullopt, ""});
        }
    }
    // By path, so that a report reads the same whatever order the file system or the archive gave.
    std::stable_sort(checks.begin(), checks.end(),
                     [](const FileCheck& a, const FileCheck& b) { return a.path < b.path; });
    // Files move in a folder; inside an archive nothing does: an entry renamed in its headers is one
    // path missing and another extra.
    if (unlisted_state == FileState::added) pair_moved_files(checks);
    return checks;
}

std::size_t CheckReport::count(FileState state) const
{
    return static_cast<std::size_t>(
        std::count_if(files.begin(), files.end(), [state](const FileCheck& file) { return file.state == state; }));
}

bool CheckReport::all_match() const
{
    return archive_md5_state != ArchiveMd5State::changed &&
           std::all_of(files.begin(), files.end(), [](const FileCheck& file) { return file.state == FileState::ok; });
}

std::string check_verdict(const CheckReport& report)
{
    if (report.all_match()) return "全部一致：" + std::to_string(report.files.size()) + " 个文件";
    std::string differences;
    const auto add = [&differences](const std::string& part) {
        differences += (differences.empty() ? "" : "，") + part;
    };
    for (FileState state : {FileState::changed, FileState::damaged, FileState::missing, FileState::extra,
                             FileState::moved, FileState::added, FileState::unrecorded, FileState::unreadable}) {
        if (const std::size_t files = report.count(state)) add(std::string(state_label(state)) + " " + std::to_string(files));
    }
    if (report.archive_md5_state == ArchiveMd5State::changed) add("归档文件的 MD5 不符");
    return "有差异：" + differences;
}

void note_disagreeing_lines(const ListedFiles& listed, const std::string& source, std::vector<std::string>& notes)
{
    for (const ListedFile& file : listed.files()) {
        if (file.other_md5s.empty()) continue;
        std::string note = file.path + ": listed " + std::to_string(file.line_count) + " times in " + source +
                           " with different MD5s; the last line (" + file.md5 + ") is checked; earlier:";
        for (const std::string& md5 : file.other_md5s) note += " " + md5;
        notes.push_back(std::move(note));
    }
}

}  // namespace utils
