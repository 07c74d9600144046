/*
 * Gives a test its own folder under the system's temporary directory and converts between native
 * paths and backslash-separated UTF-8 text. The constructor creates the folder, the helpers write
 * below it, and the destructor deletes it with its contents. Relative names enter through
 * from_utf8 and shown paths leave through shown_form.
 */
#include "temp_folder.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace test_support {

namespace fs = std::filesystem;

TempFolder::TempFolder()
{
    std::random_device seed;
    for (int attempt = 0; attempt < 100; ++attempt) {
        root_ = fs::temp_directory_path() / ("tarnwick-test-" + std::to_string(seed()));
        // A false result means that the name is already taken, so another number is tried rather
        // than sharing a folder.
        if (fs::create_directory(root_)) return;
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    // A test may have taken away the folder's permissions, which could block the removal. The
    // error codes keep both calls from throwing inside a destructor.
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root_, ignored);
}

std::string TempFolder::shown() const
{
    return shown_form(root_);
}

std::string TempFolder::shown(std::string_view relative) const
{
    return shown_form(root_ / from_utf8(relative));
}

fs::path TempFolder::write(std::string_view relative, std::string_view bytes) const
{
    const fs::path path = root_ / from_utf8(relative);
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write test file " + path.string());
    return path;
}

fs::path TempFolder::make_folder(std::string_view relative) const
{
    const fs::path path = root_ / from_utf8(relative);
    fs::create_directories(path);
    return path;
}

std::string shown_form(const fs::path& native)
{
    // The generic form has "/" on every system, so one replacement gives the same shown text
    // everywhere.
    const std::u8string utf8 = native.generic_u8string();
    std::string shown(utf8.begin(), utf8.end());
    std::replace(shown.begin(), shown.end(), '/', '\\');
    return shown;
}

std::set<std::string> names_in(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

std::vector<std::string> file_system_order(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
}

std::string read_bytes(const fs::path& native)
{
    std::ifstream in(native, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

fs::path from_utf8(std::string_view utf8)
{
    // The char8_t string makes the path read the bytes as UTF-8 instead of in the system's narrow
    // encoding.
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace test_support
