// The console program on an archive that libzip cannot open, with its recovery data beside it: verify
// tells what the recovery data can do, and repair restores the archive GO wrote, which Python's zipfile,
// unzip and 7z then read whole.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "archive_damage.h"
#include "cli_runner.h"
#include "temp_folder.h"
#include "zip_readers.h"

namespace fs = std::filesystem;
using test_support::CliRun;
using test_support::read_bytes;
using test_support::run_cli;

namespace {

void write_bytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The folder archived by GO with 5 % recovery data; 160 KiB that do not deflate make the archive 41
// slices of 4 KiB, enough for 2 recovery slices or more.
class UnopenableArchive : public test_support::CliFolder {
public:
    void SetUp() override
    {
        CliFolder::SetUp();
        temp.write("proj/noise.bin", test_support::random_bytes(160u << 10, 11));
        const CliRun run = run_cli({"archive", "--name", "张三", "--recovery", "5", arg("proj")});
        ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
        good = read_bytes(at("proj.zip"));
    }

    // What verify says of the damaged archive, in text and in JSON: the failure is the archive's own,
    // as it is without recovery data.
    std::pair<std::vector<std::string>, nlohmann::json> verified()
    {
        const CliRun text = run_cli({"verify", arg("proj.zip")});
        EXPECT_EQ(text.exit_code, 2) << text.out;
        const std::vector<std::string> lines = lines_of(text.out);
        EXPECT_EQ(lines.size(), 3u) << text.out;
        if (lines.size() != 3) return {};
        EXPECT_EQ(lines[0], "archive      " + shell("proj.zip"));
        // The verdict names the archive; its cause is the one line on standard error.
        EXPECT_EQ(lines[2], "UNREADABLE: " + shell("proj.zip"));
        EXPECT_EQ(text.err.rfind("tarnwick-cli: " + unreadable_reason, 0), 0u) << text.err;

        const CliRun json = run_cli({"verify", "--json", arg("proj.zip")});
        EXPECT_EQ(json.exit_code, 2) << json.out;
        const nlohmann::json report = nlohmann::json::parse(json.out);
        EXPECT_EQ(report.value("path", ""), shell("proj.zip")) << report;
        EXPECT_EQ(report.value("verdict", ""), "UNREADABLE") << report;
        EXPECT_EQ("tarnwick-cli: " + report.value("error", "") + "\n", text.err) << report;
        return {lines, report};
    }

    const std::string unreadable_reason = "cannot read archive " + shell("proj.zip") + ": ";
    std::string good;
};

}  // namespace

TEST_F(UnopenableArchive, VerifyTellsTheRecoveryDataCanRepairItAndRepairRestoresIt)
{
    for (const test_support::OpeningDamage& damage : test_support::damage_libzip_cannot_open()) {
        SCOPED_TRACE(damage.what);
        const std::string spoilt = damage.spoil(good);
        write_bytes(at("proj.zip"), spoilt);

        const auto [lines, report] = verified();
        ASSERT_EQ(lines.size(), 3u);
        const nlohmann::json& recovery = report["recovery"];
        ASSERT_TRUE(recovery.is_object()) << report;
        EXPECT_FALSE(report.contains("recovery_error")) << report;
        const std::size_t damaged = recovery.value("damaged_slices", 0u);
        const std::size_t recovery_slices = recovery.value("recovery_slices", 0u);
        EXPECT_GE(damaged, 1u) << report;
        EXPECT_GE(recovery_slices, 2u) << report;
        EXPECT_EQ(recovery.value("slices", 0u), 41u) << report;
        EXPECT_TRUE(recovery.value("repairable", false)) << report;
        EXPECT_EQ(lines[1], "recovery     repairable: " + std::to_string(damaged) + " damaged slices, " +
                                std::to_string(recovery_slices) + " recovery slices");

        const CliRun repair = run_cli({"repair", arg("proj.zip")});
        EXPECT_EQ(repair.exit_code, 0) << repair.out << repair.err;
        EXPECT_TRUE(read_bytes(at("proj.zip")) == good) << "the repaired archive differs from the one GO wrote";
        EXPECT_TRUE(read_bytes(at("proj.zip.damaged")) == spoilt);
        const test_support::ZipFacts read_back = test_support::read_with_zipfile(at("proj.zip"));
        EXPECT_EQ(read_back.bad_entry, "");
        std::set<std::string> names;
        for (const test_support::ZipEntryFacts& entry : read_back.entries) names.insert(entry.name);
        EXPECT_EQ(names, (std::set<std::string>{"a.txt", "noise.bin", "sub/b.txt", "资料/文件.txt"}));
        test_support::expect_readers_pass(at("proj.zip"));

        const CliRun verify = run_cli({"verify", arg("proj.zip")});
        EXPECT_EQ(verify.exit_code, 0) << verify.out;
        const std::string whole =
            "recovery     " + std::to_string(recovery_slices) + " recovery slices for 41 slices: whole";
        EXPECT_NE(verify.out.find("\n" + whole + "\n"), std::string::npos) << verify.out;
        EXPECT_NE(verify.out.find("\nOK: all 4 files match\n"), std::string::npos) << verify.out;
    }
}

// Recovery data that cannot repair the archive is said so beside the archive's own failure, which it
// never replaces: too few recovery slices for the damage, and PAR2 files that hold no recovery set.
TEST_F(UnopenableArchive, RecoveryDataThatCannotRepairItLeavesTheArchivesOwnFailure)
{
    const std::string cut = good.substr(0, good.size() - (20u << 10));
    write_bytes(at("proj.zip"), cut);
    {
        const auto [lines, report] = verified();
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[1].rfind("recovery     not repairable: ", 0), 0u) << lines[1];
        EXPECT_FALSE(report["recovery"].value("repairable", true)) << report;
        const CliRun repair = run_cli({"repair", arg("proj.zip")});
        EXPECT_EQ(repair.exit_code, 1) << repair.out << repair.err;
        EXPECT_TRUE(read_bytes(at("proj.zip")) == cut);
        EXPECT_FALSE(fs::exists(at("proj.zip.damaged")));
    }

    for (const fs::directory_entry& file : fs::directory_iterator(temp.native()))
        if (file.path().extension() == ".par2") write_bytes(file.path(), "not a PAR2 packet\n");
    const auto [lines, report] = verified();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].rfind("recovery     unreadable: ", 0), 0u) << lines[1];
    EXPECT_TRUE(report["recovery"].is_null()) << report;
    EXPECT_NE(report.value("recovery_error", ""), "") << report;
}
