// The console program on what only Windows does: paths past 260 characters, a drive root picked as the
// folder, whose archive and manifest files lie inside it, and a folder that lies directly on a drive.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "cli_runner.h"
#include "shown_files.h"
#include "temp_folder.h"
#include "utils/platform/paths.h"

namespace fs = std::filesystem;
using test_support::CliRun;
using test_support::run_cli;
using test_support::TempFolder;
using test_support::write_shown;

namespace {

TEST(CliWindows, PathsLongerThan260Characters)
{
    const TempFolder folder;
    std::string deep = folder.shown("long");
    for (int level = 0; level < 6; ++level) deep += "\\" + std::string(50, static_cast<char>('a' + level));
    ASSERT_GT(deep.size(), 300u);
    write_shown(deep + "\\资料\\长.txt", "abc");

    const CliRun archived = run_cli({"archive", "--name", "张三", deep});
    EXPECT_EQ(archived.exit_code, 0) << archived.out << archived.err;
    EXPECT_NE(archived.out.find("备份文件成功！" + deep + ".zip\n"), std::string::npos) << archived.out;

    const CliRun listed = run_cli({"list", deep});
    EXPECT_EQ(listed.out, "长.txt\t" + std::string(50, 'f') + "\\资料\\长.txt\t3Byte\t900150983cd24fb0d6963f7d28e17f72\n");
    for (const std::string& path : {deep + ".zip", deep, deep + ".md5"}) {
        const CliRun run = run_cli({"verify", "--all", path});
        EXPECT_EQ(run.exit_code, 0) << run.out;
        EXPECT_NE(run.out.find("OK         资料/长.txt\n"), std::string::npos) << run.out;
    }
}

TEST(CliWindows, ADriveRootKeepsItsOwnOutputsOutOfTheCheck)
{
    // An empty scratch drive: under Wine the test command links one into the prefix's drives; on
    // Windows, "subst T: <empty folder>" and set the variable to "T:\".
    const char* drive_root = std::getenv("TARNWICK_TEST_DRIVE_ROOT");
    if (!drive_root) GTEST_SKIP() << "TARNWICK_TEST_DRIVE_ROOT names no scratch drive";
    const std::string root = drive_root;
    write_shown(root + "cli\\文件.txt", "cli");

    const CliRun archived = run_cli({"archive", "--name", "张三", root});
    EXPECT_EQ(archived.exit_code, 0) << archived.out << archived.err;
    for (const std::string& path : {root, root + ".zip"}) {
        const CliRun run = run_cli({"verify", path});
        EXPECT_EQ(run.exit_code, 0) << run.out;
        EXPECT_EQ(run.out.find("NEW "), std::string::npos) << run.out;
    }
    for (const char* name : {".zip", ".md5", ".zip.md5", "cli\\文件.txt", "cli"})
        fs::remove(utils::platform::native_path(root + name));
}

// A folder directly on a drive (T:\资料盘) has the root as its parent: GO writes its lines as
// "*资料盘\...", and the archive, the folder and its manifest file all check out whole against them.
TEST(CliWindows, AFolderOnADriveRootChecksWhole)
{
    const char* drive_root = std::getenv("TARNWICK_TEST_DRIVE_ROOT");
    if (!drive_root) GTEST_SKIP() << "TARNWICK_TEST_DRIVE_ROOT names no scratch drive";
    const std::string folder = std::string(drive_root) + "资料盘";
    write_shown(folder + "\\a.txt", "a");
    write_shown(folder + "\\子目录\\文件.txt", "资料");

    const CliRun archived = run_cli({"archive", "--name", "张三", folder});
    EXPECT_EQ(archived.exit_code, 0) << archived.out << archived.err;
    for (const std::string& path : {folder + ".zip", folder, folder + ".md5"}) {
        const CliRun run = run_cli({"verify", path});
        EXPECT_EQ(run.exit_code, 0) << path << "\n" << run.out;
        EXPECT_NE(run.out.find("OK: all 2 files match\n"), std::string::npos) << run.out;
    }
    fs::remove_all(utils::platform::native_path(folder));
    for (const char* output : {".zip", ".md5", ".zip.md5"}) fs::remove(utils::platform::native_path(folder + output));
}

}  // namespace
