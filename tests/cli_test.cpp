// The console program run as a script runs it: its output and exit status for list, archive and verify,
// on archives and folders changed in each way that verify must find.

#include <gtest/gtest.h>
#include <zlib.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "temp_folder.h"
#include "utils/archiving/archive_folder.h"
#include "utils/archiving/compress_folder.h"
#include "utils/archiving/manifest.h"
#include "utils/base/version.h"
#include "utils/checking/archive_check.h"
#include "utils/checking/check_facts.h"
#include "utils/platform/decoding.h"
#include "utils/platform/folder_lock.h"
#include "utils/record/shared_state.h"

namespace fs = std::filesystem;
using test_support::CliRun;
using test_support::from_utf8;
using test_support::read_bytes;
using test_support::run_cli;
using test_support::TempFolder;

namespace {

// The states verify reports for files, by path, read from its text output.
std::map<std::string, std::string> reported_states(const std::string& out)
{
    static const char* const states[] = {"OK", "CHANGED", "MISSING", "EXTRA", "NEW", "UNRECORDED", "DAMAGED",
                                         "UNREADABLE", "MOVED"};
    std::map<std::string, std::string> found;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        for (const char* state : states) {
            const std::string prefix = std::string(state) + " ";
            if (line.rfind(prefix, 0) != 0 || line.size() < 11 || line[10] != ' ') continue;
            const std::string rest = line.substr(11);
            found[test_support::slashed(rest.substr(0, rest.find("  (")))] = state;
        }
    }
    return found;
}

void write_file(const fs::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class Cli : public test_support::CliFolder {
public:
    // The three files GO writes, made by the console program itself.
    void archive(const std::string& folder = "proj")
    {
        const CliRun run = run_cli({"archive", "--name", "张三", arg(folder)});
        ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    }
};

// list prints the rows the window's table shows, top to bottom: a row per file, the last one the walk
// finds first (the table inserts each at the top), the walk depth-first in the file system's order,
// each with its name, its path below the folder's parent, its size and its MD5, known here beforehand
// rather than asked of the listing that prints them.
TEST_F(Cli, ListPrintsTheRowsOfAPickInTheWindowsOrder)
{
    struct Row {
        std::string path;  // below the folder's parent, in the shown form
        std::uint64_t size_bytes;
        std::string size_text;
        std::string md5;
    };
    const std::map<std::string, Row> row_of = {
        {"a.txt", {"proj\\a.txt", 6, "6Byte", "9f9f90dbe3e5ee1218c86b8839db1995"}},
        {"b.txt", {"proj\\sub\\b.txt", 6, "6Byte", "df34f5f71a4e812327ac9b04538386af"}},
        {"文件.txt", {"proj\\资料\\文件.txt", 13, "13Byte", "37268c91223d3ff769c0481b76b81b85"}},
    };
    std::vector<std::string> names_top_down;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(at("proj"))) {
        if (!entry.is_regular_file()) continue;
        const std::u8string name = entry.path().filename().u8string();
        names_top_down.insert(names_top_down.begin(), std::string(name.begin(), name.end()));
    }
    ASSERT_EQ(names_top_down.size(), row_of.size());

    const CliRun run = run_cli({"list", arg("proj")});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    std::string expected;
    for (const std::string& name : names_top_down) {
        const Row& row = row_of.at(name);
        expected += name + "\t" + test_support::shell_form(row.path) + "\t" + row.size_text + "\t" + row.md5 + "\n";
    }
    EXPECT_EQ(run.out, expected);

    const CliRun json = run_cli({"list", "--json", arg("proj")});
    EXPECT_EQ(json.exit_code, 0);
    // The same rows in the same order, each an object, with the file's size in bytes beside its text.
    const nlohmann::json listing = nlohmann::json::parse(json.out);
    EXPECT_EQ(listing["schema"], "tarnwick-cli/list/1");
    EXPECT_EQ(listing["folder"], shell("proj"));
    const nlohmann::json& rows = listing["files"];
    ASSERT_EQ(rows.size(), names_top_down.size()) << json.out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = row_of.at(names_top_down[i]);
        EXPECT_EQ(rows[i], nlohmann::json({{"name", names_top_down[i]},
                                           {"path", test_support::shell_form(row.path)},
                                           {"size", row.size_bytes},
                                           {"size_text", row.size_text},
                                           {"md5", row.md5}}));
    }
}

