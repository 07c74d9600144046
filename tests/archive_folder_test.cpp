// GO's file work on folders that change while it runs or were made to be hostile: the record, the
// manifests and the archive always describe the same files, and a failure leaves the earlier outputs.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <limits.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "recording_table.h"
#include "temp_folder.h"
#include "utils/archiving/archive_folder.h"
#include "utils/archiving/compress_folder.h"
#include "utils/archiving/manifest.h"
#include "utils/base/errors.h"
#include "utils/base/shown_paths.h"
#include "utils/checking/archive_protection.h"
#include "utils/listing/folder_listing.h"
#include "utils/platform/file_io.h"
#include "utils/platform/md5.h"
#include "utils/platform/replacement_file.h"
#include "utils/reading/zip_reading.h"
#include "utils/record/archive_record.h"
#include "utils/record/shared_state.h"
#include "utils/record/shown_facts.h"
#include "utils/record/time_stamps.h"
#include "utils/recovery/par2_reading.h"
#include "utils/recovery/recovery_files.h"

#ifndef _WIN32
#include "zip_readers.h"
#endif

namespace fs = std::filesystem;
using test_support::names_in;
using test_support::read_bytes;
using test_support::TempFolder;

namespace {

// Takes GO's messages, and runs during_read at each progress report of the archive step (on the
// calling thread, between the pieces of the files being read): where a folder that changes under the
// tool changes, without any sleeping.
class StepsListener : public utils::ArchivingListener {
public:
    utils::WorkControl control_for(utils::ArchivingStep step) override
    {
        if (step != utils::ArchivingStep::archive || !during_read) return {};
        return {[this](const utils::Progress& progress) { during_read(progress); }, {}};
    }
    void record_made(const utils::ArchiveRecord&) override {}
    void log(const std::string& message) override { messages.push_back(message); }

