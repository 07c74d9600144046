#include "utils/platform/file_system.h"

#include "utils/base/errors.h"
#include "utils/base/shown_paths.h"
#include "utils/platform/paths.h"

#ifdef _WIN32
#include <windows.h>

#include "utils/platform/wide_text.h"
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <string_view>
#include <system_error>
#include <vector>

#include "utils/base/reuse_pool.h"
#include "utils/base/timed_choice.h"
#include "utils/platform/open_folder.h"
#include "utils/platform/uring.h"
#endif

namespace utils::platform {

namespace {

constexpr char folder_at_name[] = "a folder has that name";

}  // namespace

#ifdef _WIN32

namespace {

FileIdentity identity_from(const BY_HANDLE_FILE_INFORMATION& information)
{
    return {information.dwVolumeSerialNumber,
            (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
}

// Opens what the shown path names for its attributes only, following links (with backup semantics,
// so folders open too), and reads its facts; the handle's type goes to type. False when it cannot be
// opened or read.
bool information_of(const std::string& shown_path, BY_HANDLE_FILE_INFORMATION& information, DWORD& type)
{
    HANDLE handle = CreateFileW(native_path(shown_path).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool read = GetFileInformationByHandle(handle, &information);
    type = GetFileType(handle);
    const DWORD error = GetLastError();
    CloseHandle(handle);
    SetLastError(error);
    return read;
}

}  // namespace

EntryKind listed_kind(std::uint32_t attributes, std::uint32_t reparse_tag) noexcept
{
    const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(reparse_tag);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return link ? EntryKind::link_to_folder : EntryKind::folder;
    if (attributes & FILE_ATTRIBUTE_DEVICE) return EntryKind::other;
    return EntryKind::regular_file;
}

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
        FolderEntry entry{utf8_from_wide(name), listed_kind(attributes, found.dwReserved0), std::nullopt, std::nullopt};
        const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(found.dwReserved0);
        if (entry.kind == EntryKind::regular_file && !link) {
            entry.size_bytes = (std::uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow;
        } else if (entry.kind == EntryKind::regular_file) {
            // A link to a file: what it leads to decides, and a link to nothing is not a file at all.
            try {
                const FileFacts target = file_facts(join_shown(shown_path, entry.name));
                entry.kind = target.kind == EntryKind::folder ? EntryKind::link_to_folder : target.kind;
                if (target.kind == EntryKind::regular_file) entry.size_bytes = target.size_bytes;
            } catch (const FileError&) {
                entry.kind = EntryKind::other;
            }
        }
        entries.push_back(std::move(entry));
    } while (FindNextFileW(search, &found));
    const DWORD error = GetLastError();
    FindClose(search);
    if (error != ERROR_NO_MORE_FILES) {
        SetLastError(error);
        throw FileError("cannot list folder", shown_path, last_error_text());
    }
    return entries;
}

ListedFolder::ListedFolder(const std::string& shown_path) : shown_path_(shown_path), entries_(list_folder(shown_path))
{
    for (const FolderEntry& entry : entries_) names_.push_back(entry.name);
}

std::optional<bool> ListedFolder::listed_as_folder(std::size_t index) const noexcept
{
    return entries_[index].kind == EntryKind::folder;
}

std::vector<FolderEntry> ListedFolder::look_up(std::size_t first, std::size_t count) const
{
    return {entries_.begin() + static_cast<std::ptrdiff_t>(first),
            entries_.begin() + static_cast<std::ptrdiff_t>(first + count)};
}

FileFacts file_facts(const std::string& shown_path)
{
    BY_HANDLE_FILE_INFORMATION information{};
    DWORD type = 0;
    if (!information_of(shown_path, information, type))
        throw FileError("cannot read the facts of", shown_path, last_error_text());
    FileFacts facts{};
    facts.kind = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::folder
                 : type == FILE_TYPE_DISK                                  ? EntryKind::regular_file
                                                                           : EntryKind::other;
    facts.size_bytes = (std::uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow;
    return facts;
}

std::optional<std::string> unreplaceable_by_output(const std::string& shown_path) noexcept
{
    try {
        const DWORD attributes = GetFileAttributesW(native_path(shown_path).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
        // A link to a folder (a junction, a directory symbolic link) is one too: a file cannot replace it.
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return folder_at_name;
        return std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<FileIdentity> identity_of(const std::string& shown_path) noexcept
{
    try {
        BY_HANDLE_FILE_INFORMATION information{};
        DWORD type = 0;
        if (!information_of(shown_path, information, type)) return std::nullopt;
        return identity_from(information);
    } catch (...) {
        return std::nullopt;
    }
}

#else

namespace {

FileIdentity identity_from(const struct stat& facts)
{
    return {static_cast<std::uint64_t>(facts.st_dev), static_cast<std::uint64_t>(facts.st_ino)};
}

// An entry as readdir gave it, before its facts are looked up.
struct ListedEntry {
    std::string name;
    unsigned char type;  // d_type: DT_DIR needs no lookup, DT_LNK and DT_UNKNOWN may be links
};

// What a lookup that follows links tells of an entry.
struct EntryFacts {
    mode_t mode;
    std::uint64_t size_bytes;
    FileIdentity identity;
};

// The kind (and size) of one entry from its lookup; facts is empty when the lookup failed (a link to
// nothing, or an entry gone since it was listed: not a folder, not a regular file).
FolderEntry entry_of(int folder_fd, const ListedEntry& listed, const std::optional<EntryFacts>& facts)
{
    FolderEntry entry{listed.name, EntryKind::other, std::nullopt, std::nullopt};
    if (listed.type == DT_DIR) {
        entry.kind = EntryKind::folder;
    } else if (facts && S_ISDIR(facts->mode)) {
        const bool maybe_link = listed.type == DT_LNK || listed.type == DT_UNKNOWN;
        struct stat own{};
        const bool is_link = maybe_link && ::fstatat(folder_fd, listed.name.c_str(), &own, AT_SYMLINK_NOFOLLOW) == 0 &&
                             S_ISLNK(own.st_mode);
        entry.kind = is_link ? EntryKind::link_to_folder : EntryKind::folder;
    } else if (facts && S_ISREG(facts->mode)) {
        entry.kind = EntryKind::regular_file;
        entry.size_bytes = facts->size_bytes;
        entry.identity = facts->identity;
    }
    return entry;
}

// The lookups are relative to the open folder: a short lookup instead of a walk down the whole path,
// which is most of the cost of listing a large tree.
std::optional<EntryFacts> facts_of(int folder_fd, const std::string& name)
{
    struct stat facts{};
    if (::fstatat(folder_fd, name.c_str(), &facts, 0) != 0) return std::nullopt;
    return EntryFacts{facts.st_mode, static_cast<std::uint64_t>(facts.st_size), identity_from(facts)};
}

// The lookups of a folder's entries through io_uring: a few system calls for the lot instead of one for
// each entry. Returns how many were looked up; the rest are left when the ring fails.
#ifdef TARNWICK_IO_URING
std::size_t look_up_in_ring(int folder_fd, const std::vector<ListedEntry>& listed,
                            const std::vector<std::size_t>& to_look_up, std::vector<std::optional<EntryFacts>>& facts)
{
    static ReusePool<Uring> rings([] { return std::make_unique<Uring>(); });
    const auto ring = rings.acquire();
    std::vector<struct statx> found(Uring::entries);
    std::size_t looked_up = 0;
    while (ring->works() && looked_up < to_look_up.size()) {
        const std::size_t count = std::min<std::size_t>(to_look_up.size() - looked_up, Uring::entries);
        for (std::size_t k = 0; k < count; ++k)
            io_uring_prep_statx(ring->next_entry(k), folder_fd, listed[to_look_up[looked_up + k]].name.c_str(), 0,
                                STATX_TYPE | STATX_SIZE | STATX_INO, &found[k]);
        const auto completed = [&](std::uint64_t k, int result) {
            const struct statx& entry = found[k];
            if (result == 0)
                facts[to_look_up[looked_up + k]] = EntryFacts{
                    entry.stx_mode, entry.stx_size, {makedev(entry.stx_dev_major, entry.stx_dev_minor), entry.stx_ino}};
        };
        // Lookups are not linked: those of a round the kernel took in several submissions hold.
        if (ring->complete(static_cast<unsigned>(count), completed) == Uring::Round::failed) {
            if (ring->abandoned()) Uring::keep_forever(std::move(found));
            break;
        }
        looked_up += count;
    }
    return looked_up;
}
#endif

// The lookups of a folder's entries other than its subfolders (which need none), in the ring or one by
// one, whichever the timing of the first folders found cheaper here (TimedChoice).
std::vector<std::optional<EntryFacts>> facts_of(int folder_fd, const std::vector<ListedEntry>& listed)
{
    std::vector<std::optional<EntryFacts>> facts(listed.size());
    std::vector<std::size_t> to_look_up;
    for (std::size_t i = 0; i < listed.size(); ++i)
        if (listed[i].type != DT_DIR) to_look_up.push_back(i);
    std::size_t looked_up = 0;
#ifdef TARNWICK_IO_URING
    enum class LookupWay { ring, one_by_one };
    static TimedChoice<LookupWay> way_choice(LookupWay::ring, LookupWay::one_by_one);
    const LookupWay way = to_look_up.empty() ? LookupWay::one_by_one : way_choice.next();
    const auto started = std::chrono::steady_clock::now();
    if (way == LookupWay::ring) looked_up = look_up_in_ring(folder_fd, listed, to_look_up, facts);
#endif
    for (std::size_t k = looked_up; k < to_look_up.size(); ++k)
        facts[to_look_up[k]] = facts_of(folder_fd, listed[to_look_up[k]].name);
#ifdef TARNWICK_IO_URING
    way_choice.timed(way, to_look_up.size(), std::chrono::steady_clock::now() - started);
#endif
    return facts;
}

// A descriptor closed however the lookups end.
struct FileDescriptorCloser {
    int fd;
    ~FileDescriptorCloser()
    {
        if (fd >= 0) ::close(fd);
    }
};

// The entries of an open folder as readdir gives them. Throws FileError (naming shown_path) as
// list_folder does.
std::vector<ListedEntry> read_entries(DIR* folder, const std::string& shown_path)
{
    std::vector<ListedEntry> listed;
    for (;;) {
        errno = 0;
        const dirent* found = ::readdir(folder);
        if (!found) break;
        const std::string_view name = found->d_name;
        if (name == "." || name == "..") continue;
        if (const std::optional<std::string> cause = unshowable_name_cause(name))
            throw FileError("cannot list folder", shown_path, *cause);
        listed.push_back({found->d_name, found->d_type});
    }
    if (errno != 0) throw FileError("cannot list folder", shown_path, std::generic_category().message(errno));
    return listed;
}

// The listed entries with their facts, looked up relative to the open folder.
std::vector<FolderEntry> looked_up_entries(int folder_fd, const std::vector<ListedEntry>& listed)
{
    const std::vector<std::optional<EntryFacts>> facts = facts_of(folder_fd, listed);
    std::vector<FolderEntry> entries;
    entries.reserve(listed.size());
    for (std::size_t i = 0; i < listed.size(); ++i) entries.push_back(entry_of(folder_fd, listed[i], facts[i]));
    return entries;
}

}  // namespace

std::vector<FolderEntry> list_folder(const std::string& shown_path)
{
    const OpenFolder folder(::opendir(native_path(shown_path).c_str()));
    if (!folder) throw FileError("cannot list folder", shown_path, std::generic_category().message(errno));
    return looked_up_entries(::dirfd(folder.get()), read_entries(folder.get(), shown_path));
}

ListedFolder::ListedFolder(const std::string& shown_path) : shown_path_(shown_path)
{
    const OpenFolder folder(::opendir(native_path(shown_path).c_str()));
    if (!folder) throw FileError("cannot list folder", shown_path, std::generic_category().message(errno));
    for (ListedEntry& entry : read_entries(folder.get(), shown_path)) {
        names_.push_back(std::move(entry.name));
        types_.push_back(entry.type);
    }
}

std::optional<bool> ListedFolder::listed_as_folder(std::size_t index) const noexcept
{
    if (types_[index] == DT_UNKNOWN) return std::nullopt;
    return types_[index] == DT_DIR;
}

std::vector<FolderEntry> ListedFolder::look_up(std::size_t first, std::size_t count) const
{
    std::vector<ListedEntry> listed;
    listed.reserve(count);
    for (std::size_t i = first; i < first + count; ++i) listed.push_back({names_[i], types_[i]});
    const FileDescriptorCloser folder{::open(native_path(shown_path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (folder.fd < 0) {
        // Gone since it was listed: so are its entries.
        std::vector<FolderEntry> entries;
        for (ListedEntry& entry : listed)
            entries.push_back({std::move(entry.name), EntryKind::other, std::nullopt, std::nullopt});
        return entries;
    }
    return looked_up_entries(folder.fd, listed);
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

std::optional<std::string> unreplaceable_by_output(const std::string& shown_path) noexcept
{
    try {
        struct stat facts{};
        if (::lstat(native_path(shown_path).c_str(), &facts) != 0) return std::nullopt;
        if (S_ISDIR(facts.st_mode)) return folder_at_name;
        if (!S_ISREG(facts.st_mode) && !S_ISLNK(facts.st_mode)) return "something that is not a regular file has that name";
        return std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<FileIdentity> identity_of(const std::string& shown_path) noexcept
{
    try {
        struct stat facts{};
        if (::stat(native_path(shown_path).c_str(), &facts) != 0) return std::nullopt;
        return identity_from(facts);
    } catch (...) {
        return std::nullopt;
    }
}

#endif

void refuse_unreplaceable(const std::vector<std::string>& outputs)
{
    for (const std::string& output : outputs)
        if (const std::optional<std::string> cause = unreplaceable_by_output(output))
            throw FileError("cannot write", output, *cause);
}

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
