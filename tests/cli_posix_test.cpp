// The console program on what needs a POSIX system to test: archives read back by Python's zipfile,
// unzip and 7z; archives changed by zipfile; the JSON, CSV and HTML outputs read back by Python's own
// readers, with names that are not UTF-8; Ctrl-C sent as SIGINT.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "archive_damage.h"
#include "cli_runner.h"
#include "temp_folder.h"
#include "utils/archiving/archive_folder.h"
#include "utils/platform/md5.h"
#include "utils/record/shared_state.h"
#include "zip_readers.h"

extern char** environ;

namespace fs = std::filesystem;
using test_support::CliRun;
using test_support::quoted;
using test_support::read_bytes;
using test_support::run_cli;
using test_support::run_command;
using test_support::TempFolder;

namespace {

std::map<std::string, std::string> reported_states(const std::string& out)
{
    static const std::regex line(R"(^([A-Z]+) +(\S.*?)(  \(.*\))?$)");
    std::map<std::string, std::string> found;
    std::istringstream lines(out);
    std::string text;
    std::smatch match;
    while (std::getline(lines, text))
        if (text.size() > 11 && text[10] == ' ' && std::regex_match(text, match, line)) found[match[2]] = match[1];
    return found;
}

// zip_edit.py: a copy of the archive with entries changed, left out, added or renamed by zipfile.
void edit_archive(const fs::path& archive, const std::vector<std::string>& edits)
{
    std::string command = quoted(TARNWICK_PYTHON) + " " + quoted(ZIP_EDIT_SCRIPT) + " " + quoted(archive) + " " +
                          quoted(fs::path(archive.string() + ".edited"));
    for (const std::string& edit : edits) command += " '" + edit + "'";
    const test_support::CommandResult run = run_command(command);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    fs::rename(archive.string() + ".edited", archive);
}

// zip_bytes_edit.py: the archive edited in place, every byte the edits do not name kept.
void edit_archive_bytes(const fs::path& archive, const std::vector<std::string>& edits)
{
    std::string command = quoted(TARNWICK_PYTHON) + " " + quoted(ZIP_BYTES_EDIT_SCRIPT) + " " + quoted(archive);
    for (const std::string& edit : edits) command += " '" + edit + "'";
    const test_support::CommandResult run = run_command(command);
    ASSERT_EQ(run.exit_code, 0) << run.output;
}

class CliPosix : public test_support::CliFolder {};

// What Python's readers find in an output of the program (output_check.py names the readers); a
// failed test when they refuse it.
nlohmann::json read_back(const std::string& reader, const fs::path& output)
{
    const test_support::CommandResult run = run_command(quoted(TARNWICK_PYTHON) + " " + quoted(OUTPUT_CHECK_SCRIPT) +
                                                        " " + reader + " " + quoted(output));
    if (run.exit_code != 0) {
        ADD_FAILURE() << "Python's " << reader << " reader refuses " << output << ":\n" << run.output;
        return nullptr;
    }
    return nlohmann::json::parse(run.output);
}

nlohmann::json read_back_text(const std::string& reader, const std::string& text, const fs::path& file)
{
    std::ofstream(file, std::ios::binary) << text;
    return read_back(reader, file);
}

// A name whose bytes FF FE are no UTF-8, as a file made on a system in another encoding has.
constexpr char not_utf8_name[] = "a\xFF\xFE";
constexpr char not_utf8_shown[] = "a\uFFFD\uFFFD";  // "a" and U+FFFD for each byte, as UTF-8
constexpr char not_utf8_hex[] = "61fffe";
constexpr char not_utf8_escaped[] = "a\\xFF\\xFE";  // as the console and the reports show it

// The element of a JSON array whose key is value; null when none is.
nlohmann::json element_with(const nlohmann::json& array, const std::string& key, const std::string& value)
{
    for (const nlohmann::json& element : array)
        if (element.value(key, "") == value) return element;
    return nullptr;
}

// The time stamps in a comment, which are all that may differ between two archives of one folder.
std::string without_times(const std::string& comment)
{
    return std::regex_replace(comment, std::regex(R"(\d{4}-\d\d-\d\d( \d\d:\d\d:\d\d)?)"), "T");
}

// GO reads each file once: one open of every file, whatever its size (tiny files read in batches,
// files past the batch limit read whole, a file past the whole-file limit read in chunks). Counted
// with inotify, which also sees the opens made through io_uring.
TEST_F(CliPosix, ArchiveOpensEachFileOnce)
{
    std::vector<fs::path> folders = {at("proj"), at("proj/sub"), at("proj/资料")};
    for (int i = 0; i < 300; ++i) temp.write("proj/many/" + std::to_string(i) + ".txt", std::string(i, 'm'));
    folders.push_back(at("proj/many"));
    temp.write("proj/sub/batch_limit_passed.bin", std::string(300u << 10, 'b'));
    temp.write("proj/sub/chunked.log", std::string(30u << 20, 'c'));
    const int opens = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(opens, 0);
    std::map<int, fs::path> watched;
    for (const fs::path& folder : folders) watched[::inotify_add_watch(opens, folder.c_str(), IN_OPEN)] = folder;

    const CliRun run = run_cli({"archive", "--name", "张三", arg("proj")});
    ASSERT_EQ(run.exit_code, 0) << run.out;

    std::map<fs::path, int> opened;
    alignas(inotify_event) char events[1 << 16];
    for (ssize_t got; (got = ::read(opens, events, sizeof events)) > 0;) {
        for (char* at = events; at < events + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            if (event->len > 0 && !(event->mask & IN_ISDIR)) ++opened[watched[event->wd] / event->name];
            at += sizeof(inotify_event) + event->len;
        }
    }
    ::close(opens);
    std::map<fs::path, int> each_once;
    for (const auto& entry : fs::recursive_directory_iterator(at("proj")))
        if (entry.is_regular_file()) each_once[entry.path()] = 1;
    EXPECT_EQ(each_once.size(), 305u);
    EXPECT_EQ(opened, each_once);
}

TEST_F(CliPosix, ArchiveReadsBackWithIndependentReadersAsTheWindowsDoes)
{
    test_support::window_go_on_a_copy(temp.native(), "proj", "张三");
    const CliRun run = run_cli({"archive", "--quiet", "--name", "张三", at("proj").string()});
    ASSERT_EQ(run.exit_code, 0) << run.out;

    const test_support::ZipFacts cli = test_support::read_with_zipfile(at("proj.zip"));
    const test_support::ZipFacts window = test_support::read_with_zipfile(at("window/proj.zip"));
    EXPECT_EQ(cli.bad_entry, "");
    EXPECT_EQ(without_times(cli.comment_gbk), without_times(window.comment_gbk));
    EXPECT_NE(cli.comment_gbk.find("归档人:张三\n\n"), std::string::npos);
    ASSERT_EQ(cli.entries.size(), window.entries.size());
    for (std::size_t i = 0; i < cli.entries.size(); ++i) {
        SCOPED_TRACE(window.entries[i].name);
        EXPECT_EQ(cli.entries[i].name, window.entries[i].name);
        EXPECT_EQ(cli.entries[i].flag_bits, window.entries[i].flag_bits);
        EXPECT_EQ(cli.entries[i].crc, window.entries[i].crc);
        EXPECT_EQ(cli.entries[i].data, window.entries[i].data);
        EXPECT_EQ(cli.entries[i].compress_type, 8u);
    }
    EXPECT_EQ(test_support::test_with_unzip(at("proj.zip")).exit_code, 0);
    EXPECT_EQ(test_support::test_with_7z(at("proj.zip")).exit_code, 0);
}

// Entries changed after archiving, with the archive's own manifest gone (zipfile's copy has another
// MD5 anyway): each change is found against the record and the folder's manifest.
TEST_F(CliPosix, VerifyFindsEachChangeToTheEntries)
{
    struct Case {
        const char* what;
        std::vector<std::string> edits;
        int exit_code;
        std::map<std::string, std::string> states;
    };
    const std::vector<Case> cases = {
        {"rewritten unchanged", {}, 0, {}},
        {"a changed byte", {"change:a.txt=alphA\n"}, 1, {{"a.txt", "CHANGED"}}},
        {"a removed entry", {"drop:sub/b.txt"}, 1, {{"sub/b.txt", "MISSING"}}},
        {"an added entry", {"add:sub/new.txt=new"}, 1, {{"sub/new.txt", "EXTRA"}}},
        {"a renamed entry: nothing moves inside an archive", {"rename:资料/文件.txt=资料/改名.txt"}, 1,
         {{"资料/文件.txt", "MISSING"}, {"资料/改名.txt", "EXTRA"}}},
        // Names an extractor would follow out of its folder, with a record forged to list them (the
        // folder's manifest still lists the file as it was).
        {"a name that climbs", {"rename:a.txt=../../evil.sh", "recomment:\\a.txt=\\..\\..\\evil.sh"}, 1,
         {{"../../evil.sh", "DAMAGED"}, {"a.txt", "MISSING"}}},
        {"a name that climbs from a subfolder",
         {"rename:sub/b.txt=sub/../../../up.txt", "recomment:\\sub\\b.txt=\\sub\\..\\..\\..\\up.txt"}, 1,
         {{"sub/../../../up.txt", "DAMAGED"}, {"sub/b.txt", "MISSING"}}},
        {"a name with a drive", {"rename:a.txt=C:/Windows/x.dll", "recomment:\\a.txt=\\C:\\Windows\\x.dll"}, 1,
         {{"C:/Windows/x.dll", "DAMAGED"}, {"a.txt", "MISSING"}}},
        {"an absolute name", {"rename:a.txt=/etc/x"}, 1, {{"/etc/x", "DAMAGED"}, {"a.txt", "MISSING"}}},
        {"a name with a backslash", {"rename:a.txt=sub\\a.txt"}, 1, {{"sub\\a.txt", "DAMAGED"}, {"a.txt", "MISSING"}}},
    };
    ASSERT_EQ(run_cli({"archive", "--name", "张三", at("proj").string()}).exit_code, 0);
    fs::remove(at("proj.zip.md5"));
    fs::copy_file(at("proj.zip"), at("intact.zip"));
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        fs::copy_file(at("intact.zip"), at("proj.zip"), fs::copy_options::overwrite_existing);
        edit_archive(at("proj.zip"), test.edits);
        const CliRun run = run_cli({"verify", at("proj.zip").string()});
        EXPECT_EQ(run.exit_code, test.exit_code) << run.out;
        EXPECT_EQ(reported_states(run.out), test.states) << run.out;
    }
}