    std::function<void(const utils::Progress&)> during_read;
    std::vector<std::string> messages;
};

// Bytes that do not shrink when deflated, so that an archive of them has as many slices as they fill.
std::string random_bytes(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

#ifndef _WIN32
std::vector<std::string> entry_names(const fs::path& archive)
{
    std::vector<std::string> names;
    for (const auto& entry : test_support::read_with_zipfile(archive).entries) names.push_back(entry.name);
    return names;
}
#endif

class FolderArchiving : public testing::Test {
protected:
    void SetUp() override
    {
        utils::reset_shared_state();
        temp.write("proj/a.txt", "first");
        temp.write("proj/sub/b.txt", "second");
    }
    void TearDown() override { utils::reset_shared_state(); }

    // A fresh pick and GO of proj, as after clean.
    utils::ArchivingOutcome go(StepsListener& listener)
    {
        utils::reset_shared_state();
        return utils::archive_folder("ana", temp.shown("proj"), listener);
    }
    utils::ArchivingOutcome go_with_recovery(StepsListener& listener, unsigned percent)
    {
        utils::reset_shared_state();
        return utils::archive_folder("ana", temp.shown("proj"), listener, {percent});
    }
    // The files of these names beside proj, each by the MD5 of its bytes: what a failure shows.
    std::map<std::string, std::string> files(const std::set<std::string>& names) const
    {
        std::map<std::string, std::string> md5s;
        for (const std::string& name : names) md5s[name] = utils::md5_text(utils::platform::md5_of(read_bytes(temp.native() / name)));
        return md5s;
    }
    // The three outputs beside proj, as bytes.
    std::vector<std::string> outputs() const
    {
        std::vector<std::string> bytes;
        for (const char* suffix : {"proj.zip", "proj.md5", "proj.zip.md5"})
            bytes.push_back(read_bytes(temp.native() / suffix));
        return bytes;
    }

    TempFolder temp;
};

}  // namespace

// GO's note of a full comment says what the comment lost: lines (and where they all are), or only
// times; nothing when it holds the whole record.
TEST(CommentFullNote, SaysWhatTheCommentLost)
{
    const auto read_back = [](std::size_t lines, bool cut, bool started) {
        utils::RecordReadBack comment;
        comment.lines.assign(lines, "0cc175b9c0f1b6a831c399e269772661 *\\proj\\a.txt");
        comment.cut = cut;
        if (started) comment.started = "2024-03-05 07:08:09";
        return comment;
    };
    const struct {
        const char* what;
        utils::RecordReadBack comment;
        std::optional<std::string> note;
    } cases[] = {
        {"the whole record", read_back(2000, false, true), std::nullopt},
        {"lines lost", read_back(1032, true, false),
         "注释已满：归档注释只记录了 2000 个文件中的 1032 个，完整记录见 项目资料.md5"},
        {"the end time lost", read_back(2000, true, true), "注释已满：归档注释未记下修改时间"},
        {"both times lost", read_back(2000, true, false), "注释已满：归档注释未记下创建时间和修改时间"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        EXPECT_EQ(utils::comment_full_note(2000, test.comment, "项目资料.md5"), test.note);
    }
}

// The archive's MD5 is taken as it is written, also over the data of a large entry that went to the
// disk before its header was filled in.
TEST_F(FolderArchiving, WritesTheArchiveAndBothManifests)
{
    std::mt19937 random_bytes(7);  // bytes that do not shrink: more than the writer gathers in memory
    std::string large(3u << 20, '\0');
    for (char& c : large) c = static_cast<char>(random_bytes());
    temp.write("proj/sub/large.bin", large);
    StepsListener listener;
    ASSERT_EQ(go(listener), utils::ArchivingOutcome::written);
    EXPECT_EQ(read_bytes(temp.native() / "proj.zip.md5"),
              *utils::get_file_md5(temp.shown("proj.zip")) + " *proj.zip\r\n");
    EXPECT_EQ(listener.messages, (std::vector<std::string>{"备份文件成功！" + temp.shown("proj.zip"),
                                                           "MD5生成成功！" + temp.shown("proj.md5"),
                                                           "MD5生成成功！" + temp.shown("proj.zip.md5")}));
    EXPECT_EQ(names_in(temp.native()), (std::set<std::string>{"proj", "proj.zip", "proj.md5", "proj.zip.md5"}));
}

// The record's times enclose the reading of the files: the start is taken before the first file is read
// and the end after the last, so a second that turns while they are read lies between the two.
TEST_F(FolderArchiving, TheRecordsTimesEncloseTheReadingOfTheFiles)
{
    StepsListener listener;
    std::string reading_seen;
    std::string reading_later;
    listener.during_read = [&](const utils::Progress&) {
        if (!reading_seen.empty()) return;
        reading_seen = utils::get_current_time();
        do {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            reading_later = utils::get_current_time();
        } while (reading_later == reading_seen);
    };
    ASSERT_EQ(go(listener), utils::ArchivingOutcome::written);
    ASSERT_FALSE(reading_seen.empty());

    const utils::RecordReadBack record = utils::read_record(utils::ZipReading(temp.shown("proj.zip")).comment());
    ASSERT_TRUE(record.started && record.ended);
    // The stamps sort as text.
    EXPECT_LE(*record.started, reading_seen);
    EXPECT_LE(reading_later, *record.ended);
}

// A file written to while GO reads it (a log, a document being saved) fails GO, naming it: its bytes
// may be torn. Nothing is written, the earlier outputs stay, and the record keeps only the lines of the
// files before it. The file is large, so that it is read chunk by chunk and the change comes between
// two of its chunks.
TEST_F(FolderArchiving, AFileChangedWhileItIsReadFailsGoNamingIt)
{
    const struct {
        const char* change;
        std::function<void(const fs::path&)> make;
    } cases[] = {
        {"its time changed, its size kept",
         [](const fs::path& file) { fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(5)); }},
        {"bytes appended", [](const fs::path& file) { std::ofstream(file, std::ios::app) << "more"; }},
        {"cut short", [](const fs::path& file) { fs::resize_file(file, 1u << 20); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        TempFolder case_temp;
        case_temp.write("proj/a.txt", "first");
        // Past what the archive holds in flight, so that it is still being read when the change comes.
        const fs::path large = case_temp.write("proj/sub/large.log", std::string(64u << 20, 'x'));
        StepsListener first;
        utils::reset_shared_state();
        ASSERT_EQ(utils::archive_folder("ana", case_temp.shown("proj"), first), utils::ArchivingOutcome::written);
        const std::vector<std::string> earlier = {read_bytes(case_temp.native() / "proj.zip"),
                                                  read_bytes(case_temp.native() / "proj.md5")};

        StepsListener listener;
        bool changed = false;
        listener.during_read = [&](const utils::Progress& progress) {
            if (changed || progress.current_file != case_temp.shown("proj/sub/large.log")) return;
            c.make(large);
            changed = true;
        };
        utils::reset_shared_state();
        try {
            utils::archive_folder("ana", case_temp.shown("proj"), listener);
            ADD_FAILURE() << "no error";
        } catch (const utils::FileError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "cannot read file " + case_temp.shown("proj/sub/large.log") + ": it changed while it was read");
        }
        EXPECT_TRUE(changed);
        EXPECT_TRUE(listener.messages.empty());
        EXPECT_EQ(utils::md5s.size(), 1u);
        EXPECT_TRUE(utils::info.empty());
        EXPECT_EQ((std::vector<std::string>{read_bytes(case_temp.native() / "proj.zip"),
                                            read_bytes(case_temp.native() / "proj.md5")}),
                  earlier);
        EXPECT_EQ(names_in(case_temp.native()), (std::set<std::string>{"proj", "proj.zip", "proj.md5", "proj.zip.md5"}));
    }
}

// A file the archive cannot hold (dated before 1980) fails the archive step, but only once the record,
// made from every file read, is shown: the record lists the files after it too. No manifest is written
// and the earlier outputs stay.
TEST_F(FolderArchiving, AFileTheArchiveCannotHoldFailsItAfterTheWholeRecord)
{
    StepsListener first;
    ASSERT_EQ(go(first), utils::ArchivingOutcome::written);
    const std::vector<std::string> earlier = outputs();
    const fs::path old = temp.write("proj/a.txt", "dated 1970");
    const std::chrono::sys_seconds second_of_january_1970{std::chrono::sys_days{std::chrono::year{1970} / 1 / 2}};
    fs::last_write_time(old, std::chrono::file_clock::from_sys(second_of_january_1970));

    StepsListener listener;
    EXPECT_EQ(go(listener), utils::ArchivingOutcome::failed);
    ASSERT_EQ(listener.messages.size(), 1u);
    EXPECT_NE(listener.messages[0].find(temp.shown("proj/a.txt") + "：修改时间不在 1980 至 2107 年之间"), std::string::npos)
        << listener.messages[0];
    EXPECT_NE(listener.messages[0].find("（its modification time is outside 1980..2107"), std::string::npos)
        << listener.messages[0];
    EXPECT_EQ(utils::md5s.size(), 2u);
    EXPECT_NE(utils::record_text(utils::info).find("*\\proj\\sub\\b.txt"), std::string::npos);
    EXPECT_EQ(outputs(), earlier);
    EXPECT_EQ(names_in(temp.native()), (std::set<std::string>{"proj", "proj.zip", "proj.md5", "proj.zip.md5"}));
}

// A failure once the archive is complete but before the manifests are (here the caller's own, as the
// manifest step begins) leaves the earlier archive and manifests together, byte for byte: nothing
// replaces its earlier file until all three outputs are complete.
TEST_F(FolderArchiving, AFailureBeforeTheRenamesKeepsTheEarlierThreeOutputs)
{
    StepsListener first;
    ASSERT_EQ(go(first), utils::ArchivingOutcome::written);
    const std::vector<std::string> earlier = outputs();
    temp.write("proj/a.txt", "changed since");

    struct FailingAtManifests : StepsListener {
        void manifest_files_begun() override
        {
            throw utils::FileError("cannot write", "proj.md5", "No space left on device");
        }
    } listener;
    utils::reset_shared_state();
    EXPECT_EQ(utils::archive_folder("ana", temp.shown("proj"), listener), utils::ArchivingOutcome::failed);
    ASSERT_EQ(listener.messages.size(), 1u);
    EXPECT_NE(listener.messages[0].find("No space left on device"), std::string::npos) << listener.messages[0];
    EXPECT_EQ(outputs(), earlier);
    EXPECT_EQ(names_in(temp.native()), (std::set<std::string>{"proj", "proj.zip", "proj.md5", "proj.zip.md5"}));
}

// An output's name taken by what no file can replace (a folder; on POSIX a FIFO) fails GO before any
// file is read, naming that output (the recovery index's too, when GO makes recovery data); the other
// outputs stay as they were.
TEST_F(FolderArchiving, AnOutputNameThatNoFileCanTakeIsRefusedBeforeReading)
{
    struct Case {
        const char* output;
        std::function<void(const fs::path&)> make;
        const char* cause;
        utils::ArchivingOptions options{};
    };
    std::vector<Case> cases = {
        {"proj.zip", [](const fs::path& at) { fs::create_directory(at); }, "a folder has that name"},
        {"proj.md5", [](const fs::path& at) { fs::create_directory(at); }, "a folder has that name"},
        {"proj.zip.par2", [](const fs::path& at) { fs::create_directory(at); }, "a folder has that name", {5}},
    };
#ifndef _WIN32
    cases.push_back({"proj.zip.md5", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); },
                     "something that is not a regular file has that name"});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        StepsListener first;
        ASSERT_EQ(go(first), utils::ArchivingOutcome::written);
        const std::vector<std::string> earlier = outputs();
        fs::remove(temp.native() / c.output);
        c.make(temp.native() / c.output);

