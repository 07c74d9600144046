#pragma once
// A fresh folder per test, removed afterwards, with helpers that speak the system's shown paths.

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>
#include <string>
#include <string_view>

namespace test_support {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder's own native path, and its shown form (backslashes).
    const std::filesystem::path& native() const { return root_; }
    std::string shown() const;
    // The shown path of a relative path below the folder, given with "/" separators.
    std::string shown(std::string_view relative) const;

    // Writes a file (and its parent folders) below the folder; returns its native path.
    std::filesystem::path write(std::string_view relative, std::string_view bytes) const;
    std::filesystem::path make_folder(std::string_view relative) const;

private:
    std::filesystem::path root_;
};

// The shown form of a native path.
std::string shown_form(const std::filesystem::path& native);

// The names in a folder (not below it): beside a chosen folder, where temporary files would be left.
std::set<std::string> names_in(const std::filesystem::path& folder);

// A folder's entry names in the order the file system gives them: the ground truth of "file-system
// order".
std::vector<std::string> file_system_order(const std::filesystem::path& folder);

// A file's whole contents.
std::string read_bytes(const std::filesystem::path& native);

// A std::filesystem::path from UTF-8 text, on any system.
std::filesystem::path from_utf8(std::string_view utf8);

}  // namespace test_support
