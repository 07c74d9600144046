#include "utils/checking/check_report.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "utils/checking/verdict_facts.h"

namespace utils {

namespace {

// The MD5 of no bytes, which every empty file has.
constexpr std::string_view empty_md5 = "d41d8cd98f00b204e9800998ecf8427e";

}  // namespace

std::string_view CheckedFiles::listed_path(const Stored& check) const
{
    if (check.in_record != none) return (*record_)[check.in_record].path;
    if (check.in_manifest != none) return (*manifest_)[check.in_manifest].path;
    return {};
}

std::string_view CheckedFiles::path(std::size_t index) const
{
    const Stored& check = checks_[index];
    return check.found != none ? std::string_view(found_[check.found].path) : listed_path(check);
}

FileCheck CheckedFiles::operator[](std::size_t index) const
{
    const Stored& check = checks_[index];
    FileCheck shown;
    shown.path = std::string(path(index));
    shown.state = check.state;
    if (check.found != none) {
        const FoundFile& found = found_[check.found];
        shown.md5 = found.md5;
        shown.error = found.error;
        shown.size_bytes = found.size_bytes;
    }
    if (check.in_record != none) {
        shown.recorded_md5 = md5_text((*record_)[check.in_record].md5);
        for (const Md5Digest& md5 : record_->other_md5s(check.in_record)) shown.earlier_recorded_md5s.push_back(md5_text(md5));
    }
    if (check.in_manifest != none) {
        shown.manifest_md5 = md5_text((*manifest_)[check.in_manifest].md5);
        for (const Md5Digest& md5 : manifest_->other_md5s(check.in_manifest))
            shown.earlier_manifest_md5s.push_back(md5_text(md5));
    }
    if (check.state == FileState::moved) shown.moved_from = std::string(listed_path(check));
    return shown;
}

// A file found at a path that no list gives, with the MD5 of a listed path that was not found, is that
// file moved: its two rows become one MOVED row at the found path. Only where the content names one
// file on both sides: every empty file shares one MD5, and copies share theirs, so a file of either kind
// stays new and the path missing rather than be said to come from a file it may have nothing to do with.
void CheckedFiles::pair_moved_files()
{
    // The MD5s of the found files listed nowhere: usually none or a few, so that a check of millions of
    // listed files pays nothing here.
    std::unordered_map<Md5Digest, std::size_t, Md5DigestHash> found_with_md5;
    for (const Stored& check : checks_) {
        if (check.found == none || check.in_record != none || check.in_manifest != none) continue;
        const FoundFile& found = found_[check.found];
        if (!found.error.empty() || found.md5.empty() || found.md5 == empty_md5) continue;
        if (const std::optional<Md5Digest> md5 = md5_digest(found.md5)) found_with_md5.emplace(*md5, 0);
    }
    if (found_with_md5.empty()) return;
    // How many found files have each of those MD5s, and which missing paths were listed with it by
    // every list that holds them (lists that disagree leave the former place in doubt).
    std::unordered_map<Md5Digest, std::vector<std::size_t>, Md5DigestHash> missing_with_md5;
    for (std::size_t i = 0; i < checks_.size(); ++i) {
        const Stored& check = checks_[i];
        if (check.state != FileState::missing) {
            if (check.found == none) continue;
            const std::optional<Md5Digest> md5 = md5_digest(found_[check.found].md5);
            if (md5) {
                const auto counted = found_with_md5.find(*md5);
                if (counted != found_with_md5.end()) ++counted->second;
            }
            continue;
        }
        const std::optional<Md5Digest> in_record =
            check.in_record != none ? std::optional((*record_)[check.in_record].md5) : std::nullopt;
        const std::optional<Md5Digest> in_manifest =
            check.in_manifest != none ? std::optional((*manifest_)[check.in_manifest].md5) : std::nullopt;
        if (in_record && in_manifest && *in_record != *in_manifest) continue;
        const Md5Digest md5 = in_record ? *in_record : *in_manifest;
        if (found_with_md5.contains(md5)) missing_with_md5[md5].push_back(i);
    }
    std::vector<bool> paired(checks_.size(), false);
    for (Stored& check : checks_) {
        if (check.found == none || check.in_record != none || check.in_manifest != none ||
            check.state == FileState::unreadable || check.state == FileState::damaged)
            continue;
        const std::optional<Md5Digest> md5 = md5_digest(found_[check.found].md5);
        if (!md5) continue;
        const auto counted = found_with_md5.find(*md5);
        if (counted == found_with_md5.end() || counted->second != 1) continue;
        const auto candidates = missing_with_md5.find(*md5);
        if (candidates == missing_with_md5.end() || candidates->second.size() != 1) continue;
        const Stored& former = checks_[candidates->second.front()];
        paired[candidates->second.front()] = true;
        check.state = FileState::moved;
        check.in_record = former.in_record;
        check.in_manifest = former.in_manifest;
    }
    std::size_t index = 0;
    std::erase_if(checks_, [&](const Stored&) { return paired[index++]; });
}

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

CheckedFiles compare_files(std::vector<FoundFile> found, std::optional<ListedFiles> record, bool record_cut,
                           std::optional<ListedFiles> manifest, FileState unlisted_state)
{
    CheckedFiles files;
    files.found_ = std::move(found);
    files.record_ = std::move(record);
    files.manifest_ = std::move(manifest);
    const ListedFiles* in_record_list = files.record_ ? &*files.record_ : nullptr;
    const ListedFiles* in_manifest_list = files.manifest_ ? &*files.manifest_ : nullptr;
    constexpr std::uint32_t none = CheckedFiles::none;
    // Which listed files were found.
    std::vector<bool> record_found(in_record_list ? in_record_list->size() : 0, false);
    std::vector<bool> manifest_found(in_manifest_list ? in_manifest_list->size() : 0, false);
    for (std::size_t i = 0; i < files.found_.size(); ++i) {
        const FoundFile& file = files.found_[i];
        const std::optional<std::size_t> in_record = in_record_list ? in_record_list->index_of(file.path) : std::nullopt;
        const std::optional<std::size_t> in_manifest =
            in_manifest_list ? in_manifest_list->index_of(file.path) : std::nullopt;
        if (in_record) record_found[*in_record] = true;
        if (in_manifest) manifest_found[*in_manifest] = true;
        const std::optional<Md5Digest> md5 = md5_digest(file.md5);
        const auto differs = [&md5](const ListedFiles* list, std::optional<std::size_t> at) {
            return at && (!md5 || (*list)[*at].md5 != *md5);
        };
        FileState state = FileState::ok;
        if (!file.error.empty())
            state = unlisted_state == FileState::extra ? FileState::damaged : FileState::unreadable;
        else if (!in_record && !in_manifest && in_record_list && record_cut && !in_manifest_list)
            state = file.matches_kept_md5 ? FileState::ok : FileState::unrecorded;
        else if (!in_record && !in_manifest)
            state = unlisted_state;
        else if (differs(in_record_list, in_record) || differs(in_manifest_list, in_manifest))
            state = FileState::changed;
        else if ((in_manifest_list && !in_manifest) || (in_record_list && !record_cut && !in_record))
            state = FileState::unrecorded;
        files.checks_.push_back({static_cast<std::uint32_t>(i), in_record ? static_cast<std::uint32_t>(*in_record) : none,
                                 in_manifest ? static_cast<std::uint32_t>(*in_manifest) : none, state});
    }
    // The listed files not found: each of the record, then each of the manifest that the record lacks.
    for (std::size_t i = 0; i < record_found.size(); ++i) {
        if (record_found[i]) continue;
        const std::optional<std::size_t> in_manifest =
            in_manifest_list ? in_manifest_list->index_of((*in_record_list)[i].path) : std::nullopt;
        files.checks_.push_back({none, static_cast<std::uint32_t>(i),
                                 in_manifest ? static_cast<std::uint32_t>(*in_manifest) : none, FileState::missing});
    }
    for (std::size_t i = 0; i < manifest_found.size(); ++i) {
        if (manifest_found[i] || (in_record_list && in_record_list->index_of((*in_manifest_list)[i].path))) continue;
        files.checks_.push_back({none, none, static_cast<std::uint32_t>(i), FileState::missing});
    }
    // By path, so that a report reads the same whatever order the file system or the archive gave;
    // files found under one path keep the order they were found in.
    std::sort(files.checks_.begin(), files.checks_.end(),
              [&files](const CheckedFiles::Stored& a, const CheckedFiles::Stored& b) {
                  const auto path = [&files](const CheckedFiles::Stored& check) {
                      return check.found != none ? std::string_view(files.found_[check.found].path)
                                                 : files.listed_path(check);
                  };
                  const int order = path(a).compare(path(b));
                  return order != 0 ? order < 0 : a.found < b.found;
              });
    // Files move in a folder; inside an archive nothing does: an entry renamed in its headers is one
    // path missing and another extra.
    if (unlisted_state == FileState::added) files.pair_moved_files();
    return files;
}

bool CheckReport::all_match() const
{
    return verdict_facts(*this).all_match();
}

void note_disagreeing_lines(const ListedFiles& listed, ListSource source, std::vector<DisagreeingLines>& found)
{
    for (std::size_t i = 0; i < listed.size(); ++i) {
        std::vector<Md5Digest> earlier = listed.other_md5s(i);
        if (earlier.empty()) continue;
        const ListedFile& file = listed[i];
        found.push_back({std::string(file.path), source, file.line_count, file.md5, std::move(earlier)});
    }
}

}  // namespace utils