TEST_F(Cli, ArchiveWritesWhatTheWindowsGoWritesForTheSameFolder)
{
    // The window's GO after clean, through the same core function, into a copy of the folder.
    test_support::window_go_on_a_copy(temp.native(), "proj", "张三");

    const CliRun run = run_cli({"archive", "--name", "张三", arg("proj")});
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    // The log pane's three messages, each after a time stamp, the paths as the console names them.
    const std::string folder = shell("proj");
    const std::vector<std::string> messages = {"备份文件成功！" + folder + ".zip", "MD5生成成功！" + folder + ".md5",
                                               "MD5生成成功！" + folder + ".zip.md5"};
    std::istringstream lines(run.out);
    std::string line;
    for (const std::string& message : messages) {
        ASSERT_TRUE(std::getline(lines, line));
        EXPECT_EQ(line.size(), 20 + message.size()) << line;
        EXPECT_EQ(line.substr(20), message);
    }
    EXPECT_FALSE(std::getline(lines, line)) << run.out;
    EXPECT_EQ(run.err, "");  // no progress line where standard error is not a terminal

    EXPECT_EQ(read_bytes(at("proj.md5")), read_bytes(at("window/proj.md5")));
    // The archives differ only where the clock shows through: entry order, names, data and the record
    // are the same, which verify confirms of both against the window's manifest.
    EXPECT_EQ(read_bytes(at("proj.zip.md5")).substr(32), read_bytes(at("window/proj.zip.md5")).substr(32));
    const CliRun check = run_cli({"verify", arg("proj.zip"), arg("window/proj.zip")});
    EXPECT_EQ(check.exit_code, 0) << check.out;
}

// Another process (here this test) holds the folder's lock, as a GO of it running in a window would: the
// program's GO fails at once, naming the folder, and leaves the earlier outputs as they were; once the
// lock is released, the same command writes them anew.
TEST_F(Cli, ArchiveFailsWhileAnotherGoOfTheFolderRuns)
{
    archive();
    const std::set<std::string> names_before = test_support::names_in(temp.native());
    std::map<std::string, std::string> outputs_before;
    for (const char* output : {"proj.zip", "proj.md5", "proj.zip.md5"}) outputs_before[output] = read_bytes(at(output));
    write_file(at("proj/a.txt"), "changed\n");

    std::optional<utils::platform::FolderLock> other_go(std::in_place, temp.shown("proj"));
    const CliRun refused = run_cli({"archive", "--name", "张三", arg("proj")});
    EXPECT_EQ(refused.exit_code, 1) << refused.out;
    // The log pane's report, and its one line on standard error.
    EXPECT_NE(refused.out.find("无法归档文件夹 " + shell("proj") +
                               "：此文件夹正由另一个 GO 归档，或被其他程序锁定（another GO of this folder is running, "
                               "or another program holds its lock）"),
              std::string::npos)
        << refused.out;
    EXPECT_EQ(refused.err, "tarnwick-cli: cannot archive folder " + shell("proj") +
                               ": another GO of this folder is running, or another program holds its lock\n");
    EXPECT_EQ(refused.out.find("成功"), std::string::npos) << refused.out;
    for (const auto& [output, bytes] : outputs_before) EXPECT_TRUE(read_bytes(at(output)) == bytes) << output;
    EXPECT_EQ(test_support::names_in(temp.native()), names_before);

    other_go.reset();
    archive();
    EXPECT_NE(read_bytes(at("proj.md5")), outputs_before["proj.md5"]);
}

// FOLDER.zip.md5 vouches for the archive only when it names it: the right MD5 under another name is no
// match.
TEST_F(Cli, VerifyChecksTheArchiveNameInItsManifest)
{
    archive();
    const std::string line = read_bytes(at("proj.zip.md5"));
    ASSERT_EQ(line.substr(32), " *proj.zip\r\n");
    write_file(at("proj.zip.md5"), line.substr(0, 32) + " *other.zip\r\n");

    const CliRun run = run_cli({"verify", arg("proj.zip")});
    EXPECT_EQ(run.exit_code, 1) << run.out;
    EXPECT_NE(run.out.find("archive MD5  CHANGED: proj.zip.md5 names another file, *other.zip"), std::string::npos)
        << run.out;
}

