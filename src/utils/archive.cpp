#include "utils/archive.h"

#include <algorithm>
#include <cstdio>
#include <random>

#include "utils/entry_compressor.h"
#include "utils/errors.h"
#include "utils/file_facts.h"
#include "utils/folder_walk.h"
#include "utils/platform/clock.h"
#include "utils/platform/encoding.h"
#include "utils/platform/file_io.h"
#include "utils/shared_state.h"
#include "utils/zip_writer.h"

namespace utils {

namespace {

// rw-r--r--, a regular file: what the entries get when unpacked on Unix. The source's own bits are not
// kept, as Windows has none to give.
constexpr std::uint32_t regular_file_mode = 0100644;
constexpr std::size_t max_comment_bytes = 65535;

// A name beside the archive that no other run picks, so two runs never write into the same file.
std::string temporary_path_for(const std::string& archive_path)
{
    std::random_device seed;
    char suffix[17];
    std::snprintf(suffix, sizeof suffix, "%08x%08x", seed(), seed());
    return archive_path + ".tmp-" + suffix;
}

// The entry name of a file: its path below the chosen folder, "/" between components.
// below_folder is the walked folder's path with the chosen folder's path removed from its start:
// empty for the chosen folder itself, "\sub" for its subfolder (or "sub" when the chosen folder is a
// drive root, whose path ends in a backslash).
std::string entry_name(std::string_view below_folder, const std::string& file_name)
{
    std::string name = std::string(below_folder) + "\\" + file_name;
    if (name.front() == '\\') name.erase(0, 1);
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

DosDateTime entry_time(const std::string& shown_path)
{
    const std::optional<DosDateTime> fields =
        dos_date_time(platform::local_time(platform::file_modified_time(shown_path)));
    if (!fields)
        throw FileError("cannot add file", shown_path,
                        "its modification time is outside 1980..2107, which a ZIP entry cannot hold");
    return *fields;
}

void add_file(ZipWriter& writer, EntryCompressor& compressor, const std::string& shown_path, std::string name)
{
    platform::InputFile file(shown_path);
    EntryHeader header;
    header.name = std::move(name);
    header.modified = entry_time(shown_path);
    header.unix_mode = regular_file_mode;
    header.expected_size_bytes = file.size_bytes();
    writer.begin_entry(header);
    const DeflatedEntry deflated =
        compressor.deflate_file(file, shown_path, [&](std::string_view bytes) { writer.write_data(bytes); });
    writer.end_entry(deflated.crc32, deflated.compressed_size_bytes, deflated.size_bytes);
}

// Writes the whole archive into temporary_path and closes it, flushed to the disk.
void write_archive(const std::string& folderPath, const std::string& archive_path,
                   const std::string& temporary_path, const WorkControl& control)
{
    std::string comment_gbk = platform::to_gbk(record_text(info));
    platform::OutputFile out(temporary_path);
    ZipWriter writer(out);
    EntryCompressor compressor;
    comment_gbk += platform::to_gbk("创建时间:" + get_current_time() + "\n\n");

    Progress progress;
    walk_folder(folderPath, [&](const WalkedFolder& folder) {
        // The walk builds every path from folderPath, so it is always the leading part.
        const std::string_view below_folder = std::string_view(folder.path).substr(folderPath.size());
        for (const std::string& file_name : folder.file_names) {
            const std::string shown_path = join_shown(folder.path, file_name);
            // Met when the folder is a drive root, which holds the archive beside it.
            if (shown_path == archive_path || shown_path == temporary_path) continue;
            add_file(writer, compressor, shown_path, entry_name(below_folder, file_name));
            ++progress.files_done;
            control.update(progress);
        }
    });

    comment_gbk += platform::to_gbk("修改时间:" + get_current_time());
    // Cut by bytes: the cut may split a two-byte character, and the end time goes first.
    comment_gbk.resize(std::min(comment_gbk.size(), max_comment_bytes));
    writer.finish(comment_gbk);
    out.close(true);
}

}  // namespace

void compressFolder(const std::string& folderPath, const WorkControl& control)
{
    const std::string archive_path = folderPath + ".zip";
    const std::string temporary_path = temporary_path_for(archive_path);
    // Only a complete archive replaces the one of that name; a failure removes the unfinished file.
    try {
        write_archive(folderPath, archive_path, temporary_path, control);
        platform::replace_file(temporary_path, archive_path);
    } catch (...) {
        platform::remove_file_quietly(temporary_path);
        throw;
    }
}

}  // namespace utils
