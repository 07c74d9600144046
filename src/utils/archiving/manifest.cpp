#include "utils/archiving/manifest.h"

#include <optional>
#include <utility>

#include "utils/archiving/compress_folder.h"
#include "utils/base/errors.h"
#include "utils/base/shown_paths.h"
#include "utils/platform/encoding.h"
#include "utils/platform/replacement_file.h"
#include "utils/record/shared_state.h"
#include "utils/record/shown_facts.h"

namespace utils {

namespace {

// The manifest's bytes, encoded in full before any file is made for them: in one conversion, as a
// conversion per line costs more than the line's own bytes when the lines are many and short.
std::string encoded_manifest(const std::vector<std::string>& lines)
{
    std::size_t text_bytes = 0;
    for (const std::string& line : lines) text_bytes += line.size() + 2;
    std::string text;
    text.reserve(text_bytes);
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    try {
        return platform::to_default_code_page(text);
    } catch (const EncodingError&) {
        // Encoded again line by line, only now that it failed, to say which line holds the character.
        for (const std::string& line : lines) {
            try {
                platform::to_default_code_page(line);
            } catch (const EncodingError& e) {
                throw EncodingError(std::string(e.what()) + " in the line of " + std::string(starred_path_of(line)));
            }
        }
        throw;
    }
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
    const std::string parent = parent_part(path);
    read_folder_files(path, control, [&](const std::string& file_path, const std::string& md5) {
        md5s.push_back(manifest_line(md5, starred_folder_file(file_path, parent)));
    });
    return md5s;
}

void create_md5_file(const std::string& path)
{
    if (const std::optional<std::string> md5 = get_file_md5(path))
        write_manifest_file(path + ".md5", {manifest_line(*md5, starred_single_file(path))});
    else write_manifest_file(path + ".md5", md5s);
}

}  // namespace utils