// A name that would break the record or forge a field of it is refused before anything is read, as
// the window refuses it; so is GO's file work asked for it directly.
TEST_F(Cli, ArchiveRefusesANameWithAControlCharacter)
{
    const CliRun refused = run_cli({"archive", "--name", "ana\n\n归档时间:1999-01-01", arg("proj")});
    EXPECT_EQ(refused.exit_code, 64);
    EXPECT_NE(refused.err.find("--name: NAME holds a line break or another control character"), std::string::npos)
        << refused.err;
    EXPECT_EQ(test_support::names_in(temp.native()), std::set<std::string>{"proj"});

    struct Silent : utils::ArchivingListener {
        utils::WorkControl control_for(utils::ArchivingStep) override { return {}; }
        void record_made(const utils::ArchiveRecord&) override {}
        void log(const std::string&) override {}
    } listener;
    EXPECT_THROW(utils::archive_folder("two\nlines", temp.shown("proj"), listener), std::invalid_argument);
    EXPECT_EQ(test_support::names_in(temp.native()), std::set<std::string>{"proj"});
}

// Files changed, removed or added after GO has read them, while the archive is being finished: the
// archive, its record and both manifests describe the files as they were read, so the archive checks
// out whole, and only the folder differs from them.
TEST_F(Cli, FilesChangedAfterGoReadThemLeaveOutputsThatAgree)
{
    class ChangingAfterRead : public utils::ArchivingListener {
    public:
        explicit ChangingAfterRead(const Cli& folder) : folder_(folder) {}
        utils::WorkControl control_for(utils::ArchivingStep) override { return {}; }
        void record_made(const utils::ArchiveRecord&) override
        {
            write_file(folder_.at("proj/a.txt"), "ALPHA\n");
            fs::remove(folder_.at("proj/sub/b.txt"));
            write_file(folder_.at("proj/sub/new.txt"), "new");
        }
        void log(const std::string&) override {}

    private:
        const Cli& folder_;
    } changing(*this);
    utils::reset_shared_state();
    ASSERT_EQ(utils::archive_folder("张三", temp.shown("proj"), changing), utils::ArchivingOutcome::written);

    const CliRun archive_check = run_cli({"verify", arg("proj.zip")});
    EXPECT_EQ(archive_check.exit_code, 0) << archive_check.out;
    EXPECT_NE(archive_check.out.find("manifest     proj.md5, 3 files\n"), std::string::npos) << archive_check.out;
    EXPECT_NE(archive_check.out.find("archive MD5  OK against proj.zip.md5\n"), std::string::npos) << archive_check.out;
    const CliRun folder_check = run_cli({"verify", arg("proj")});
    EXPECT_EQ(folder_check.exit_code, 1) << folder_check.out;
    EXPECT_EQ(reported_states(folder_check.out),
              (std::map<std::string, std::string>{{"a.txt", "CHANGED"}, {"sub/b.txt", "MISSING"}, {"sub/new.txt", "NEW"}}));
}