// An entry whose local header disagrees with its central directory entry is damaged, naming the field,
// however its data reads: 7-Zip reports a headers error there, and an extractor that follows the local
// header may read something else. Each case patches the archive's first entry in place. (A local name,
// method, CRC-32 or size that disagrees already makes libzip refuse the whole archive.)
TEST_F(CliPosix, VerifyFindsHeadersThatDisagree)
{
    const struct {
        const char* what;
        const char* patch;  // Python, with the archive's bytes in b, its first entry's local header at 0
        const char* cause;
    } cases[] = {
        {"local flags say encrypted", "b[6] |= 1", "its local header disagrees with the central directory: flags"},
        {"local flags 0xFFFF", "b[6:8] = b'\\xff\\xff'", "its local header disagrees with the central directory: flags"},
        {"central entry on disk 1",
         "e = b.rfind(b'PK\\x05\\x06'); c = int.from_bytes(b[e+16:e+20], 'little'); b[c+34] = 1",
         "its central directory entry names another disk (1)"},
    };
    ASSERT_EQ(run_cli({"archive", "--name", "张三", at("proj").string()}).exit_code, 0);
    fs::remove(at("proj.zip.md5"));
    fs::copy_file(at("proj.zip"), at("intact.zip"));
    const std::string first = test_support::read_with_zipfile(at("intact.zip")).entries.at(0).name;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::copy_file(at("intact.zip"), at("proj.zip"), fs::copy_options::overwrite_existing);
        const std::string script = std::string("import sys; p = sys.argv[1]; b = bytearray(open(p, 'rb').read()); ") +
                                   c.patch + "; open(p, 'wb').write(b)";
        ASSERT_EQ(run_command(quoted(TARNWICK_PYTHON) + " -c " + quoted(fs::path(script)) + " " + quoted(at("proj.zip")))
                      .exit_code,
                  0);
        const CliRun run = run_cli({"verify", at("proj.zip").string()});
        EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
        EXPECT_NE(run.out.find("DAMAGED    " + first + "  (" + c.cause + ")"), std::string::npos) << run.out;
    }
}