        StepsListener listener;
        bool read = false;
        listener.during_read = [&](const utils::Progress&) { read = true; };
        utils::reset_shared_state();
        try {
            utils::archive_folder("ana", temp.shown("proj"), listener, c.options);
            ADD_FAILURE() << "no error";
        } catch (const utils::FileError& e) {
            EXPECT_EQ(std::string(e.what()), "cannot write " + temp.shown(c.output) + ": " + c.cause);
        }
        EXPECT_FALSE(read);
        EXPECT_TRUE(listener.messages.empty());
        EXPECT_TRUE(utils::md5s.empty());
        for (std::size_t i = 0; i < earlier.size(); ++i) {
            const char* name = std::array{"proj.zip", "proj.md5", "proj.zip.md5"}[i];
            if (name != std::string(c.output)) {
                EXPECT_EQ(read_bytes(temp.native() / name), earlier[i]) << name;
            }
        }
        fs::remove(temp.native() / c.output);
    }
}

// A folder renamed or unplugged since the pick, or GO before any pick (on the prompt text): the
// archive step fails naming it, and nothing beside it is replaced or written.
TEST_F(FolderArchiving, AFolderThatIsNotThereFailsAndKeepsTheEarlierOutputs)
{
    StepsListener first;
    ASSERT_EQ(go(first), utils::ArchivingOutcome::written);
    const std::vector<std::string> earlier = outputs();

    fs::rename(temp.native() / "proj", temp.native() / "renamed");
    for (const std::string& path : {temp.shown("proj"), std::string("点击文本框获取文件名路径...")}) {
        SCOPED_TRACE(path);
        StepsListener listener;
        utils::reset_shared_state();
        EXPECT_EQ(utils::archive_folder("ana", path, listener), utils::ArchivingOutcome::failed);
        ASSERT_EQ(listener.messages.size(), 1u);
        EXPECT_NE(listener.messages[0].find("无法归档文件夹 " + path + "：文件夹不存在（folder not found）"),
                  std::string::npos)
            << listener.messages[0];
    }
    EXPECT_EQ(outputs(), earlier);
    EXPECT_EQ(names_in(temp.native()), (std::set<std::string>{"renamed", "proj.zip", "proj.md5", "proj.zip.md5"}));
    EXPECT_FALSE(fs::exists(test_support::from_utf8("点击文本框获取文件名路径....zip")));
}