TEST_F(Cli, VerifyOfAnUntouchedArchiveShowsTheRecordAndExitsZero)
{
    archive();
    const CliRun run = run_cli({"verify", arg("proj.zip")});
    EXPECT_EQ(run.exit_code, 0) << run.out;
    EXPECT_NE(run.out.find("archived by  张三\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("comment      3 files recorded\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("manifest     proj.md5, 3 files\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("archive MD5  OK against proj.zip.md5\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.substr(run.out.rfind("OK: ")), "OK: all 3 files match\n");
    EXPECT_TRUE(reported_states(run.out).empty());

    const CliRun all = run_cli({"verify", "--all", arg("proj.zip")});
    EXPECT_EQ(reported_states(all.out), (std::map<std::string, std::string>{
                                            {"a.txt", "OK"}, {"sub/b.txt", "OK"}, {"资料/文件.txt", "OK"}}));
}

// Each way a folder can differ from its manifest, checked through the folder and through its .md5 file.
TEST_F(Cli, VerifyOfAFolderFindsEachChange)
{
    struct Case {
        const char* what;
        std::function<void(const Cli&)> change;
        std::map<std::string, std::string> states;
    };
    const std::vector<Case> cases = {
        {"nothing", [](const Cli&) {}, {}},
        {"a changed byte", [](const Cli& t) { write_file(t.at("proj/a.txt"), "alphA\n"); }, {{"a.txt", "CHANGED"}}},
        {"a removed file", [](const Cli& t) { fs::remove(t.at("proj/sub/b.txt")); }, {{"sub/b.txt", "MISSING"}}},
        {"an added file", [](const Cli& t) { write_file(t.at("proj/sub/new.txt"), "new"); }, {{"sub/new.txt", "NEW"}}},
        {"a renamed file",
         [](const Cli& t) { fs::rename(t.at("proj/资料/文件.txt"), t.at("proj/资料/改名.txt")); },
         {{"资料/改名.txt", "MOVED"}}},
    };
    archive();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        fs::remove_all(at("copy"));
        fs::create_directories(at("copy"));
        fs::copy(at("proj"), at("copy/proj"), fs::copy_options::recursive);
        test.change(*this);
        for (const std::string& path : {arg("proj"), arg("proj.md5")}) {
            const CliRun run = run_cli({"verify", path});
            EXPECT_EQ(run.exit_code, test.states.empty() ? 0 : 1) << run.out;
            EXPECT_EQ(reported_states(run.out), test.states) << run.out;
        }
        fs::remove_all(at("proj"));
        fs::copy(at("copy/proj"), at("proj"), fs::copy_options::recursive);
    }
}

// A renamed file is one row at its new path that names the old one, for a person and for a script.
TEST_F(Cli, VerifyShowsARenamedFileAsMovedFromItsRecordedPath)
{
    archive();
    fs::rename(at("proj/资料/文件.txt"), at("proj/sub/文件.txt"));
    const CliRun text = run_cli({"verify", arg("proj")});
    EXPECT_EQ(text.exit_code, 1) << text.out;
    EXPECT_NE(text.out.find("\nMOVED      " + test_support::shell_relative("sub/文件.txt") + "  (was " +
                            test_support::shell_relative("资料/文件.txt") + ")\n"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("DIFFERS: 1 moved (3 files)\n"), std::string::npos) << text.out;

    const CliRun json = run_cli({"verify", "--json", arg("proj")});
    EXPECT_EQ(json.exit_code, 1) << json.out;
    const auto json_string = [](const char* slashed) { return nlohmann::json(test_support::shell_relative(slashed)).dump(); };
    EXPECT_NE(json.out.find("{\"path\":" + json_string("sub/文件.txt") + ",\"state\":\"MOVED\","), std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"moved_from\":" + json_string("资料/文件.txt") + "}"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"moved_from\":null}"), std::string::npos) << json.out;
}

// Damage that libzip finds while reading: a CRC that no longer matches, or an archive it cannot open.
TEST_F(Cli, VerifyReportsDamagedArchivesClearly)
{
    archive();
    const std::string intact = read_bytes(at("proj.zip"));
    const std::string data = "alpha\n";
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
    const std::string crc_bytes = {static_cast<char>(crc), static_cast<char>(crc >> 8), static_cast<char>(crc >> 16),
                                   static_cast<char>(crc >> 24)};

    struct Case {
        const char* what;
        std::function<std::string(std::string)> damage;
        int exit_code;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"a flipped CRC in both headers",
         [&](std::string bytes) {
             for (std::size_t at = 0; (at = bytes.find(crc_bytes, at)) != std::string::npos; at += 4) bytes[at] ^= 1;
             return bytes;
         },
         1, "DAMAGED    a.txt  (CRC error)"},
        {"a changed byte in an entry's data",
         [&](std::string bytes) {
             const std::size_t name = bytes.find("a.txt");
             bytes[name + 5 + 2] ^= 0x55;  // in the deflate data after the local header's name
             return bytes;
         },
         1, "DAMAGED    a.txt  ("},
        // The report's verdict names the archive; standard error, the cause.
        {"cut short", [](std::string bytes) { return bytes.substr(0, bytes.size() / 2); }, 2,
         "tarnwick-cli: cannot read archive " + shell("proj.zip") + ": not a ZIP archive, or one cut short"},
        {"a bad central directory",
         [](std::string bytes) {
             bytes[bytes.find("PK\x01\x02") + 3] = 9;
             return bytes;
         },
         2, "tarnwick-cli: cannot read archive " + shell("proj.zip") + ": "},
        {"not a ZIP archive at all", [](std::string) { return std::string("just text\n"); }, 2,
         "tarnwick-cli: cannot read archive"},
    };
    fs::remove(at("proj.zip.md5"));
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        write_file(at("proj.zip"), test.damage(intact));
        const CliRun run = run_cli({"verify", arg("proj.zip")});
        EXPECT_EQ(run.exit_code, test.exit_code) << run.out;
        if (test.exit_code == 2) {
            EXPECT_EQ(run.out, "UNREADABLE: " + shell("proj.zip") + "\n");
            EXPECT_EQ(run.err.rfind(test.message, 0), 0u) << run.err;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        } else {
            EXPECT_NE(run.out.find(test.message), std::string::npos) << run.out;
        }
    }
}

