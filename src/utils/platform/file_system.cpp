#include "utils/platform/file_system.h"

#include "utils/errors.h"
#include "utils/platform/paths.h"

#ifdef _WIN32
#include <windows.h>

#include "utils/platform/wide_text.h"
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <string_view>
#include <system_error>
#endif

namespace utils::platform {

#ifdef _WIN32

namespace {


}  // namespace

std::vector<FolderEntry> list_folder(const std::string& shown_path)
{
    std::wstring pattern = native_path(shown_path).native();
    if (!pattern.empty() && pattern.back() != L'\\') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                     FIND_FIRST_EX_LARGE_FETCH);
    std::vector<FolderEntry> entries;
    if (search == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_FILE_NOT_FOUND) return entries;  // an empty drive root
        throw FileError("cannot list folder", shown_path, last_error_text());
    }
    do {
        const std::wstring_view name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        const DWORD attributes = found.dwFileAttributes;
        EntryKind kind = EntryKind::regular_file;
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            kind = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? EntryKind::link_to_folder : EntryKind::folder;
        else if (attributes & FILE_ATTRIBUTE_DEVICE)
            kind = EntryKind::other;
        std::optional<std::uint64_t> size_bytes;
        if (kind == EntryKind::regular_file && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            size_bytes = (std::uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow;
        entries.push_back({utf8_from_wide(name), kind, size_bytes});
    } while (FindNextFileW(search, &found));
    const DWORD error = GetLastError();
    FindClose(search);
    if (error != ERROR_NO_MORE_FILES) {
        SetLastError(error);
        throw FileError("cannot list folder", shown_path, last_error_text());
    }
    return entries;
}

FileFacts file_facts(const std::string& shown_path)
{
    // Opening (with backup semantics, so folders open too) follows links, as stat does on POSIX.
    HANDLE handle = CreateFileW(native_path(shown_path).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) throw FileError("cannot read the facts of", shown_path, last_error_text());
    BY_HANDLE_FILE_INFORMATION information{};
    const bool read = GetFileInformationByHandle(handle, &information);
    const DWORD type = GetFileType(handle);
    const std::string error = read ? "" : last_error_text();
    CloseHandle(handle);
    if (!read) throw FileError("cannot read the facts of", shown_path, error);
    FileFacts facts{};
    facts.kind = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::folder
                 : type == FILE_TYPE_DISK                                  ? EntryKind::regular_file
                                                                           : EntryKind::other;
    facts.size_bytes = (std::uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow;
    return facts;
}

#else

namespace {

struct DirCloser {
    void operator()(DIR* folder) const { ::closedir(folder); }
};

// The kind (and size) of one entry, looked up relative to its open folder: a short lookup instead of
// a walk down the whole path, which is most of the cost of listing a large tree.
FolderEntry entry_of(int folder_fd, const dirent& found)
{
    FolderEntry entry{found.d_name, EntryKind::other, std::nullopt};
    if (found.d_type == DT_DIR) {
        entry.kind = EntryKind::folder;
        return entry;
    }
    const bool maybe_link = found.d_type == DT_LNK || found.d_type == DT_UNKNOWN;
    struct stat facts{};
    if (::fstatat(folder_fd, found.d_name, &facts, 0) != 0) {
        // A link to nothing, or an entry gone since it was listed: not a folder, not a regular file.
        return entry;
    }
    if (S_ISDIR(facts.st_mode)) {
        struct stat own{};
        const bool is_link = maybe_link && ::fstatat(folder_fd, found.d_name, &own, AT_SYMLINK_NOFOLLOW) == 0 &&
                             S_ISLNK(own.st_mode);
        entry.kind = is_link ? EntryKind::link_to_folder : EntryKind::folder;
    } else if (S_ISREG(facts.st_mode)) {
        entry.kind = EntryKind::regular_file;
        entry.size_bytes = static_cast<std::uint64_t>(facts.st_size);
    }
    return entry;
}

}  // namespace

std::vector<FolderEntry> list_folder(const std::string& shown_path)
{
    const std::unique_ptr<DIR, DirCloser> folder(::opendir(native_path(shown_path).c_str()));
    if (!folder) throw FileError("cannot list folder", shown_path, std::generic_category().message(errno));
    const int folder_fd = ::dirfd(folder.get());
    std::vector<FolderEntry> entries;
    for (;;) {
        errno = 0;
        const dirent* found = ::readdir(folder.get());
        if (!found) break;
        const std::string_view name = found->d_name;
        if (name == "." || name == "..") continue;
        entries.push_back(entry_of(folder_fd, *found));
    }
    if (errno != 0) throw FileError("cannot list folder", shown_path, std::generic_category().message(errno));
    return entries;
}

FileFacts file_facts(const std::string& shown_path)
{
    struct stat facts{};
    if (::stat(native_path(shown_path).c_str(), &facts) != 0)
        throw FileError("cannot read the facts of", shown_path, std::generic_category().message(errno));
    const EntryKind kind = S_ISDIR(facts.st_mode)   ? EntryKind::folder
                           : S_ISREG(facts.st_mode) ? EntryKind::regular_file
                                                    : EntryKind::other;
    return {kind, static_cast<std::uint64_t>(facts.st_size)};
}

#endif

bool is_folder(const std::string& shown_path) noexcept
{
    try {
        return file_facts(shown_path).kind == EntryKind::folder;
    } catch (...) {
        return false;
    }
}

bool is_regular_file(const std::string& shown_path) noexcept
{
    try {
        return file_facts(shown_path).kind == EntryKind::regular_file;
    } catch (...) {
        return false;
    }
}

}  // namespace utils::platform
