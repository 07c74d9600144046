/*
 * Compares the files found with up to two lists of expected MD5s and words the outcome.
 * compare_files gives one FileCheck per found file, plus one per listed path that was not found.
 * CheckReport's methods then work from those states, and check_verdict builds its sentence on
 * them. note_disagreeing_lines stands apart: it reads a list alone and reports paths listed with
 * conflicting MD5s.
 */
#include "utils/check_report.h"

#include <algorithm>
#include <unordered_set>

namespace utils {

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

// Either list may be null, and its MD5 field then stays empty, as it does for a path the list
// lacks. Where both lists name a file, both must agree with it: one matching MD5 does not outweigh
// a differing one.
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
        // The order matters: a read error wins over any MD5 comparison. A file on no list is
        // unrecorded only when a cut record is the sole list, since the cut may have dropped its
        // line; otherwise it takes unlisted_state.
        if (!file.error.empty())
            check.state = unlisted_state == FileState::extra ? FileState::damaged : FileState::unreadable;
        else if (!in_record && !in_manifest)
            check.state = record && record_cut && !manifest ? FileState::unrecorded : unlisted_state;
        else if ((in_record && in_record->md5 != file.md5) || (in_manifest && in_manifest->md5 != file.md5))
            check.state = FileState::changed;
        checks.push_back(std::move(check));
    }
    for (const ListedFiles* listed : {record, manifest}) {
        if (!listed) continue;
        for (const ListedFile& file : listed->files()) {
            // A failed insert means the path was found or already reported from the record, so a
            // file missing from both lists' point of view gets one line, holding both MD5s.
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
    return checks;
}

std::size_t CheckReport::count(FileState state) const
{
    return static_cast<std::size_t>(
        std::count_if(files.begin(), files.end(), [state](const FileCheck& file) { return file.state == state; }));
}

bool CheckReport::all_match() const
{
    // Only a changed archive MD5 counts against the match, not one that was never compared. With
    // no files at all this is true.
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
    // Holds each labelled state but ok, so a report that does not match names at least one
    // difference. Two changed files and one missing give "有差异：已更改 2，缺失 1".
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
        // Repeated lines that agree leave other_md5s empty and need no note.
        if (file.other_md5s.empty()) continue;
        std::string note = file.path + ": listed " + std::to_string(file.line_count) + " times in " + source +
                           " with different MD5s; the last line (" + file.md5 + ") is checked; earlier:";
        for (const std::string& md5 : file.other_md5s) note += " " + md5;
        notes.push_back(std::move(note));
    }
}

}  // namespace utils