// Every place a four-byte field holds value in an archive's bytes, set to replacement; how many there were.
int replace_field(std::string& bytes, std::uint32_t value, std::uint32_t replacement)
{
    const auto little_endian = [](std::uint32_t field) {
        return std::string{static_cast<char>(field), static_cast<char>(field >> 8), static_cast<char>(field >> 16),
                           static_cast<char>(field >> 24)};
    };
    int places = 0;
    for (std::size_t at = 0; (at = bytes.find(little_endian(value), at)) != std::string::npos; at += 4, ++places)
        bytes.replace(at, 4, little_endian(replacement));
    return places;
}

// Entries past 32 MiB are not inflated whole but streamed through libzip: a CRC that no longer matches,
// or sizes in the headers that record fewer or more bytes than the entry's data inflates to, make the
// entry damaged.
TEST_F(Cli, VerifyStreamsLargeEntriesAndFindsTheirDamage)
{
    // Zeros on no disk space, which deflate to a few dozen KiB.
    constexpr std::uint32_t big_bytes = (std::uint32_t{33} << 20) + 1;
    {
        std::ofstream big(at("proj/big.bin"), std::ios::binary);
        big.seekp(big_bytes - 1);
        big.put('\0');
    }
    archive();
    fs::remove(at("proj/big.bin"));
    fs::remove(at("proj.zip.md5"));
    EXPECT_EQ(run_cli({"verify", arg("proj.zip")}).exit_code, 0);
    const std::string intact = read_bytes(at("proj.zip"));
    uLong crc = crc32(0, nullptr, 0);
    const std::string zeros(std::size_t{1} << 20, '\0');
    for (std::uint32_t done = 0; done < big_bytes; done += static_cast<std::uint32_t>(zeros.size()))
        crc = crc32(crc, reinterpret_cast<const Bytef*>(zeros.data()),
                    static_cast<uInt>(std::min<std::size_t>(zeros.size(), big_bytes - done)));

    struct Case {
        const char* what;
        std::uint32_t field;
        std::uint32_t damaged;
        std::string row;
    };
    const std::vector<Case> cases = {
        {"a flipped CRC", static_cast<std::uint32_t>(crc), static_cast<std::uint32_t>(crc ^ 1),
         "DAMAGED    big.bin  (CRC error)\n"},
        {"sizes 1000 bytes short", big_bytes, big_bytes - 1000,
         "DAMAGED    big.bin  (inflated size differs from the recorded size)\n"},
        {"sizes 1000 bytes long", big_bytes, big_bytes + 1000, "DAMAGED    big.bin  ("},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        std::string bytes = intact;
        // The central directory's and the data descriptor's: a local header of a streamed entry holds none.
        ASSERT_EQ(replace_field(bytes, test.field, test.damaged), 2);
        write_file(at("proj.zip"), bytes);
        const CliRun run = run_cli({"verify", arg("proj.zip")});
        EXPECT_EQ(run.exit_code, 1) << run.out;
        EXPECT_NE(run.out.find(test.row), std::string::npos) << run.out;
    }
}

