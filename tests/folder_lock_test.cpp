// The lock that keeps two GOs of one folder apart. Another process holding it is tested with the real
// console program (cli_test.cpp); here a second lock in this process stands for it, which the lock
// refuses the same way.

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "temp_folder.h"
#include "utils/base/errors.h"
#include "utils/platform/folder_lock.h"

using test_support::names_in;
using test_support::TempFolder;
using utils::platform::FolderLock;

namespace {

// The message of the FileError that taking the lock of folder_shown throws; empty when it is taken.
std::string refusal_of(const std::string& folder_shown)
{
    try {
        const FolderLock lock(folder_shown);
        return {};
    } catch (const utils::FileError& e) {
        return e.what();
    }
}

}  // namespace

// Every path to the folder meets the one lock, and the lock is gone with its holder.
TEST(FolderLock, HeldLockRefusesEveryPathToTheFolderUntilReleased)
{
    TempFolder temp;
    temp.write("proj/sub/a.txt", "a");
    temp.make_folder("other");
    const std::set<std::string> names_beside = names_in(temp.native());
    const std::set<std::string> names_inside = names_in(temp.native() / "proj");

    std::optional<FolderLock> held(std::in_place, temp.shown("proj"));
    for (const std::string& path : {temp.shown("proj"), temp.shown("proj/sub") + "\\.."}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(refusal_of(path), "cannot archive folder " + path + ": another GO of this folder is running, or another program holds its lock");
    }
    EXPECT_EQ(refusal_of(temp.shown("other")), "");
    // No lock file is made where GO would list or archive it.
    EXPECT_EQ(names_in(temp.native()), names_beside);
    EXPECT_EQ(names_in(temp.native() / "proj"), names_inside);

    held.reset();
    EXPECT_EQ(refusal_of(temp.shown("proj")), "");
}

// GO reports a missing folder itself, as it always did: the lock only stays out of its way.
TEST(FolderLock, MissingFolderIsLeftToGo)
{
    TempFolder temp;
    const FolderLock first(temp.shown("gone"));
    EXPECT_EQ(refusal_of(temp.shown("gone")), "");
}

#ifdef _WIN32
// The locks of all folders are bytes of one file: archiving many folders leaves no file per folder
// behind in the user's data folder.
TEST(FolderLock, LocksOfManyFoldersShareOneFile)
{
    const char* local = std::getenv("LOCALAPPDATA");
    ASSERT_TRUE(local);
    const std::filesystem::path locks = std::filesystem::path(local) / "Tarnwick" / "locks";
    std::set<std::string> expected = std::filesystem::is_directory(locks) ? names_in(locks) : std::set<std::string>{};
    expected.insert("folders.lock");

    TempFolder temp;
    std::deque<FolderLock> held;
    for (int i = 0; i < 20; ++i) {
        temp.make_folder("proj" + std::to_string(i));
        held.emplace_back(temp.shown("proj" + std::to_string(i)));
    }
    EXPECT_EQ(names_in(locks), expected);
    EXPECT_NE(refusal_of(temp.shown("proj7")), "");
}
#endif
