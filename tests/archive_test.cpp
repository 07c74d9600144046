#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <thread>
#include <utility>

#include "archive_damage.h"
#include "temp_folder.h"
#include "utils/archiving/compress_folder.h"
#include "utils/base/errors.h"
#include "utils/record/shared_state.h"
#include "utils/record/time_stamps.h"
#include "zip_readers.h"

namespace fs = std::filesystem;
using test_support::names_in;
using test_support::expect_readers_pass;
using test_support::random_bytes;
using test_support::read_bytes;
using test_support::TempFolder;
using test_support::ZipEntryFacts;
using test_support::ZipFacts;

namespace {

constexpr unsigned flag_utf8_name = 1 << 11;
constexpr unsigned flag_data_descriptor = 1 << 3;

// The record GO makes, with the given person's name and manifest lines.
void set_record(const std::string& name, const std::vector<std::string>& lines)
{
    utils::info = {};
    utils::info.set("归档人", name);
    utils::info.set("归档时间", "2024-03-05");
    utils::info.set("归档文件", lines);
}

// Sets a file's modification time to a local calendar time.
void set_modified(const fs::path& path, int year, int month, int day, int hour, int minute, int second)
{
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    fields.tm_isdst = -1;
    const auto moment = std::chrono::system_clock::from_time_t(std::mktime(&fields));
    fs::last_write_time(path, std::chrono::file_clock::from_sys(moment));
}

// Lines of varied numbers, enough to pass size_bytes: text that deflates, but not to almost nothing.
std::string log_text(std::size_t size_bytes)
{
    std::string text;
    for (std::uint64_t i = 0; text.size() < size_bytes; ++i) text += "line " + std::to_string(i * 7919 % 100003) + "\n";
    return text;
}

// The files below folder in the order the archive must hold them, found with std::filesystem: a
// folder's own files in the order the file system lists them, then each subfolder in full, in that
// same order. Names are relative to the top, "/" between components.
void add_walk_order(const fs::path& folder, const std::string& prefix, std::vector<std::string>& names)
{
    std::vector<fs::path> subfolders;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_directory()) subfolders.push_back(entry.path());
        else names.push_back(prefix + entry.path().filename().string());
    }
    for (const fs::path& subfolder : subfolders) add_walk_order(subfolder, prefix + subfolder.filename().string() + "/", names);
}

std::vector<std::string> walk_order(const fs::path& folder)
{
    std::vector<std::string> names;
    add_walk_order(folder, "", names);
    return names;
}