TEST_F(Cli, VerifyChecksTheArchivesOwnMd5AgainstItsManifest)
{
    archive();
    std::string line = read_bytes(at("proj.zip.md5"));
    line[0] = line[0] == '0' ? '1' : '0';
    write_file(at("proj.zip.md5"), line);
    const CliRun run = run_cli({"verify", arg("proj.zip")});
    EXPECT_EQ(run.exit_code, 1) << run.out;
    EXPECT_NE(run.out.find("archive MD5  CHANGED: "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("DIFFERS: the archive's MD5 changed"), std::string::npos) << run.out;
}

// FOLDER.md5 emptied or cut short beside an intact archive: each file the comment records and the
// manifest file no longer lists is unrecorded, and named as missing from it. The folder's own check is
// against its manifest file alone, as before.
TEST_F(Cli, VerifyOfAnArchiveFindsFilesItsManifestNoLongerLists)
{
    archive();
    const std::string manifest = read_bytes(at("proj.md5"));
    const std::string last_line = manifest.substr(manifest.rfind('\n', manifest.size() - 2) + 1);
    // "<md5> *\\proj\\<path>\r\n"
    const std::string last_path = last_line.substr(40, last_line.size() - 42);
    struct Case {
        const char* what;
        std::string manifest;
        std::size_t unrecorded;
    };
    const std::vector<Case> cases = {
        {"emptied", "", 3},
        {"its last line gone", manifest.substr(0, manifest.size() - last_line.size()), 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        write_file(at("proj.md5"), test.manifest);
        const CliRun run = run_cli({"verify", arg("proj.zip")});
        EXPECT_EQ(run.exit_code, 1) << run.out;
        const std::map<std::string, std::string> states = reported_states(run.out);
        EXPECT_EQ(states.size(), test.unrecorded) << run.out;
        for (const auto& [path, state] : states) EXPECT_EQ(state, "UNRECORDED") << path;
        EXPECT_NE(run.out.find(", not in proj.md5)\n"), std::string::npos) << run.out;
    }
    // The manifest file is in the system's code page; the report is UTF-8.
    std::string path = utils::platform::from_default_code_page(last_path);
    std::replace(path.begin(), path.end(), '\\', '/');
    EXPECT_EQ(reported_states(run_cli({"verify", arg("proj.zip")}).out),
              (std::map<std::string, std::string>{{path, "UNRECORDED"}}));
}

// A record longer than a ZIP comment holds is cut at the limit: the files it no longer lists are
// checked against the folder's manifest, or against the MD5 kept beside each entry when that is gone.
TEST_F(Cli, VerifyOfACutCommentFallsBackOnTheManifest)
{
    const std::string long_name(90, 'n');
    for (int i = 0; i < 700; ++i) temp.write("proj/many/" + long_name + std::to_string(i) + ".txt", std::to_string(i));
    archive();

    const CliRun with_manifest = run_cli({"verify", arg("proj.zip")});
    EXPECT_EQ(with_manifest.exit_code, 0) << with_manifest.out;
    EXPECT_NE(with_manifest.out.find("comment      cut at the ZIP limit, 65535 bytes: "), std::string::npos)
        << with_manifest.out;
    EXPECT_NE(with_manifest.out.find("ended        (lost: the comment was cut)\n"), std::string::npos);
    EXPECT_NE(with_manifest.out.find("OK: all 703 files match\n"), std::string::npos) << with_manifest.out;

    fs::remove(at("proj.md5"));
    const CliRun without = run_cli({"verify", arg("proj.zip")});
    EXPECT_EQ(without.exit_code, 0) << without.out;
    EXPECT_NE(without.out.find("OK: all 703 files match\n"), std::string::npos) << without.out;
}

// A cut that would split a two-byte GBK character keeps whole characters: the comment is one byte
// short of the limit, and is still read as a cut record.
TEST_F(Cli, VerifyReadsACommentCutShortOfTheLimitAtAWholeCharacter)
{
    for (int i = 0; i < 700; ++i) temp.write("proj/" + std::to_string(i) + "很长的中文文件名字很长的中文文件名字很长的中文文件名字.txt", "x");
    utils::reset_shared_state();
    const std::vector<std::string> lines = utils::create_md5_info(temp.shown("proj"));
    // Lines go in walk order, which the file system chooses: the name is lengthened until the cut falls
    // inside a character.
    std::size_t comment_bytes = 0;
    std::string name = "张三";
    for (int tries = 0; tries < 200 && comment_bytes != 65534; ++tries, name += "x") {
        utils::info = {};
        utils::info.set("归档人", name);
        utils::info.set("归档时间", "2024-03-05");
        utils::info.set("归档文件", lines);
        utils::compressFolder(temp.shown("proj"));
        const std::string archive = read_bytes(at("proj.zip"));
        const std::size_t end_record = archive.rfind("PK\x05\x06");
        comment_bytes = static_cast<unsigned char>(archive[end_record + 20]) |
                        static_cast<unsigned char>(archive[end_record + 21]) << 8;
    }
    ASSERT_EQ(comment_bytes, 65534u);
    utils::create_md5_file(temp.shown("proj"));

    const CliRun run = run_cli({"verify", arg("proj.zip")});
    EXPECT_EQ(run.exit_code, 0) << run.out;
    EXPECT_NE(run.out.find("comment      cut at the ZIP limit, 65534 bytes: "), std::string::npos) << run.out;
}

// GO pressed twice without clean lists every file twice; a file changed in between has two lines that
// disagree: it is checked against the last, and the disagreement is noted.
TEST_F(Cli, VerifyChecksRepeatedLinesAgainstTheLastAndNotesDisagreement)
{
    struct Silent : utils::ArchivingListener {
        utils::WorkControl control_for(utils::ArchivingStep) override { return {}; }
        void record_made(const utils::ArchiveRecord&) override {}
        void log(const std::string&) override {}
    } silent;
    utils::reset_shared_state();
    ASSERT_EQ(utils::archive_folder("张三", temp.shown("proj"), silent), utils::ArchivingOutcome::written);
    write_file(at("proj/a.txt"), "changed\n");
    ASSERT_EQ(utils::archive_folder("张三", temp.shown("proj"), silent), utils::ArchivingOutcome::written);

    for (const std::string& path : {arg("proj.zip"), arg("proj")}) {
        const CliRun run = run_cli({"verify", path});
        EXPECT_EQ(run.exit_code, 0) << run.out;
        EXPECT_NE(run.out.find("note: a.txt: listed 2 times in "), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("note: sub/b.txt"), std::string::npos) << run.out;
    }
}

// The window's facts and the console's header are one list worded twice; where the console leaves a
// fact out, the window still shows it: the recovery data of an archive that has none ("无"), and the
// repeated paths, which the console names in its notes after the files instead.
TEST_F(Cli, VerifyHeaderLeavesOutFactsTheWindowShows)
{
    archive();
    const std::string manifest = read_bytes(at("proj.md5"));
    const std::string first_line = manifest.substr(0, manifest.find('\n') + 1);
    write_file(at("proj.md5"), std::string(32, '0') + first_line.substr(32) + manifest);

    const CliRun run = run_cli({"verify", arg("proj.zip")});
    EXPECT_EQ(run.exit_code, 0) << run.out;
    std::vector<std::string> header;
    std::istringstream lines(run.out);
    std::string line;
    while (std::getline(lines, line) && (header.empty() || header.back() != "files")) {
        std::string label = line.substr(0, 13);
        label.erase(label.find_last_not_of(' ') + 1);
        header.push_back(label);
    }
    EXPECT_EQ(header, (std::vector<std::string>{"archive", "archived by", "date", "started", "ended", "comment",
                                                "manifest", "archive MD5", "files"}))
        << run.out;
    EXPECT_NE(run.out.find("\nnote: "), std::string::npos) << run.out;

    std::vector<std::string> labels;
    std::map<std::string, std::string> values;
    for (const utils::CheckFact& fact : utils::check_facts(utils::check_archive(temp.shown("proj.zip")))) {
        labels.push_back(fact.label);
        values[fact.label] = fact.value;
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"归档文件", "归档人", "归档时间", "创建时间", "修改时间", "注释记录", "清单",
                                                "归档文件 MD5", "修复数据", "重复行", "归档中的文件"}));
    EXPECT_EQ(values["修复数据"], "无");
    EXPECT_EQ(values["重复行"], "1 个文件被重复列出且 MD5 不同，以最后一行为准（见“原因”列）");
}