// Temporary files that killed runs left beside the outputs are removed by the next run; one that a
// running run holds stays, and so does a file that only looks a little like one.
TEST_F(FolderArchiving, AbandonedTemporaryFilesAreRemovedButNotOnesInUse)
{
    for (const char* abandoned : {"proj.zip.tmp-0123456789abcdef", "proj.md5.tmp-00000000ffffffff",
                                  "proj.zip.md5.tmp-fedcba9876543210"})
        temp.write(abandoned, "left by a killed run");
    temp.write("proj.zip.tmp-mine", "not named like ours");
    const utils::platform::OutputFile in_use(temp.shown("proj.zip.tmp-aaaaaaaaaaaaaaaa"),
                                             utils::platform::OutputFile::Creation::new_locked);

    StepsListener listener;
    ASSERT_EQ(go(listener), utils::ArchivingOutcome::written);
    EXPECT_EQ(names_in(temp.native()), (std::set<std::string>{"proj", "proj.zip", "proj.md5", "proj.zip.md5",
                                                              "proj.zip.tmp-mine", "proj.zip.tmp-aaaaaaaaaaaaaaaa"}));
}

// GO removes the recovery data of the archive it replaces and nothing else: only files named as its
// index or a volume are (par2cmdline's "vol<digits>+<digits>"), and of those only the ones whose packets
// describe a set for proj.zip. A user's notes, another archive's recovery data (also under a volume's
// name) and proj.zip's own set under another name stay byte for byte, through two GOs of which the
// second makes a volume of another name than the first.
TEST_F(FolderArchiving, GoRemovesOnlyTheRecoveryDataOfTheArchiveItReplaces)
{
    temp.write("proj.zip.bak", random_bytes(5 * 4096, 3));
    utils::PreparedRecovery bak(temp.shown("proj.zip.bak"), temp.shown("proj.zip.bak"), 30);
    bak.commit();
    ASSERT_EQ(bak.files().paths,
              (std::vector<std::string>{temp.shown("proj.zip.bak.par2"), temp.shown("proj.zip.bak.vol00+02.par2")}));
    fs::copy_file(temp.native() / "proj.zip.bak.vol00+02.par2", temp.native() / "proj.zip.vol07+02.par2");
    temp.write("proj.zip.notes.par2", "what the recovery data is for\n");
    temp.write("proj.zip.vol01+01.par2", "not PAR2 at all\n");
    std::set<std::string> users = {"proj.zip.bak", "proj.zip.bak.par2", "proj.zip.bak.vol00+02.par2",
                                   "proj.zip.vol07+02.par2", "proj.zip.notes.par2", "proj.zip.vol01+01.par2"};
    std::map<std::string, std::string> before = files(users);
    StepsListener first;
    ASSERT_EQ(go_with_recovery(first, 5), utils::ArchivingOutcome::written);
    EXPECT_EQ(files(users), before);
    fs::copy_file(temp.native() / "proj.zip.vol00+01.par2", temp.native() / "proj.zip.old.par2");
    users.insert("proj.zip.old.par2");
    before = files(users);

    // 40,000 bytes that do not shrink: 10 slices, 3 of them recovery slices at 30 %.
    temp.write("proj/c.bin", random_bytes(40'000, 4));
    StepsListener second;
    ASSERT_EQ(go_with_recovery(second, 30), utils::ArchivingOutcome::written);
    std::set<std::string> expected = users;
    expected.insert({"proj", "proj.zip", "proj.md5", "proj.zip.md5", "proj.zip.par2", "proj.zip.vol00+03.par2"});
    EXPECT_EQ(names_in(temp.native()), expected);
    EXPECT_EQ(files(users), before);
    // What GO put in place is the new archive's recovery data, read on its own: beside the user's copy of
    // the earlier volume a reader may take either set.
    temp.make_folder("alone");
    for (const char* name : {"proj.zip", "proj.zip.par2", "proj.zip.vol00+03.par2"})
        fs::copy_file(temp.native() / name, temp.native() / "alone" / name);
    const std::optional<utils::RecoverySet> set = utils::read_recovery_set(temp.shown("alone/proj.zip"));
    ASSERT_TRUE(set);
    EXPECT_EQ(set->description.file_md5, utils::md5_digest(*utils::get_file_md5(temp.shown("proj.zip"))));
    EXPECT_EQ(set->slices.size(), 3u);

    // Without recovery data GO removes the archive's set alone, and still only that.
    StepsListener without;
    ASSERT_EQ(go(without), utils::ArchivingOutcome::written);
    expected.insert("alone");
    expected.erase("proj.zip.par2");
    expected.erase("proj.zip.vol00+03.par2");
    EXPECT_EQ(names_in(temp.native()), expected);
    EXPECT_EQ(files(users), before);
}

// A name the recovery volume cannot take, known once the archive is finished, fails GO before any
// output replaces its earlier file: the earlier archive, manifests and recovery files stay byte for
// byte, and no temporary file is left.
TEST_F(FolderArchiving, ANameTheRecoveryVolumeCannotTakeFailsGoBeforeAnythingIsReplaced)
{
    struct Case {
        std::function<void(const fs::path&)> make;
        const char* cause;
    };
    std::vector<Case> cases = {
        {[](const fs::path& at) { fs::create_directory(at); }, "a folder has that name"},
    };
#ifndef _WIN32
    cases.push_back({[](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); },
                     "something that is not a regular file has that name"});
#endif
    StepsListener first;
    ASSERT_EQ(go_with_recovery(first, 30), utils::ArchivingOutcome::written);
    const std::map<std::string, std::string> earlier =
        files({"proj.zip", "proj.md5", "proj.zip.md5", "proj.zip.par2", "proj.zip.vol00+01.par2"});
    // 10 slices now, so that the volume is proj.zip.vol00+03.par2.
    temp.write("proj/c.bin", random_bytes(40'000, 4));
    const std::string volume = "proj.zip.vol00+03.par2";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cause);
        c.make(temp.native() / volume);
        StepsListener listener;
        EXPECT_EQ(go_with_recovery(listener, 30), utils::ArchivingOutcome::failed);
        ASSERT_EQ(listener.messages.size(), 1u);
        EXPECT_NE(listener.messages[0].find(temp.shown(volume)), std::string::npos) << listener.messages[0];
        EXPECT_NE(listener.messages[0].find(c.cause), std::string::npos) << listener.messages[0];
        EXPECT_EQ(files({"proj.zip", "proj.md5", "proj.zip.md5", "proj.zip.par2", "proj.zip.vol00+01.par2"}), earlier);
        EXPECT_EQ(names_in(temp.native()), (std::set<std::string>{"proj", "proj.zip", "proj.md5", "proj.zip.md5",
                                                                  "proj.zip.par2", "proj.zip.vol00+01.par2", volume}));
        fs::remove(temp.native() / volume);
    }
}

// Temporary files of the recovery files that killed runs left (GO with recovery data, protect) are removed
// by the next GO, with or without recovery data, and by protect: the index's, the volume's being
// written and another volume's. One that a running run holds stays, and so does a temporary file of
// another archive's recovery data.
TEST_F(FolderArchiving, AbandonedRecoveryTemporariesAreRemovedButNotOnesInUse)
{
    StepsListener first;
    ASSERT_EQ(go(first), utils::ArchivingOutcome::written);
    const utils::platform::ReplacementFile in_use(temp.shown("proj.zip.vol00+01.par2"));
    const std::string in_use_name = utils::last_component(in_use.temporary_path());
    struct Case {
        const char* run;
        std::function<void()> run_it;
        bool makes_recovery_data;
    };
    const Case cases[] = {
        {"GO with recovery data", [&] { StepsListener l; ASSERT_EQ(go_with_recovery(l, 5), utils::ArchivingOutcome::written); }, true},
        {"protect", [&] { ASSERT_EQ(utils::protect_archive(temp.shown("proj.zip"), 5).outcome, utils::ProtectOutcome::made); }, true},
        {"GO", [&] { StepsListener l; ASSERT_EQ(go(l), utils::ArchivingOutcome::written); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.run);
        for (const char* abandoned : {"proj.zip.par2.tmp-0123456789abcdef", "proj.zip.vol00+01.par2.tmp-00000000ffffffff",
                                      "proj.zip.vol00+03.par2.tmp-fedcba9876543210"})
            temp.write(abandoned, "left by a killed run");
        temp.write("proj.zip.bak.par2.tmp-0123456789abcdef", "another archive's");
        c.run_it();
        std::set<std::string> expected = {"proj", "proj.zip", "proj.md5", "proj.zip.md5", in_use_name,
                                          "proj.zip.bak.par2.tmp-0123456789abcdef"};
        if (c.makes_recovery_data) expected.insert({"proj.zip.par2", "proj.zip.vol00+01.par2"});
        EXPECT_EQ(names_in(temp.native()), expected);
    }
}

// One character without a GBK form names itself and where it is, in one line, however long the record.
TEST_F(FolderArchiving, ACharacterWithoutAGbkFormIsNamedWithWhereItIs)
{
    temp.write("proj/more/ä.txt", "umlaut");
    for (int i = 0; i < 2000; ++i) temp.write("proj/many/" + std::to_string(i) + ".txt", "x");
    const struct {
        const char* name;
        const char* message_part;
    } cases[] = {
        {"김민준", "no GBK form for \"김\" (U+AE40) in the name field"},
        {"ana", "no GBK form for \"ä\" (U+00E4) in the line of *\\proj\\more\\ä.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StepsListener listener;
        utils::reset_shared_state();
        EXPECT_EQ(utils::archive_folder(c.name, temp.shown("proj"), listener), utils::ArchivingOutcome::failed);
        ASSERT_EQ(listener.messages.size(), 1u);
        const std::string& report = listener.messages[0];
        const std::string first_line = report.substr(0, report.find('\n'));
        EXPECT_EQ(first_line, std::string("有字符无法转换为所需的编码（") + c.message_part + "）");
        EXPECT_EQ(report.substr(first_line.size(), 19), "\n  EncodingError in") << report;
        EXPECT_LT(report.size(), 500u) << report.substr(0, 1000);
    }
}

#ifndef _WIN32
// A file name holding a backslash would read as more path components (and "..\..\x" would reach a file
// outside the folder), and a line break would break a manifest line: the listing, the manifest lines
// and the archive refuse the folder, naming it and the name with those bytes escaped.
TEST_F(FolderArchiving, NamesAWindowsPathCannotCarryAreRefused)
{
    const struct {
        const char* name;
        const char* escaped;
    } cases[] = {
        {"..\\..\\outside.txt", "..\\x5C..\\x5Coutside.txt"},
        {"line\nbreak", "line\\x0Abreak"},
        {"carriage\rreturn", "carriage\\x0Dreturn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.escaped);
        TempFolder case_temp;
        case_temp.write("outside.txt", "must never be read");
        case_temp.write("proj/a.txt", "a");
        case_temp.write(std::string("proj/sub/") + c.name, "hostile");
        const std::string folder = case_temp.shown("proj");
        const std::string expected = "cannot list folder " + case_temp.shown("proj/sub") + ": it holds the name \"" +
                                     c.escaped + "\", which a Windows path cannot carry";

        test_support::RecordingTable table;
        const std::function<void()> steps[] = {
            [&] { utils::get_file_info(folder, table, "ana"); },
            [&] { utils::create_md5_info(folder); },
            [&] { utils::compressFolder(folder); },
        };
        for (const auto& step : steps) {
            utils::reset_shared_state();
            try {
                step();
                ADD_FAILURE() << "no error";
            } catch (const utils::FileError& e) {
                EXPECT_EQ(std::string(e.what()), expected);
            }
        }
        EXPECT_FALSE(fs::exists(case_temp.native() / "proj.zip"));
    }
}

// What is not a regular file is known from the listing and never opened: opening a device or a FIFO
// can have effects of its own (a tape rewinds, a writer waiting at a FIFO goes on).
TEST_F(FolderArchiving, WhatIsNotARegularFileIsNeverOpened)
{
    const fs::path fifo = temp.native() / "proj/sub/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int opens = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(::inotify_add_watch(opens, fifo.c_str(), IN_OPEN), 0);

    test_support::RecordingTable table;
    utils::get_file_info(temp.shown("proj"), table, "ana");  // the table passes it over
    EXPECT_THROW(utils::create_md5_info(temp.shown("proj")), utils::FileError);
    EXPECT_THROW(utils::compressFolder(temp.shown("proj")), utils::FileError);

    char events[4096];
    EXPECT_EQ(::read(opens, events, sizeof events), -1) << "the FIFO was opened";
    ::close(opens);
}

// A file whose path is longer than the system opens whole, in a folder whose own path is not: it cannot
// be read, whatever its size (a small one would otherwise be read relative to its folder), so GO
// fails naming it instead of archiving some such files and failing on others.
TEST_F(FolderArchiving, AFileWhosePathIsTooLongFailsGoWhateverItsSize)
{
    for (const std::size_t size_bytes : {std::size_t{10}, std::size_t{1} << 20}) {
        SCOPED_TRACE(size_bytes);
        TempFolder case_temp;
        case_temp.write("proj/a.txt", "a");
        fs::path folder = case_temp.native() / "proj";
        while (folder.native().size() < 3900) folder /= std::string(200, 'd');
        fs::create_directories(folder);
        const std::string name(250, 'f');
        ASSERT_GE(folder.native().size() + 1 + name.size(), std::size_t{PATH_MAX});
        const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        const int file_fd = ::openat(folder_fd, name.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_EQ(::ftruncate(file_fd, static_cast<off_t>(size_bytes)), 0);
        ::close(file_fd);
        ::close(folder_fd);

        StepsListener listener;
        utils::reset_shared_state();
        try {
            utils::archive_folder("ana", case_temp.shown("proj"), listener);
            ADD_FAILURE() << "no error";
        } catch (const utils::FileError& e) {
            EXPECT_NE(std::string(e.what()).find(name + ": File name too long"), std::string::npos) << e.what();
        }
        EXPECT_EQ(names_in(case_temp.native()), (std::set<std::string>{"proj"}));
    }
}

// The chosen path is a link to the folder that holds it, so the outputs land inside the folder under
// other paths than their own: they are still left out, by identity, and GO does not archive its own
// earlier archive or manifests.
TEST_F(FolderArchiving, OwnOutputsReachedThroughALinkStayOut)
{
    fs::create_directory_symlink(temp.native() / "proj", temp.native() / "proj" / "self");
    const std::string chosen = temp.shown("proj/self");
    for (int run = 0; run < 2; ++run) {
        StepsListener listener;
        utils::reset_shared_state();
        ASSERT_EQ(utils::archive_folder("ana", chosen, listener), utils::ArchivingOutcome::written)
            << listener.messages.back();
    }
    EXPECT_EQ(utils::md5s.size(), 2u);
    std::vector<std::string> names = entry_names(temp.native() / "proj" / "self.zip");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "sub/b.txt"}));
}
#endif
