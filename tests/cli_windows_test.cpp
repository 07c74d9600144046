// The console program on what only Windows does: paths past 260 characters, a drive root picked as the
// folder, whose archive and manifest files lie inside it, a folder that lies directly on a drive, and
// text to a file in the console's code page.

#include <gtest/gtest.h>

#include <windows.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "cli_runner.h"
#include "shown_files.h"
#include "temp_folder.h"
#include "utils/platform/paths.h"

namespace fs = std::filesystem;
using test_support::CliRun;
using test_support::run_cli;
using test_support::run_cli_as_given;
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
        EXPECT_NE(run.out.find("OK         资料\\长.txt\n"), std::string::npos) << run.out;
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

// Redirected to a file, the program writes as Windows' console programs do: the console's code page
// (GBK here) with CR LF, a character GBK lacks as its code point, JSON in ASCII; UTF-8 with LF only
// with --utf8. The GBK bytes are written out here, not made by the system's conversion.
TEST(CliWindows, AFileGetsTheConsolesCodePageUnlessUtf8IsAsked)
{
    const UINT code_page = GetConsoleOutputCP() != 0 ? GetConsoleOutputCP() : GetOEMCP();
    if (code_page != 936) GTEST_SKIP() << "the console's code page is " << code_page << ", not GBK";
    const TempFolder folder;
    write_shown(folder.shown("proj\\资料\\文件.txt"), "x");
    write_shown(folder.shown("proj\\ä.txt"), "x");
    const std::string x_md5 = "9dd4e461268c8034f5c8564e155c67a6";

    // The rows come in the folder's order, which the file system chooses.
    const auto holds_lines = [](const std::string& out, const std::string& first, const std::string& second) {
        return out.size() == first.size() + second.size() &&
               (out == first + second || out == second + first);
    };
    const CliRun gbk = run_cli_as_given({"list", folder.shown("proj")});
    EXPECT_EQ(gbk.exit_code, 0) << gbk.err;
    const std::string wen_jian = "\xCE\xC4\xBC\xFE", zi_liao = "\xD7\xCA\xC1\xCF";  // 文件, 资料
    EXPECT_TRUE(holds_lines(gbk.out, "\\u00E4.txt\tproj\\\\u00E4.txt\t1Byte\t" + x_md5 + "\r\n",
                            wen_jian + ".txt\tproj\\" + zi_liao + "\\" + wen_jian + ".txt\t1Byte\t" + x_md5 + "\r\n"))
        << gbk.out;

    const CliRun utf8 = run_cli({"list", folder.shown("proj")});
    EXPECT_TRUE(holds_lines(utf8.out, "ä.txt\tproj\\ä.txt\t1Byte\t" + x_md5 + "\n",
                            "文件.txt\tproj\\资料\\文件.txt\t1Byte\t" + x_md5 + "\n"))
        << utf8.out;

    const CliRun json = run_cli_as_given({"list", "--json", folder.shown("proj")});
    EXPECT_EQ(json.exit_code, 0) << json.err;
    EXPECT_TRUE(std::all_of(json.out.begin(), json.out.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        << json.out;
    std::set<std::string> paths;
    const nlohmann::json listing = nlohmann::json::parse(json.out);
    for (const nlohmann::json& file : listing["files"]) paths.insert(file["path"].get<std::string>());
    EXPECT_EQ(paths, (std::set<std::string>{"proj\\ä.txt", "proj\\资料\\文件.txt"})) << json.out;
}

}  // namespace