TEST_F(Cli, VerifyOfSeveralPathsExitsWithTheWorstAndJsonHasALinePerPath)
{
    archive();
    write_file(at("proj/a.txt"), "changed\n");
    const CliRun run = run_cli({"verify", "--json", arg("proj.zip"), arg("proj"), arg("nothing.zip")});
    EXPECT_EQ(run.exit_code, 2) << run.out;
    std::istringstream lines(run.out);
    std::vector<nlohmann::json> json(3);
    for (nlohmann::json& line : json) {
        std::string text;
        ASSERT_TRUE(std::getline(lines, text)) << run.out;
        line = nlohmann::json::parse(text);
    }
    EXPECT_EQ(json[0]["archived_by"], "张三") << json[0];
    EXPECT_EQ(json[0]["verdict"], "OK") << json[0];
    EXPECT_EQ(json[1]["files"][0]["path"], "a.txt") << json[1];
    EXPECT_EQ(json[1]["files"][0]["state"], "CHANGED") << json[1];
    EXPECT_EQ(json[1]["verdict"], "DIFFERS") << json[1];
    EXPECT_EQ(json[2]["path"], shell("nothing.zip")) << json[2];
    EXPECT_EQ(json[2]["verdict"], "UNREADABLE") << json[2];

    EXPECT_EQ(run_cli({"verify", arg("proj.zip"), arg("proj")}).exit_code, 1);
}