TEST_F(CliPosix, VerifyRefusesAnArchiveWhoseCommentIsNoRecord)
{
    ASSERT_EQ(run_cli({"archive", "--name", "张三", at("proj").string()}).exit_code, 0);
    for (const std::string& comment : {std::string(), std::string("归档人:张三\n\n归档时间:2024")}) {
        SCOPED_TRACE(comment);
        edit_archive(at("proj.zip"), {"comment:" + comment});
        const CliRun run = run_cli({"verify", at("proj.zip").string()});
        EXPECT_EQ(run.exit_code, 2) << run.out;
        EXPECT_EQ(run.out, "UNREADABLE: " + shell("proj.zip") + "\n");
        EXPECT_NE(run.err.find(shell("proj.zip") + ": the archive comment is not an archive record"), std::string::npos)
            << run.err;
    }
}

// An entry beyond the cut of the comment, changed: only the folder's manifest can tell.
TEST_F(CliPosix, VerifyChecksFilesBeyondACutCommentAgainstTheManifest)
{
    const std::string long_name(90, 'n');
    for (int i = 0; i < 700; ++i) temp.write("proj/many/" + long_name + std::to_string(i) + ".txt", std::to_string(i));
    ASSERT_EQ(run_cli({"archive", "--name", "张三", at("proj").string()}).exit_code, 0);
    const std::string last_entry = test_support::read_with_zipfile(at("proj.zip")).entries.back().name;
    edit_archive(at("proj.zip"), {"change:" + last_entry + "=changed"});

    const CliRun run = run_cli({"verify", at("proj.zip").string()});
    EXPECT_EQ(run.exit_code, 1) << run.out;
    EXPECT_EQ(reported_states(run.out), (std::map<std::string, std::string>{{last_entry, "CHANGED"}})) << run.out;
    EXPECT_NE(run.out.find("comment      cut at the ZIP limit, 65535 bytes"), std::string::npos);
}

// A folder whose record is longer than the archive comment holds: 2,000 small files with Chinese paths
// besides the three of every console test, archived by the console program.
class CliRecordPastTheComment : public CliPosix {
protected:
    static constexpr std::size_t files = 2003;

    void SetUp() override
    {
        CliPosix::SetUp();
        for (int i = 0; i < 2000; ++i)
            temp.write("proj/资料" + std::to_string(i % 20) + "/文件" + std::to_string(i) + ".txt",
                       "内容 " + std::to_string(i) + "\n");
        go = run_cli({"archive", "--name", "张三", arg("proj")});
        ASSERT_EQ(go.exit_code, 0) << go.out;
        archive = test_support::read_with_zipfile(at("proj.zip"));
        ASSERT_EQ(archive.entries.size(), files);
    }

    // The record's lines that the comment holds whole, as zipfile reads it: each line a line break ends.
    std::size_t lines_in_comment() const
    {
        static const std::regex manifest_line(R"(^[0-9a-f]{32} \*\\proj\\.+\.txt$)");
        std::size_t lines = 0;
        std::istringstream comment(archive.comment_gbk);
        for (std::string line; std::getline(comment, line) && !comment.eof();)
            lines += std::regex_match(line, manifest_line) ? 1 : 0;
        return lines;
    }

    CliRun go;
    test_support::ZipFacts archive;
};

