#include "utils/archiving/manifest.h"

#include <utility>

#include "utils/base/errors.h"
#include "utils/listing/parallel_hashing.h"
#include "utils/platform/encoding.h"
#include "utils/platform/file_system.h"
#include "utils/platform/replacement_file.h"
#include "utils/record/shared_state.h"
#include "utils/record/shown_facts.h"
#include "utils/walk/folder_files.h"

namespace utils {

namespace {

// A file's MD5, which a manifest line cannot do without.
std::string required(const std::string& file_path, std::optional<FileDigest> digest)
{
    if (!digest) throw FileError("cannot hash", file_path, "not a regular file");
    return std::move(digest->md5);
}

}  // namespace

void append_folder_manifest_lines(const std::string& path, std::vector<std::string>& lines, const WorkControl& control)
{
    // The hashing on all cores starts with the first files the walk finds. The files met before a
    // failure still get their lines, in order, before that failure is passed on.
    ParallelHashing hashing;
    const FolderFiles found = folder_files(path, [&](const FolderFile& file) { hashing.add(file); }, control);
    Progress progress;
    progress.files_total = found.items.size();
    progress.bytes_total = found.bytes_total;

    const std::string parent = parent_part(path);
    for (const FolderFile& file : found.items) {
        const std::string& file_path = file.shown_path;
        progress.current_file = file_path;
        const std::string md5 = required(file_path, hashing.next(control, progress));
        lines.push_back(manifest_line(md5, starred_folder_file(file_path, parent)));
        ++progress.files_done;
        control.update(progress);
    }
    found.rethrow_failure();
}

std::string single_file_manifest_line(const std::string& path, const WorkControl& control)
{
    Progress progress;
    progress.files_total = 1;
    progress.bytes_total = platform::file_facts(path).size_bytes;
    progress.current_file = path;
    ParallelHashing hashing({{path, progress.bytes_total}});
    return manifest_line(required(path, hashing.next(control, progress)), starred_single_file(path));
}

namespace {

// The manifest's bytes, encoded in full before any file is made for them.
std::string encoded_manifest(const std::vector<std::string>& lines)
{
    std::string encoded;
    for (const std::string& line : lines) {
        try {
            encoded += platform::to_default_code_page(line) + "\r\n";
        } catch (const EncodingError& e) {
            throw EncodingError(std::string(e.what()) + " in the line of " + std::string(starred_path_of(line)));
        }
    }
    return encoded;
}

}  // namespace

PreparedManifest::PreparedManifest(const std::string& manifest_path, const std::vector<std::string>& lines)
{
    const std::string encoded = encoded_manifest(lines);
    platform::remove_abandoned_temporary_files(manifest_path);
    file_.emplace(manifest_path);
    file_->out().write(encoded);
    file_->complete();
}

void write_manifest_file(const std::string& manifest_path, const std::vector<std::string>& lines)
{
    PreparedManifest(manifest_path, lines).commit();
}

const std::vector<std::string>& create_md5_info(const std::string& path, const WorkControl& control)
{
    append_folder_manifest_lines(path, md5s, control);
    return md5s;
}

void create_md5_file(const std::string& path, const WorkControl& control)
{
    if (platform::is_regular_file(path)) write_manifest_file(path + ".md5", {single_file_manifest_line(path, control)});
    else write_manifest_file(path + ".md5", md5s);
}

}  // namespace utils