TEST_F(Cli, ExitStatusOfCommandLinesItCannotTake)
{
    const std::vector<std::vector<std::string>> command_lines = {
        {},
        {"unpack", arg("proj")},
        {"list"},
        {"list", arg("proj"), "--bogus"},
        {"verify"},
        {"archive", arg("proj")},
        {"archive", "--name", "", arg("proj")},
        {"archive", "--name"},
        {"verify", arg("proj"), "--report"},
        {"verify", "--report", arg("report.txt"), arg("proj")},
        {"verify", "--report", arg("report.csv"), arg("proj"), arg("proj.zip")},
    };
    for (const std::vector<std::string>& words : command_lines) {
        const CliRun run = run_cli(words);
        EXPECT_EQ(run.exit_code, 64) << (words.empty() ? "" : words[0]) << " " << run.err;
        EXPECT_NE(run.err.find(" --help\" for its usage.\n"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    EXPECT_FALSE(fs::exists(at("proj.zip")));
    EXPECT_EQ(test_support::names_in(temp.native()), std::set<std::string>{"proj"});

    // A folder that is not there is not archived (the folder chooser gives only folders that are).
    const CliRun missing = run_cli({"archive", "--name", "张三", arg("nowhere")});
    EXPECT_EQ(missing.exit_code, 1) << missing.out;
    EXPECT_EQ(missing.err, "tarnwick-cli: cannot archive " + shell("nowhere") + ": not a folder\n");
    EXPECT_EQ(missing.out, "");
    EXPECT_FALSE(fs::exists(at("nowhere.zip")));
    const CliRun list_missing = run_cli({"list", arg("nowhere")});
    EXPECT_EQ(list_missing.exit_code, 2);
    EXPECT_NE(list_missing.err.find("cannot list folder " + shell("nowhere")), std::string::npos) << list_missing.err;
}

TEST_F(Cli, VersionIsTheCoresOne)
{
    const CliRun run = run_cli({"--version"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, std::string("tarnwick-cli ") + utils::program_version() + "\n");
}

// A report that cannot be written leaves the check as printed, says why in one line and exits 2; a
// check that cannot run writes no report.
TEST_F(Cli, VerifyReportThatCannotBeSaved)
{
    archive();
    temp.make_folder("taken.html");
    for (const std::string report : {"nowhere/report.csv", "taken.html"}) {
        SCOPED_TRACE(report);
        const std::set<std::string> beside_before = test_support::names_in(temp.native());
        const CliRun run = run_cli({"verify", "--report", arg(report), arg("proj")});
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_NE(run.out.find("OK: all 3 files match"), std::string::npos) << run.out;
        const std::string line_start = "tarnwick-cli: cannot save report " + shell(report) + ": ";
        EXPECT_EQ(run.err.rfind(line_start, 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(test_support::names_in(temp.native()), beside_before);
    }
    const CliRun unreadable = run_cli({"verify", "--report", arg("report.csv"), arg("nothing.zip")});
    EXPECT_EQ(unreadable.exit_code, 2) << unreadable.out;
    EXPECT_FALSE(fs::exists(at("report.csv")));
}

}  // namespace