std::uint32_t crc_of(const std::string& bytes)
{
    return static_cast<std::uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

class CompressFolder : public testing::Test {
protected:
    void SetUp() override { set_record("张三", {"0123456789abcdef0123456789abcdef *\\proj\\a.txt"}); }
    void TearDown() override { utils::reset_shared_state(); }

    TempFolder temp;
    const fs::path folder = temp.make_folder("proj");
    const fs::path archive = temp.native() / "proj.zip";
};

TEST_F(CompressFolder, EmptyFolderGivesNoEntriesAndTheWholeComment)
{
    const std::string before = utils::get_current_time();
    utils::compressFolder(temp.shown("proj"));
    const std::string after = utils::get_current_time();

    const ZipFacts facts = test_support::read_with_zipfile(archive);
    EXPECT_TRUE(facts.entries.empty());
    const std::string record = utils::record_text(utils::info);
    ASSERT_EQ(facts.comment_gbk.substr(0, record.size()), record);
    const std::string times_text = facts.comment_gbk.substr(record.size());
    const std::regex comment_form("创建时间:(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d)\n\n"
                                  "修改时间:(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d)");
    std::smatch times;
    ASSERT_TRUE(std::regex_match(times_text, times, comment_form)) << times_text;
    // The stamps sort as text: start and end lie within the call, in order.
    EXPECT_LE(before, times[1].str());
    EXPECT_LE(times[1].str(), times[2].str());
    EXPECT_LE(times[2].str(), after);
    // unzip's test calls an archive without entries a failure; it shows the comment, though.
    const auto unzip = test_support::run_command("unzip -z " + test_support::quoted(archive));
    EXPECT_EQ(unzip.exit_code, 0) << unzip.output;
    EXPECT_NE(unzip.output.find(facts.comment), std::string::npos) << unzip.output;
    const auto seven_zip = test_support::test_with_7z(archive);
    EXPECT_EQ(seven_zip.exit_code, 0) << seven_zip.output;
}

TEST_F(CompressFolder, EveryFileInWalkOrderWithItsNameFlagsTimeAndBytes)
{
    const struct {
        const char* relative;
        std::string bytes;
    } files[] = {
        {"a.txt", "alpha\n"},
        {"中文名.txt", "中文内容"},
        {"~$lock.docx", "owner"},
        {"draft.tmp", ""},
        {"sub/b.txt", std::string(3000, 'b')},
        {"sub/deeper/c.bin", std::string("\0\1\2\3", 4)},
        {"sub/deeper/e.txt", "e"},
        {"sub/部分/d.txt", "d"},
        // Larger than what is deflated in one piece, so it is streamed.
        {"sub/big.log", log_text(5u << 20)},
    };
    for (const auto& file : files)
        set_modified(temp.write("proj/" + std::string(file.relative), file.bytes), 2024, 3, 5, 7, 8, 9);
    temp.make_folder("proj/empty");

    utils::compressFolder(temp.shown("proj"));

    const ZipFacts facts = test_support::read_with_zipfile(archive);
    EXPECT_EQ(facts.bad_entry, "");
    ASSERT_EQ(facts.entries.size(), std::size(files));
    std::vector<std::string> names;
    for (const auto& entry : facts.entries) names.push_back(entry.name);
    for (const auto& file : files) {
        SCOPED_TRACE(file.relative);
        const auto found = std::find(names.begin(), names.end(), file.relative);
        ASSERT_NE(found, names.end());
        const auto& entry = facts.entries[static_cast<std::size_t>(found - names.begin())];
        const bool ascii = std::all_of(entry.name.begin(), entry.name.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        // A file deflated in chunks has its CRC and sizes after its data.
        const bool streamed = file.bytes.size() > utils::ArchiveLimits{}.whole_file_limit_bytes;
        EXPECT_EQ(entry.flag_bits, (ascii ? 0u : flag_utf8_name) | (streamed ? flag_data_descriptor : 0u));
        EXPECT_EQ(entry.compress_type, 8u);
        EXPECT_EQ(entry.date_time, "2024-03-05_07:08:08");
        EXPECT_EQ(entry.crc, crc_of(file.bytes));
        EXPECT_EQ(entry.file_size, file.bytes.size());
        EXPECT_EQ(entry.create_system, 3u);
        EXPECT_EQ(entry.external_attr >> 16, 0100644u);
        EXPECT_EQ(entry.extract_version, 20u);
        if (file.bytes.size() <= 4096) {
            EXPECT_EQ(entry.data, file.bytes);
        }
    }
    // The walk: a folder's own files first, then each subfolder in full before the next.
    const auto position = [&](const std::string& name) {
        return std::find(names.begin(), names.end(), name) - names.begin();
    };
    for (const char* top_file : {"a.txt", "中文名.txt", "~$lock.docx", "draft.tmp"})
        EXPECT_LT(position(top_file), position("sub/b.txt"));
    for (const char* sub_file : {"sub/b.txt", "sub/big.log"}) {
        EXPECT_LT(position(sub_file), position("sub/deeper/c.bin"));
        EXPECT_LT(position(sub_file), position("sub/部分/d.txt"));
    }
    EXPECT_EQ(std::abs(position("sub/deeper/c.bin") - position("sub/deeper/e.txt")), 1);
    expect_readers_pass(archive);
}

TEST_F(CompressFolder, UnzipExtractsUtf8NamesReadably)
{
    temp.write("proj/中文名.txt", "中文内容");
    temp.write("proj/sub/plain.txt", "plain");
    utils::compressFolder(temp.shown("proj"));

    const fs::path out = temp.make_folder("out");
    const auto unzip = test_support::run_command("LANG=C.UTF-8 LC_ALL=C.UTF-8 unzip -q " +
                                                 test_support::quoted(archive) + " -d " + test_support::quoted(out));
    ASSERT_EQ(unzip.exit_code, 0) << unzip.output;
    EXPECT_EQ(read_bytes(out / test_support::from_utf8("中文名.txt")), "中文内容");
    EXPECT_EQ(read_bytes(out / "sub" / "plain.txt"), "plain");
    EXPECT_EQ(fs::status(out / "sub" / "plain.txt").permissions() & fs::perms::owner_read, fs::perms::owner_read);
}

TEST_F(CompressFolder, EntryTimesWithinTheDateFieldRoundDownToEvenSeconds)
{
    const struct {
        int year, month, day, hour, minute, second;
        const char* stored;
    } cases[] = {
        {1980, 1, 1, 0, 0, 0, "1980-01-01_00:00:00"},
        {2024, 2, 29, 23, 59, 59, "2024-02-29_23:59:58"},
        {2107, 12, 31, 23, 59, 59, "2107-12-31_23:59:58"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        TempFolder case_temp;
        set_modified(case_temp.write("proj/f.txt", "x"), c.year, c.month, c.day, c.hour, c.minute, c.second);
        utils::compressFolder(case_temp.shown("proj"));
        const ZipFacts facts = test_support::read_with_zipfile(case_temp.native() / "proj.zip");
        ASSERT_EQ(facts.entries.size(), 1u);
        EXPECT_EQ(facts.entries[0].date_time, c.stored);
    }
}

TEST_F(CompressFolder, CommentOverTheLimitIsCutAtTheLastWholeCharacter)
{
    // "归档人:a" is 8 GBK bytes; then every "档" is two, so byte 65535 would be the first half of one.
    set_record("a" + [] {
        std::string many;
        for (int i = 0; i < 40000; ++i) many += "档";
        return many;
    }(), {});
    temp.write("proj/a.txt", "a");
    utils::compressFolder(temp.shown("proj"));

    const ZipFacts facts = test_support::read_with_zipfile(archive);
    EXPECT_EQ(facts.comment.size(), 65534u);
    std::string expected = "归档人:a";
    for (int i = 0; i < (65535 - 8) / 2; ++i) expected += "档";
    EXPECT_EQ(facts.comment_gbk, expected);
    expect_readers_pass(archive);
}

TEST_F(CompressFolder, SecondRunReplacesTheArchive)
{
    temp.write("proj/a.txt", "a");
    utils::compressFolder(temp.shown("proj"));
    temp.write("proj/b.txt", "b");
    set_record("李四", {});
    utils::compressFolder(temp.shown("proj"));

    const ZipFacts facts = test_support::read_with_zipfile(archive);
    std::set<std::string> names;
    for (const auto& entry : facts.entries) names.insert(entry.name);
    EXPECT_EQ(names, (std::set<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(facts.comment_gbk.rfind("归档人:李四\n\n", 0), 0u) << facts.comment_gbk;
}

TEST_F(CompressFolder, DriveRootLeavesOutItsOwnArchiveAndTemporaryFile)
{
    // A chosen path ending in a backslash, as a drive root's does: the archive lands inside the folder.
    temp.write("a.txt", "a");
    temp.write("sub/b.txt", "b");
    const std::string root = temp.shown() + "\\";
    utils::compressFolder(root);
    utils::compressFolder(root);  // now an earlier archive lies in the folder too

    const ZipFacts facts = test_support::read_with_zipfile(temp.native() / ".zip");
    std::set<std::string> names;
    for (const auto& entry : facts.entries) names.insert(entry.name);
    EXPECT_EQ(names, (std::set<std::string>{"a.txt", "sub/b.txt"}));
}

// Each fault ends the archive step with the error that names its cause, leaves the earlier archive as
// it was and leaves no temporary file.
TEST_F(CompressFolder, FailureKeepsTheEarlierArchiveAndLeavesNoTemporaryFile)
{
    const struct {
        const char* fault;
        std::function<void(const TempFolder&)> make_fault;
        const char* message_part;
    } cases[] = {
        {"a FIFO, which is not read", [](const TempFolder& t) {
             ASSERT_EQ(::mkfifo((t.native() / "proj/sub/pipe").c_str(), 0600), 0);
         }, "not a regular file"},
        {"a file dated 1970", [](const TempFolder& t) {
             set_modified(t.write("proj/sub/old.txt", "old"), 1970, 1, 2, 0, 0, 0);
         }, "old.txt"},
        {"a file dated 2108", [](const TempFolder& t) {
             set_modified(t.write("proj/sub/late.txt", "late"), 2108, 1, 2, 0, 0, 0);
         }, "late.txt"},
        {"a file whose size changes while read", [](const TempFolder& t) {
             // /proc files have size 0 when opened, yet give bytes when read.
             fs::create_symlink("/proc/self/status", t.native() / "proj/sub/status");
         }, "changed while it was read"},
        {"a name without a GBK form in the record", [](const TempFolder&) {
             set_record("김", {});
         }, "김"},
        {"an ä in a manifest line", [](const TempFolder&) {
             set_record("张三", {"0123456789abcdef0123456789abcdef *\\proj\\ä.txt"});
         }, "ä"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        TempFolder case_temp;
        case_temp.write("proj/a.txt", "first");
        case_temp.write("proj/sub/b.txt", "second");
        set_record("张三", {});
        utils::compressFolder(case_temp.shown("proj"));
        const std::string earlier = read_bytes(case_temp.native() / "proj.zip");

        c.make_fault(case_temp);
        try {
            utils::compressFolder(case_temp.shown("proj"));
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
        }
        EXPECT_EQ(read_bytes(case_temp.native() / "proj.zip"), earlier);
        EXPECT_EQ(names_in(case_temp.native()), (std::set<std::string>{"proj", "proj.zip"}));
    }
}

TEST_F(CompressFolder, FolderWhereTheArchiveShouldBeFailsAndLeavesNoTemporaryFile)
{
    temp.write("proj/a.txt", "a");
    fs::create_directory(archive);
    EXPECT_THROW(utils::compressFolder(temp.shown("proj")), utils::FileError);
    EXPECT_TRUE(fs::is_directory(archive));
    EXPECT_EQ(names_in(temp.native()), (std::set<std::string>{"proj", "proj.zip"}));
}

// The entry of that name as the reader listed it, or null.
const ZipEntryFacts* entry_named(const ZipFacts& facts, const std::string& name)
{
    const auto entry = std::find_if(facts.entries.begin(), facts.entries.end(),
                                    [&](const ZipEntryFacts& e) { return e.name == name; });
    return entry == facts.entries.end() ? nullptr : &*entry;
}

// The entry named name, expected there and holding bytes (its CRC and size); null when it is missing.
const ZipEntryFacts* entry_holding(const ZipFacts& facts, const std::string& name, const std::string& bytes)
{
    const ZipEntryFacts* entry = entry_named(facts, name);
    EXPECT_NE(entry, nullptr) << name;
    if (!entry) return nullptr;
    EXPECT_EQ(entry->crc, crc_of(bytes)) << name;
    EXPECT_EQ(entry->file_size, bytes.size()) << name;
    return entry;
}

// Limits small enough that files of a few hundred KiB are cut into many chunks and that the work ahead
// is held back by the byte and piece limits, so the parallel paths run on small fixtures.
utils::ArchiveLimits small_limits(std::size_t chunk_bytes)
{
    utils::ArchiveLimits limits;
    limits.whole_file_limit_bytes = 64u << 10;
    limits.chunk_bytes = chunk_bytes;
    limits.bytes_in_flight = 256u << 10;
    limits.pieces_in_flight = 8;
    return limits;
}

// Files cut into chunks join into one deflate stream that every reader inflates to the right CRC, at the
// edges of the cut (one byte past the whole-file limit, an exact number of chunks) and for text,
// random bytes and both. Chunks smaller than the deflate window get a shorter dictionary.
TEST_F(CompressFolder, LargeFilesInChunksReadBackWhole)
{
    const struct {
        const char* name;
        std::string bytes;
    } files[] = {
        {"at_limit.txt", log_text(64u << 10).substr(0, 64u << 10)},
        {"past_limit.txt", log_text((64u << 10) + 1).substr(0, (64u << 10) + 1)},
        {"three_chunks.bin", random_bytes(3 * (40u << 10), 1)},
        {"text.log", log_text(300u << 10)},
        {"random.bin", random_bytes(300u << 10, 2)},
        {"mixed.bin", log_text(150u << 10) + random_bytes(150u << 10, 3) + log_text(100u << 10)},
    };
    for (const auto& file : files) temp.write("proj/" + std::string(file.name), file.bytes);

    for (const std::size_t chunk_bytes : {std::size_t{40} << 10, std::size_t{8} << 10}) {
        SCOPED_TRACE("chunks of " + std::to_string(chunk_bytes) + " bytes");
        utils::compressFolder(temp.shown("proj"), {}, small_limits(chunk_bytes));

        const ZipFacts facts = test_support::read_with_zipfile(archive);
        EXPECT_EQ(facts.bad_entry, "");
        ASSERT_EQ(facts.entries.size(), std::size(files));
        for (const auto& file : files) entry_holding(facts, file.name, file.bytes);
        expect_readers_pass(archive);
    }
}

// Bytes that do not shrink go into stored blocks without the level-6 search, whole or as chunks between
// deflated ones; the stream still inflates to the right CRC and text still shrinks.
TEST_F(CompressFolder, IncompressibleBytesAreStoredAndTextStillShrinks)
{
    const struct {
        const char* name;
        std::string bytes;
        bool shrinks;
    } files[] = {
        {"whole_random.bin", random_bytes(100u << 10, 5), false},
        {"whole_text.log", log_text(150u << 10).substr(0, 150u << 10), true},  // 150 KiB: below the limit
        {"chunked_random.bin", random_bytes(600u << 10, 6), false},
        {"chunked_mixed.bin", random_bytes(256u << 10, 7) + log_text(512u << 10) + random_bytes(200u << 10, 8), true},
    };
    for (const auto& file : files) temp.write("proj/" + std::string(file.name), file.bytes);
    utils::ArchiveLimits limits = small_limits(128u << 10);
    limits.whole_file_limit_bytes = 200u << 10;
    utils::compressFolder(temp.shown("proj"), {}, limits);

    const ZipFacts facts = test_support::read_with_zipfile(archive);
    EXPECT_EQ(facts.bad_entry, "");
    ASSERT_EQ(facts.entries.size(), std::size(files));
    for (const auto& file : files) {
        const ZipEntryFacts* entry = entry_holding(facts, file.name, file.bytes);
        if (!entry) continue;
        if (file.shrinks) EXPECT_LT(entry->compress_size, file.bytes.size() * 3 / 4);
        else EXPECT_LE(entry->compress_size, file.bytes.size() + file.bytes.size() / 100);
    }
    expect_readers_pass(archive);
}

TEST_F(CompressFolder, ManyFilesOfVariedSizesKeepWalkOrder)
{
    // Sizes from empty to several chunks, so small whole files and chunked ones alternate in the work.
    const std::size_t sizes[] = {0, 1, 100, 5000, 64u << 10, (64u << 10) + 1, 200u << 10, 3, 90u << 10};
    std::map<std::string, std::string> bytes_by_name;
    for (int i = 0; i < 45; ++i) {
        const std::string folder = i % 3 == 0 ? "" : i % 3 == 1 ? "sub/" : "sub/深/";
        const std::string name = folder + "f" + std::to_string(i) + ".dat";
        const std::size_t size = sizes[i % std::size(sizes)];
        bytes_by_name[name] = i % 2 ? log_text(size).substr(0, size) : random_bytes(size, static_cast<unsigned>(i));
        temp.write("proj/" + name, bytes_by_name[name]);
    }

    utils::compressFolder(temp.shown("proj"), {}, small_limits(16u << 10));

    const ZipFacts facts = test_support::read_with_zipfile(archive);
    EXPECT_EQ(facts.bad_entry, "");
    std::vector<std::string> names;
    for (const auto& entry : facts.entries) {
        names.push_back(entry.name);
        EXPECT_EQ(entry.crc, crc_of(bytes_by_name[entry.name])) << entry.name;
        EXPECT_EQ(entry.file_size, bytes_by_name[entry.name].size()) << entry.name;
    }
    EXPECT_EQ(names, walk_order(folder));
    expect_readers_pass(archive);
}

// Two faults, the first in walk order in sub and the second in sub/deeper, behind large files in the top
// folder whose chunks are still being deflated when the faults are met: the first fault in walk order is
// the one reported (unless a file after it cannot be read), the earlier archive stays as it was and no
// temporary file is left.
TEST_F(CompressFolder, FirstFailureInWalkOrderIsReportedWhileEarlierFilesCompress)
{
    const auto fifo = [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); };
    const auto dated_1970 = [](const fs::path& path) {
        std::ofstream(path) << "old";
        set_modified(path, 1970, 1, 2, 0, 0, 0);
    };
    const auto link_to_nothing = [](const fs::path& path) { fs::create_symlink(path.string() + ".gone", path); };
    // /proc files have size 0 when opened, yet give bytes when read.
    const auto growing = [](const fs::path& path) { fs::create_symlink("/proc/self/status", path); };
    const struct {
        const char* first_fault;
        std::function<void(const fs::path&)> make_first;
        std::function<void(const fs::path&)> make_second;
        const char* message_part;
        const char* failed_file;
    } cases[] = {
        {"a FIFO", fifo, dated_1970, "not a regular file", "first"},
        {"a file dated 1970", dated_1970, dated_1970, "outside 1980..2107", "first"},
        // The files after an entry that cannot be written are still read, as GO's record needs them:
        // one that cannot be read fails the whole work.
        {"a file dated 1970 before one that cannot be read", dated_1970, fifo, "not a regular file", "second"},
        {"a link to nothing", link_to_nothing, fifo, "not a regular file", "first"},
        {"a file whose size changes while read", growing, dated_1970, "changed while it was read", "first"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first_fault);
        TempFolder case_temp;
        case_temp.write("proj/big1.log", log_text(400u << 10));
        case_temp.write("proj/big2.bin", random_bytes(400u << 10, 4));
        case_temp.write("proj/sub/a.txt", "a");
        case_temp.write("proj/sub/deeper/b.txt", "b");
        utils::compressFolder(case_temp.shown("proj"));
        const std::string earlier = read_bytes(case_temp.native() / "proj.zip");

        c.make_first(case_temp.native() / "proj/sub/first");
        c.make_second(case_temp.native() / "proj/sub/deeper/second");
        try {
            utils::compressFolder(case_temp.shown("proj"), {}, small_limits(16u << 10));
            ADD_FAILURE() << "no error";
        } catch (const utils::FileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
            EXPECT_NE(e.path().find(c.failed_file), std::string::npos) << e.what();
        }
        EXPECT_EQ(read_bytes(case_temp.native() / "proj.zip"), earlier);
        EXPECT_EQ(names_in(case_temp.native()), (std::set<std::string>{"proj", "proj.zip"}));
    }
}

// A large file of many chunks between two small ones.
class CompressFolderWork : public CompressFolder {
protected:
    void SetUp() override
    {
        CompressFolder::SetUp();
        temp.write("proj/a.txt", "first");
        temp.write("proj/sub/big.log", big_bytes);
        temp.write("proj/sub/z.txt", "last");
    }

    const std::string big_bytes = log_text(320u << 10);
    const std::uint64_t total_bytes = 5 + big_bytes.size() + 4;
    const utils::ArchiveLimits limits = small_limits(16u << 10);
};

TEST_F(CompressFolderWork, ProgressCountsFilesAndBytesOfTheTotalsOnTheCallingThread)
{
    std::vector<utils::Progress> reports;
    std::vector<std::thread::id> threads;
    utils::WorkControl control;
    std::vector<utils::Progress> walk_reports;
    control.report = [&](const utils::Progress& progress) {
        (progress.finding_files ? walk_reports : reports).push_back(progress);
        threads.push_back(std::this_thread::get_id());
    };
    utils::compressFolder(temp.shown("proj"), control, limits);

    // The walk reports the files found so far, then the reading the files done of all it found.
    ASSERT_FALSE(walk_reports.empty());
    EXPECT_EQ(walk_reports.back().files_total, 3u);
    for (const utils::Progress& report : walk_reports) EXPECT_EQ(report.files_done, 0u);
    ASSERT_FALSE(reports.empty());
    for (const utils::Progress& report : reports) {
        EXPECT_EQ(report.files_total, 3u);
        EXPECT_EQ(report.bytes_total, total_bytes);
    }
    EXPECT_EQ(reports.front().files_done, 0u);
    EXPECT_EQ(reports.front().bytes_done, 0u);
    EXPECT_EQ(reports.back().files_done, 3u);
    EXPECT_EQ(reports.back().bytes_done, total_bytes);
    std::size_t reports_within_big_file = 0;
    for (std::size_t i = 1; i < reports.size(); ++i) {
        EXPECT_GE(reports[i].files_done, reports[i - 1].files_done);
        EXPECT_GE(reports[i].bytes_done, reports[i - 1].bytes_done);
        if (reports[i].files_done == reports[i - 1].files_done && reports[i].bytes_done > reports[i - 1].bytes_done)
            ++reports_within_big_file;
        // Each report after the first names the file whose bytes it counts.
        EXPECT_EQ(reports[i].current_file.rfind(temp.shown("proj") + "\\", 0), 0u) << reports[i].current_file;
    }
    // Every chunk of the large file but its last is reported before the file is done.
    EXPECT_GE(reports_within_big_file, big_bytes.size() / limits.chunk_bytes - 1);
    EXPECT_EQ(std::count(threads.begin(), threads.end(), std::this_thread::get_id()),
              static_cast<std::ptrdiff_t>(threads.size()));
}

// A file that grows past the whole-file limit between the walk and its reading (here at the first
// report, which comes before any file is opened) is still archived whole, in chunks.
TEST_F(CompressFolderWork, FileGrownSinceTheWalkIsArchivedWhole)
{
    const std::string grown_bytes = log_text(200u << 10);
    bool grown = false;
    utils::WorkControl control;
    control.report = [&](const utils::Progress&) {
        if (!std::exchange(grown, true)) temp.write("proj/a.txt", grown_bytes);
    };
    utils::compressFolder(temp.shown("proj"), control, limits);

    const ZipFacts facts = test_support::read_with_zipfile(archive);
    EXPECT_EQ(facts.bad_entry, "");
    ASSERT_EQ(facts.entries.size(), 3u);
    EXPECT_EQ(facts.entries[0].name, "a.txt");
    EXPECT_EQ(facts.entries[0].crc, crc_of(grown_bytes));
    EXPECT_EQ(facts.entries[0].file_size, grown_bytes.size());
    expect_readers_pass(archive);
}

// Wherever the cancel comes, Cancelled ends the step, the earlier archive stays and no temporary file
// is left.
TEST_F(CompressFolderWork, CancelLeavesTheEarlierArchiveAndNoTemporaryFile)
{
    utils::compressFolder(temp.shown("proj"));
    const std::string earlier = read_bytes(archive);
    temp.write("proj/sub/new.txt", "new");

    const struct {
        const char* when;
        std::function<bool(const utils::Progress&)> stop;
    } cases[] = {
        {"before the first file", [](const utils::Progress&) { return true; }},
        {"between chunks of the large file",
         [](const utils::Progress& p) { return p.files_done >= 1 && p.bytes_done > 5 + (64u << 10); }},
        {"after the last file", [](const utils::Progress& p) { return p.files_done == p.files_total; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        utils::Progress last;
        utils::WorkControl control;
        control.report = [&](const utils::Progress& progress) { last = progress; };
        control.cancel_requested = [&] { return c.stop(last); };
        EXPECT_THROW(utils::compressFolder(temp.shown("proj"), control, limits), utils::Cancelled);
        EXPECT_EQ(read_bytes(archive), earlier);
        EXPECT_EQ(names_in(temp.native()), (std::set<std::string>{"proj", "proj.zip"}));
    }
}

}  // namespace