// GO says that the comment is full, in a fourth time-stamped line after the three, and keeps every
// entry's MD5 beside it, in a field that every reader here passes over; the central directory grows by
// the field's 23 bytes per entry, and no more.
TEST_F(CliRecordPastTheComment, GoNotesTheFullCommentAndEveryReaderTakesTheArchive)
{
    const std::size_t kept = lines_in_comment();
    ASSERT_GT(kept, 0u);
    ASSERT_LT(kept, files);
    std::vector<std::string> lines;
    std::istringstream out(go.out);
    for (std::string line; std::getline(out, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 4u) << go.out;
    for (const std::string& line : lines)
        EXPECT_TRUE(std::regex_search(line, std::regex(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d )"))) << line;
    EXPECT_EQ(lines[3].substr(20), "注释已满：归档注释只记录了 2003 个文件中的 " + std::to_string(kept) +
                                      " 个，完整记录见 proj.md5");

    EXPECT_EQ(archive.bad_entry, "");
    for (const test_support::ZipEntryFacts& entry : archive.entries) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(entry.kept_md5, utils::md5_text(utils::platform::md5_of(entry.data)));
    }
    test_support::expect_readers_pass(at("proj.zip"));
    if (const std::optional<test_support::CommandResult> java = test_support::test_with_java(at("proj.zip"))) {
        EXPECT_EQ(java->exit_code, 0) << java->output;
        EXPECT_NE(java->output.find("ZipFile 2003 ZipInputStream 2003"), std::string::npos) << java->output;
    } else {
        std::cout << "no Java compiler was found: Java's readers are not tried\n";
    }

    const std::uintmax_t size = fs::file_size(at("proj.zip"));
    edit_archive_bytes(at("proj.zip"), {"unkeep"});
    EXPECT_EQ(size - fs::file_size(at("proj.zip")), 23 * files);
}

// Without the folder's manifest, every entry beyond the cut is checked against the MD5 kept beside it:
// the archive checks whole on its own, and an entry damaged there is DAMAGED, even where its CRC-32 and
// sizes were made to agree.
TEST_F(CliRecordPastTheComment, VerifyChecksEachEntryByItsOwnMd5WithoutTheManifest)
{
    fs::remove(at("proj.md5"));
    const CliRun whole = run_cli({"verify", arg("proj.zip")});
    EXPECT_EQ(whole.exit_code, 0) << whole.out;
    EXPECT_NE(whole.out.find("comment      cut at the ZIP limit, 65535 bytes: "), std::string::npos) << whole.out;
    EXPECT_NE(whole.out.find("OK: all 2003 files match\n"), std::string::npos) << whole.out;

    // The last entry is beyond the cut; another of its sizes with other bytes gives it data that inflates
    // to a CRC-32 and sizes its headers agree with.
    const test_support::ZipEntryFacts& last = archive.entries.back();
    std::string last_line_path = "*\\proj\\" + last.name;
    std::replace(last_line_path.begin(), last_line_path.end(), '/', '\\');
    ASSERT_EQ(archive.comment_gbk.find(last_line_path), std::string::npos);
    const auto same_sizes = std::find_if(archive.entries.begin(), archive.entries.end(), [&](const auto& entry) {
        return entry.compress_size == last.compress_size && entry.file_size == last.file_size && entry.crc != last.crc;
    });
    ASSERT_NE(same_sizes, archive.entries.end());
    fs::copy_file(at("proj.zip"), at("whole.zip"));
    const struct {
        const char* what;
        std::string edit;
    } damages[] = {
        {"its data and CRC-32 another entry's", "copy:" + same_sizes->name + "=" + last.name},
        {"the MD5 kept beside it altered", "alter-kept:" + last.name},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.what);
        fs::copy_file(at("whole.zip"), at("proj.zip"), fs::copy_options::overwrite_existing);
        edit_archive_bytes(at("proj.zip"), {damage.edit});
        EXPECT_EQ(test_support::test_with_unzip(at("proj.zip")).exit_code, 0) << "unzip sees no damage";
        const CliRun run = run_cli({"verify", arg("proj.zip")});
        EXPECT_EQ(run.exit_code, 1) << run.out;
        EXPECT_EQ(reported_states(run.out), (std::map<std::string, std::string>{{last.name, "DAMAGED"}})) << run.out;
        EXPECT_NE(run.out.find("DAMAGED    " + last.name +
                               "  (its data differs from the MD5 kept in its central directory entry)"),
                  std::string::npos)
            << run.out;
    }
}

// An archive written before its entries kept their MD5s (the same bytes without those fields) checks
// as it always did: whole against the folder's manifest, and without it every entry beyond the cut
// UNRECORDED.
TEST_F(CliRecordPastTheComment, AnArchiveWithoutKeptMd5sChecksAsBefore)
{
    edit_archive_bytes(at("proj.zip"), {"unkeep"});
    fs::remove(at("proj.zip.md5"));
    const CliRun with_manifest = run_cli({"verify", arg("proj.zip")});
    EXPECT_EQ(with_manifest.exit_code, 0) << with_manifest.out;
    EXPECT_NE(with_manifest.out.find("OK: all 2003 files match\n"), std::string::npos) << with_manifest.out;

    fs::remove(at("proj.md5"));
    const CliRun without = run_cli({"verify", arg("proj.zip")});
    EXPECT_EQ(without.exit_code, 1) << without.out;
    const std::map<std::string, std::string> states = reported_states(without.out);
    EXPECT_EQ(states.size(), files - lines_in_comment()) << without.out;
    for (const auto& [path, state] : states) EXPECT_EQ(state, "UNRECORDED") << path;
}

// GO of a folder on a drive root (D:\proj) writes its lines as "*proj\..." where a folder below another
// writes "*\proj\...": a folder whose parent is a root cannot be made here, so its record and manifest
// are made by rewriting those of an ordinary folder, and both read back whole.
TEST_F(CliPosix, VerifyReadsTheLinesOfAFolderOnADriveRoot)
{
    ASSERT_EQ(run_cli({"archive", "--name", "张三", at("proj").string()}).exit_code, 0);
    edit_archive(at("proj.zip"), {"recomment:*\\proj\\=*proj\\"});
    fs::remove(at("proj.zip.md5"));
    std::string manifest = read_bytes(at("proj.md5"));
    for (std::size_t star = 0; (star = manifest.find("*\\proj\\", star)) != std::string::npos;) manifest.erase(star + 1, 1);
    std::ofstream(at("proj.md5"), std::ios::binary) << manifest;
    ASSERT_EQ(manifest.find("*\\proj"), std::string::npos);
    ASSERT_NE(test_support::read_with_zipfile(at("proj.zip")).comment_gbk.find(" *proj\\sub\\b.txt"), std::string::npos);

    for (const fs::path& path : {at("proj.zip"), at("proj")}) {
        const CliRun run = run_cli({"verify", path.string()});
        EXPECT_EQ(run.exit_code, 0) << run.out;
        EXPECT_NE(run.out.find("OK: all 3 files match\n"), std::string::npos) << run.out;
    }
}

// Names with control characters, which Linux allows, come back from the archive as GO wrote them: the
// untouched archive and the folder check out whole.
TEST_F(CliPosix, VerifyReadsNamesWithControlCharactersAsWritten)
{
    for (const char* name : {"proj/ctl\x01.txt", "proj/tab\tname.txt", "proj/sub/esc\x1b[31m.txt"}) temp.write(name, name);
    ASSERT_EQ(run_cli({"archive", "--name", "张三", at("proj").string()}).exit_code, 0);
    for (const fs::path& path : {at("proj.zip"), at("proj")}) {
        const CliRun run = run_cli({"verify", path.string()});
        EXPECT_EQ(run.exit_code, 0) << run.out;
        EXPECT_NE(run.out.find("OK: all 6 files match\n"), std::string::npos) << run.out;
    }
}

// Names with a tab or an escape byte are printed with those bytes escaped: list's rows keep their four
// tab-separated fields, and nothing reaches the terminal as a control sequence.
TEST_F(CliPosix, ListAndVerifyPrintControlCharactersEscaped)
{
    temp.write("proj/tab\tname.txt", "t");
    temp.write("proj/esc\x1b[31m.txt", "e");
    const CliRun list = run_cli({"list", at("proj").string()});
    EXPECT_EQ(list.exit_code, 0) << list.err;
    EXPECT_NE(list.out.find("tab\\x09name.txt\t"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("esc\\x1B[31m.txt\t"), std::string::npos) << list.out;
    std::istringstream rows(list.out);
    for (std::string row; std::getline(rows, row);) EXPECT_EQ(std::count(row.begin(), row.end(), '\t'), 3) << row;

    ASSERT_EQ(run_cli({"archive", "--name", "张三", at("proj").string()}).exit_code, 0);
    const CliRun verify = run_cli({"verify", "--all", at("proj.zip").string()});
    EXPECT_EQ(verify.exit_code, 0) << verify.out;
    EXPECT_NE(verify.out.find("OK         esc\\x1B[31m.txt\n"), std::string::npos) << verify.out;
    EXPECT_NE(verify.out.find("OK         tab\\x09name.txt\n"), std::string::npos) << verify.out;
    EXPECT_EQ(verify.out.find('\x1b'), std::string::npos);
}

// Each input verify cannot check is reported in one short line that names the file and the cause.
// archive's log lines escape a name's bytes that are not UTF-8, line by line, as list and verify do:
// here a FIFO's name in GO's failure report.
TEST_F(CliPosix, ArchiveLogLinesEscapeBytesThatAreNotUtf8)
{
    fs::create_directories(at("odd"));
    ASSERT_EQ(::mkfifo((at("odd").string() + "/fifo\xff").c_str(), 0600), 0);
    const CliRun run = run_cli({"archive", "--name", "张三", at("odd").string()});
    EXPECT_EQ(run.exit_code, 1) << run.out;
    EXPECT_NE(run.out.find("fifo\\xFF：不是普通文件（not a regular file）\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find('\xff'), std::string::npos);
    EXPECT_GT(std::count(run.out.begin(), run.out.end(), '\n'), 1) << "the report keeps its lines";
    // The log keeps the report with its call chain, as the window's log pane does; standard error, its
    // one line.
    EXPECT_NE(run.out.find("\n  FileError in "), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "tarnwick-cli: cannot read file " + shell("odd") + "/fifo\\xFF: not a regular file\n");
}

TEST_F(CliPosix, VerifyReportsEachFailureInOneShortLine)
{
    ASSERT_EQ(run_cli({"archive", "--name", "张三", at("proj").string()}).exit_code, 0);
    std::map<std::string, std::string> outputs;
    for (const char* output : {"proj.zip", "proj.md5", "proj.zip.md5"}) outputs[output] = read_bytes(at(output));
    const auto write = [&](const char* name, const std::string& bytes) { std::ofstream(at(name), std::ios::binary) << bytes; };
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* verified;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(at("pipe.zip").c_str(), 0600), 0); }, "pipe.zip",
         "cannot read archive " + shell("pipe.zip") + ": not a regular file\n"},
        {"a damaged central directory size",
         [&] {
             std::string bytes = outputs["proj.zip"];
             bytes[bytes.rfind("PK\x05\x06") + 12] ^= 0x10;
             write("proj.zip", bytes);
         },
         "proj.zip", "cannot read archive " + shell("proj.zip") + ": a damaged ZIP archive: "},
        {"a 10 MB manifest line", [&] { write("proj.md5", std::string(10u << 20, 'x') + "\r\n"); }, "proj",
         shell("proj") + ": " + shell("proj.md5") +
             " is not a manifest file: line 1 is longer than a manifest line can be"},
        {"a long line that is no manifest line", [&] { write("proj.md5", "\x1b[2J" + std::string(50000, 'x') + "\r\n"); },
         "proj", "line 1 of proj.md5 is not a manifest line: \\x1B[2J" + std::string(56, 'x') + "…\n"},
        {"a 2 GiB FOLDER.zip.md5 on no disk space",
         [&] {
             std::ofstream sparse(at("proj.zip.md5"), std::ios::binary);
             sparse.seekp((std::streamoff{1} << 31) - 1);
             sparse.put('\0');
         },
         "proj.zip", shell("proj.zip.md5") + " is not a manifest file: line 1 is longer than a manifest line can be"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        test.make();
        const CliRun run = run_cli({"verify", at(test.verified).string()});
        EXPECT_EQ(run.exit_code, 2) << run.out;
        // The report's verdict names the input; the cause is on standard error.
        EXPECT_EQ(run.out, "UNREADABLE: " + shell(test.verified) + "\n");
        EXPECT_EQ(run.err.rfind("tarnwick-cli: ", 0), 0u) << run.err.substr(0, 1000);
        EXPECT_NE(run.err.find(test.message), std::string::npos) << run.err.substr(0, 1000);
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err.substr(0, 1000);
        EXPECT_LT(run.err.size(), 300u) << run.err.substr(0, 1000);
        for (const auto& [name, bytes] : outputs) write(name.c_str(), bytes);
    }
}

// A path with a name that a Windows path cannot carry is refused by every command, as a bad operand,
// before anything is read or written: with a backslash it would name another folder (a/b/proj, which
// is there too), with a line break it would break every line of the record.
TEST_F(CliPosix, PathsWithNamesTheShownFormCannotCarryAreRefused)
{
    struct Case {
        std::string folder;         // below the temporary folder
        std::string escaped_below;  // the error's form of that path
        std::string escaped_name;   // the error's form of the name that holds the bytes
    };
    const std::vector<Case> cases = {
        {"a\\b/proj", R"(a\x5Cb\proj)", R"(a\x5Cb)"},
        {"pro\nj", R"(pro\x0Aj)", R"(pro\x0Aj)"},
        {"pro\rj", R"(pro\x0Dj)", R"(pro\x0Dj)"},
    };
    temp.write("a/b/proj/decoy.txt", "the folder a backslash would name");
    for (const Case& test : cases) {
        SCOPED_TRACE(test.escaped_name);
        temp.write(test.folder + "/x.txt", "x");
        const std::string chosen = arg(test.folder);
        const std::set<std::string> beside_before = test_support::names_in(at(test.folder).parent_path());
        // The path as a shell names it, the bytes it cannot carry escaped.
        std::string escaped_below = test.escaped_below;
        for (std::size_t at = 0; (at = escaped_below.find("\\", at)) != std::string::npos; ++at)
            if (escaped_below.compare(at, 2, "\\x") != 0) escaped_below[at] = '/';
        const std::string escaped_path = arg("") + escaped_below;
        const std::string message = "tarnwick-cli: cannot use path " + escaped_path + ": it holds the name \"" +
                                    test.escaped_name + "\", which a Windows path cannot carry\n";

        const CliRun archive = run_cli({"archive", "--name", "张三", chosen});
        EXPECT_EQ(archive.exit_code, 1) << archive.out;
        EXPECT_EQ(archive.err, message);
        const CliRun list = run_cli({"list", chosen});
        EXPECT_EQ(list.exit_code, 2) << list.out;
        EXPECT_EQ(list.err, message);
        const CliRun verify = run_cli({"verify", chosen});
        EXPECT_EQ(verify.exit_code, 2) << verify.out;
        EXPECT_EQ(verify.out, "UNREADABLE: " + escaped_path + "\n");
        EXPECT_EQ(verify.err, message);

        EXPECT_EQ(test_support::names_in(at(test.folder).parent_path()), beside_before);
    }
    EXPECT_EQ(test_support::names_in(at("a/b")), std::set<std::string>{"proj"});
}

// Every JSON output stays valid with a name that is not UTF-8: the name reads with U+FFFD, and its bytes
// follow exactly in the field's "_hex" twin, which a valid name has not got: the path's real bytes, "/"
// (2f) between its components as on disk.
TEST_F(CliPosix, JsonOutputsStayValidWithNamesThatAreNotUtf8)
{
    ASSERT_EQ(run_cli({"archive", "--name", "张三", arg("proj")}).exit_code, 0);
    std::ofstream(at("proj") / not_utf8_name) << "bytes";
    std::ofstream(at("proj/sub") / not_utf8_name) << "below";
    const std::string unreadable = arg("proj.zip") + not_utf8_name;

    const CliRun list = run_cli({"list", "--json", arg("proj")});
    ASSERT_EQ(list.exit_code, 0) << list.err;
    const nlohmann::json rows = read_back_text("json", list.out, at("list.json"))["files"];
    const nlohmann::json row = element_with(rows, "path", std::string("proj/") + not_utf8_shown);
    EXPECT_EQ(row.value("name", ""), not_utf8_shown) << rows;
    EXPECT_EQ(row.value("name_hex", ""), not_utf8_hex) << rows;
    EXPECT_EQ(row.value("path_hex", ""), "70726f6a2f" + std::string(not_utf8_hex)) << rows;
    const nlohmann::json below = element_with(rows, "path", std::string("proj/sub/") + not_utf8_shown);
    EXPECT_EQ(below.value("path_hex", ""), "70726f6a2f7375622f" + std::string(not_utf8_hex)) << rows;
    EXPECT_EQ(below.value("size", 0), 5) << rows;
    const nlohmann::json chinese = element_with(rows, "name", "文件.txt");
    EXPECT_EQ(chinese.value("path", ""), "proj/资料/文件.txt") << rows;
    EXPECT_FALSE(chinese.contains("name_hex") || chinese.contains("path_hex")) << rows;

    const CliRun verify = run_cli({"verify", "--json", arg("proj"), unreadable});
    EXPECT_EQ(verify.exit_code, 2) << verify.out;
    const nlohmann::json checks = read_back_text("lines", verify.out, at("verify.json"));
    ASSERT_EQ(checks.size(), 2u) << verify.out;
    const nlohmann::json file = element_with(checks[0]["files"], "path", not_utf8_shown);
    EXPECT_EQ(file.value("path_hex", ""), not_utf8_hex) << checks[0];
    EXPECT_EQ(file.value("state", ""), "NEW") << checks[0];
    EXPECT_EQ(file.value("size", 0), 5) << checks[0];
    const nlohmann::json file_below = element_with(checks[0]["files"], "path", std::string("sub/") + not_utf8_shown);
    EXPECT_EQ(file_below.value("path_hex", ""), "7375622f" + std::string(not_utf8_hex)) << checks[0];
    EXPECT_FALSE(element_with(checks[0]["files"], "path", "资料/文件.txt").contains("path_hex")) << checks[0];
    EXPECT_EQ(checks[1].value("path", ""), shell("proj.zip") + not_utf8_shown) << checks[1];
    EXPECT_EQ(checks[1].value("verdict", ""), "UNREADABLE") << checks[1];
    EXPECT_NE(checks[1].value("error", "").find(not_utf8_shown), std::string::npos) << checks[1];
}

// The saved report of a check with a changed file, read back by Python's csv module and html.parser:
// every file on its row in the check's order, Chinese names intact, a name with a comma and quotes
// whole, a name that a spreadsheet would run as a formula defused, a name that is not UTF-8 shown
// escaped as the console shows it (two such names never share a row's name), and on the page, a name
// that looks like markup shown as text.
TEST_F(CliPosix, VerifyReportReadsBackWithPythonsReaders)
{
    temp.write("proj/sub/x,\"y\".txt", "comma and quotes");
    temp.write("proj/=1+1.txt", "formula");
    temp.write("proj/<b>&'.txt", "markup");
    ASSERT_EQ(run_cli({"archive", "--name", "张三", arg("proj")}).exit_code, 0);
    std::ofstream(at("proj/a.txt")) << "changed\n";
    std::ofstream(at("proj") / not_utf8_name) << "bytes";

    struct Case {
        const char* file;
        const char* reader;
        std::string formula_shown;  // the path of =1+1.txt as the reader finds it
    };
    const std::vector<Case> cases = {
        {"report.csv", "csv", "'=1+1.txt"},
        {"Report.HTML", "html", "=1+1.txt"},
        {"report.htm", "html", "=1+1.txt"},
    };
    const std::vector<std::string> titles = {"状态", "路径", "大小（字节）", "记录的 MD5", "实际 MD5", "原路径", "原因"};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.file);
        const CliRun run = run_cli({"verify", "--report", arg(test.file), arg("proj")});
        EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
        EXPECT_NE(run.out.find("DIFFERS: 1 changed, 1 new (7 files)"), std::string::npos) << run.out;
        const nlohmann::json found = read_back(test.reader, at(test.file));
        if (found.is_null()) continue;

        std::vector<std::vector<std::string>> rows;
        std::map<std::string, std::string> row_class;  // by path; "" for none
        if (std::string(test.reader) == "csv") {
            EXPECT_TRUE(found["bom"]);
            EXPECT_TRUE(found["crlf"]);
            rows = found["rows"].get<std::vector<std::vector<std::string>>>();
            ASSERT_FALSE(rows.empty());
            EXPECT_EQ(rows.front(), titles);
            rows.erase(rows.begin());
        } else {
            EXPECT_EQ(found["lang"], "zh-CN");
            EXPECT_EQ(found["charset"], "utf-8");
            EXPECT_EQ(found["title"], "Tarnwick 校验报告");
            const std::set<std::string> tags = found["tags"].get<std::set<std::string>>();
            EXPECT_EQ(tags.count("script") + tags.count("b") + tags.count("img") + tags.count("link"), 0u) << found["tags"];
            EXPECT_EQ(found["verdict_class"], "verdict differs");
            EXPECT_EQ(found["facts"][0], nlohmann::json({"文件夹", temp.shown("proj")}));
            // When the check ran and which program ran it, for a page kept or printed.
            const nlohmann::json facts = found["facts"];
            ASSERT_GE(facts.size(), 2u);
            EXPECT_EQ(facts[facts.size() - 1], nlohmann::json({"校验程序", "Tarnwick 1.0"}));
            EXPECT_EQ(facts[facts.size() - 2][0], "校验时间");
            EXPECT_TRUE(std::regex_match(facts[facts.size() - 2][1].get<std::string>(),
                                         std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")))
                << facts[facts.size() - 2];
            // It prints on A4, and states and headings keep their characters on one line.
            const nlohmann::json css = found["css"];
            EXPECT_NE(css["@page"].value("size", "").find("A4"), std::string::npos) << css;
            for (const char* selector : {"td.state", "table.files th", "h1", "td.md5"})
                EXPECT_EQ(css[selector].value("white-space", ""), "nowrap") << selector << " " << css;
            for (const nlohmann::json& row : found["rows"]) EXPECT_EQ(row["cell_classes"][0], "state") << row;
            for (const nlohmann::json& row : found["rows"]) {
                rows.push_back(row["cells"].get<std::vector<std::string>>());
                row_class[rows.back().at(1)] = row["class"].is_null() ? "" : row["class"].get<std::string>();
            }
        }
        std::vector<std::string> paths;
        std::map<std::string, std::vector<std::string>> by_path;
        for (const std::vector<std::string>& row : rows) {
            ASSERT_EQ(row.size(), titles.size());
            paths.push_back(row[1]);
            by_path[row[1]] = row;
        }
        // The check's order: by path, byte by byte ("=" after "<", "." before FF).
        EXPECT_EQ(paths, (std::vector<std::string>{"<b>&'.txt", test.formula_shown, "a.txt", not_utf8_escaped, "sub\\b.txt",
                                                   "sub\\x,\"y\".txt", "资料\\文件.txt"}));
        EXPECT_EQ(by_path["资料\\文件.txt"][0], "一致");
        EXPECT_EQ(by_path["资料\\文件.txt"][2], "13");
        EXPECT_EQ(by_path["资料\\文件.txt"][3], by_path["资料\\文件.txt"][4]);
        EXPECT_EQ(by_path["a.txt"][0], "已更改");
        EXPECT_NE(by_path["a.txt"][3], by_path["a.txt"][4]);
        EXPECT_EQ(by_path[not_utf8_escaped][0], "新增");
        EXPECT_EQ(by_path[not_utf8_escaped][3], "");
        if (!row_class.empty()) {
            EXPECT_EQ(row_class["a.txt"], "red");
            EXPECT_EQ(row_class[not_utf8_escaped], "blue");
            EXPECT_EQ(row_class["资料\\文件.txt"], "");
        }
    }
}

// Ctrl-C while the manifest lines are made and while the archive is written: exit 130, and nothing
// is left beside the folder, no archive, no temporary file, no manifest.
TEST_F(CliPosix, InterruptLeavesNothingBehindAndExits130)
{
    // Half a GiB of zeros on no disk space: long enough to be interrupted in either step.
    {
        std::ofstream big(at("proj/big.bin"), std::ios::binary);
        big.seekp((std::streamoff{1} << 29) - 1);
        big.put('\0');
    }
    const auto archive_temporary_exists = [&] {
        for (const fs::directory_entry& entry : fs::directory_iterator(temp.native()))
            if (entry.path().filename().string().rfind("proj.zip.tmp-", 0) == 0) return true;
        return false;
    };
    struct Case {
        const char* what;
        std::function<bool()> ready;
    };
    const std::vector<Case> cases = {
        {"while hashing", [] { return true; }},
        {"while archiving", archive_temporary_exists},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const std::string program = test_support::cli_program();
        const std::string folder = at("proj").string();
        std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>("archive"),
                                   const_cast<char*>("--name"), const_cast<char*>("张三"),
                                   const_cast<char*>(folder.c_str()), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        // Started, its handler in place; then until the step has begun.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!test.ready() && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ::kill(pid, SIGINT);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 130);
        std::vector<std::string> beside;
        for (const fs::directory_entry& entry : fs::directory_iterator(temp.native()))
            beside.push_back(entry.path().filename().string());
        EXPECT_EQ(beside, std::vector<std::string>{"proj"});
    }
}

}  // namespace

