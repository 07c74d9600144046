/*
 * Writes an output under a random temporary name beside the final one and moves it over the final
 * name once it is closed. complete() and commit() each set a flag when their step succeeds, and
 * the destructor removes the temporary file when the move was not reached. The free functions
 * recognise such names by their suffix and sweep up leftovers, so the infix, digit count and
 * lower-case hex written here must stay the ones they look for.
 */
#include "utils/platform/replacement_file.h"

#include <cstdio>
#include <filesystem>
#include <random>

#include "utils/base/shown_paths.h"
#include "utils/platform/paths.h"

#ifdef _WIN32
#include <windows.h>

#include "utils/platform/wide_text.h"
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "utils/platform/open_folder.h"
#endif

namespace utils::platform {

namespace {

constexpr std::string_view temporary_infix = ".tmp-";
constexpr std::size_t temporary_digits = 16;

// A name beside the final one that no other run picks, so two runs never write into the same file.
std::string temporary_path_for(const std::string& final_path)
{
    std::random_device seed;
    char suffix[temporary_digits + 1];
    std::snprintf(suffix, sizeof suffix, "%08x%08x", seed(), seed());
    return final_path + std::string(temporary_infix) + suffix;
}

}  // namespace

// Members are initialised in the order the class declares them: the temporary path is built from
// final_path_, and out_ from both, so that order must stay.
ReplacementFile::ReplacementFile(std::string final_shown)
    : final_path_(std::move(final_shown)),
      temporary_path_(temporary_path_for(final_path_)),
      out_(temporary_path_, OutputFile::Creation::new_locked, final_path_)
{
}

ReplacementFile::~ReplacementFile()
{
    if (committed_) return;
    // Closed before it is removed: Windows cannot remove an open file.
    try {
        out_.close();
    } catch (...) {
    }
    remove_file_quietly(temporary_path_);
}

void ReplacementFile::complete()
{
    if (completed_) return;
    // When the close throws, completed_ stays false and a commit() in progress stops before the
    // move, leaving the earlier file in place.
    out_.close(true);
    completed_ = true;
}

void ReplacementFile::commit()
{
    complete();
    replace_file(temporary_path_, final_path_);
    committed_ = true;
}

// The result is a view into name and lives no longer than its bytes. "a.zip.tmp-0123456789abcdef"
// has 26 bytes, 21 of them suffix, which leaves "a.zip"; a name of 21 bytes or fewer would leave
// no final name and is refused.
std::optional<std::string_view> final_name_of_temporary(std::string_view name) noexcept
{
    const std::size_t suffix_bytes = temporary_infix.size() + temporary_digits;
    if (name.size() <= suffix_bytes) return std::nullopt;
    const std::string_view final_name = name.substr(0, name.size() - suffix_bytes);
    if (name.substr(final_name.size(), temporary_infix.size()) != temporary_infix) return std::nullopt;
    for (const char c : name.substr(final_name.size() + temporary_infix.size()))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
    return final_name;
}

bool is_temporary_name_of(std::string_view name, std::string_view final_name) noexcept
{
    // An optional without a value equals no string, so a name without the suffix fails even
    // against an empty final_name.
    return final_name_of_temporary(name) == final_name;
}

#ifdef _WIN32

void remove_abandoned_temporary_files(const std::string& final_shown) noexcept
{
    try {
        const std::string final_name = last_component(final_shown);
        const std::filesystem::path pattern = native_path(final_shown + std::string(temporary_infix) + "*");
        WIN32_FIND_DATAW found{};
        HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
        if (search == INVALID_HANDLE_VALUE) return;
        do {
            if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
            // The "*" of the pattern also matches endings of other lengths or characters, so the
            // name is checked in full.
            if (!is_temporary_name_of(utf8_from_wide(found.cFileName), final_name)) continue;
            // A file that its run still writes is open without delete sharing: removing it fails.
            DeleteFileW((pattern.parent_path() / found.cFileName).c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    } catch (...) {
    }
}

#else

void remove_abandoned_temporary_files(const std::string& final_shown) noexcept
{
    try {
        const std::string final_name = last_component(final_shown);
        const std::filesystem::path folder_path = native_path(final_shown).parent_path();
        // A bare file name has an empty parent path, which stands for the current folder.
        const OpenFolder folder(::opendir(folder_path.empty() ? "." : folder_path.c_str()));
        if (!folder) return;
        const int folder_fd = ::dirfd(folder.get());
        while (const dirent* found = ::readdir(folder.get())) {
            if (!is_temporary_name_of(found->d_name, final_name)) continue;
            // O_NOFOLLOW makes a symbolic link fail to open, and O_NONBLOCK keeps a FIFO from
            // holding up the open until a writer comes.
            const int fd = ::openat(folder_fd, found->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) continue;
            struct stat facts{};
            // A run that still writes its file holds the lock; the one that got the lock may remove it.
            if (::fstat(fd, &facts) == 0 && S_ISREG(facts.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
                ::unlinkat(folder_fd, found->d_name, 0);
            ::close(fd);
        }
    } catch (...) {
    }
}

#endif

}  // namespace utils::platform