// Output the system refuses (/dev/full: a full disk) fails the command with one line naming the cause,
// never a success with nothing written, whatever the command.
TEST_F(CliPosix, OutputToAFullDiskFailsTheCommand)
{
    const std::string program = test_support::quoted(fs::path(test_support::cli_program()));
    const std::string commands[] = {
        "archive --name 张三 " + quoted(at("proj")),
        "list " + quoted(at("proj")),
        "list --json " + quoted(at("proj")),
        "verify " + quoted(at("proj.zip")),
        "verify --json " + quoted(at("proj")),
    };
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        const auto run = run_command("{ " + program + " " + command + " > /dev/full; }");
        EXPECT_EQ(run.exit_code, 2) << run.output;
        EXPECT_EQ(run.output, "tarnwick-cli: cannot write standard output: No space left on device\n");
    }
    EXPECT_TRUE(fs::is_regular_file(at("proj.zip")));
}

namespace {

// What the program writes on standard error when that is a terminal (a pseudo-terminal here), standard
// output going to /dev/null; and its exit status.
std::pair<std::string, int> error_stream_on_a_terminal(const std::vector<std::string>& arguments)
{
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(terminal, 0);
    EXPECT_EQ(::grantpt(terminal), 0);
    EXPECT_EQ(::unlockpt(terminal), 0);
    // Held open here until the program has its own, so that a read never finds the terminal unused.
    const int program_side = ::open(::ptsname(terminal), O_RDWR | O_NOCTTY);
    EXPECT_GE(program_side, 0);
    const std::string program = test_support::cli_program();
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, program_side, 2);
    posix_spawn_file_actions_addclose(&actions, terminal);
    pid_t pid = 0;
    EXPECT_EQ(::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(program_side);
    // Read while it runs, so that it never waits on a full terminal; the end of its last descriptor
    // ends the reads (EIO).
    std::string written;
    char buffer[4096];
    for (ssize_t got; (got = ::read(terminal, buffer, sizeof buffer)) > 0;) written.append(buffer, static_cast<std::size_t>(got));
    ::close(terminal);
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    return {written, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

}  // namespace

// Every long command follows its work with a progress line on a terminal, drawn over itself ("\r") and
// removed at the end; none with --quiet (and none where standard error is no terminal: run_cli's tests
// find standard error empty).
TEST_F(CliPosix, LongCommandsShowProgressOnATerminal)
{
    temp.write("proj/noise.bin", test_support::random_bytes(3u << 20, 5));
    const struct {
        std::vector<std::string> command_line;
        const char* step;  // as the line names it
    } cases[] = {
        {{"list", arg("proj")}, "listing"},
        {{"archive", "--name", "张三", arg("proj")}, "archiving"},
        {{"verify", arg("proj.zip")}, "checking"},
        {{"verify", arg("proj")}, "checking"},
        {{"protect", arg("proj.zip")}, "protecting"},
        {{"repair", arg("proj.zip")}, "repairing"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.command_line.front());
        const auto [shown, status] = error_stream_on_a_terminal(test.command_line);
        EXPECT_EQ(status, 0) << shown;
        EXPECT_NE(shown.find(std::string("\r") + test.step), std::string::npos) << shown;
        EXPECT_EQ(shown.back(), '\r') << "the line is removed at the end: " << shown;
        std::vector<std::string> quiet = test.command_line;
        quiet.insert(quiet.begin() + 1, "--quiet");
        const auto [nothing, quiet_status] = error_stream_on_a_terminal(quiet);
        EXPECT_EQ(quiet_status, 0);
        EXPECT_EQ(nothing, "");
    }
}
