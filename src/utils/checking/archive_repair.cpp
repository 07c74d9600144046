#include "utils/checking/archive_repair.h"

#include <memory>
#include <optional>

#include "utils/base/errors.h"
#include "utils/base/foreign_input.h"
#include "utils/base/serial_work.h"
#include "utils/base/shown_paths.h"
#include "utils/checking/archive_check.h"
#include "utils/checking/archive_locks.h"
#include "utils/platform/file_io.h"
#include "utils/platform/file_system.h"
#include "utils/platform/replacement_file.h"
#include "utils/reading/manifest_reading.h"
#include "utils/recovery/par2_reading.h"
#include "utils/recovery/recovery_files.h"
#include "utils/recovery/slice_repair.h"
#include "utils/recovery/whole_file_hashing.h"

namespace utils {

namespace {

constexpr const char* repair_action = "cannot repair file";
constexpr std::size_t copy_piece_bytes = 1 << 20;

// The archive's slices against the set; a missing archive has every slice damaged.
RecoveryFacts facts_of(const platform::InputFile* archive, const RecoverySet& set, const WorkControl& control)
{
    RecoveryFacts facts;
    facts.slices = set.description.slices.size();
    facts.recovery_slices = set.slices.size();
    facts.slice_bytes = set.description.slice_bytes;
    if (archive) {
        facts.damaged_slices = damaged_slices(*archive, set.description, control);
        facts.length_differs = archive->size_bytes() != set.description.file_bytes;
    } else {
        for (std::uint32_t index = 0; index < facts.slices; ++index) facts.damaged_slices.push_back(index);
        facts.length_differs = true;
    }
    return facts;
}

// Whether the archive is one every entry of which checks against its record: what a ZIP archive is
// when it is whole, whatever its recovery data says. An archive that cannot be read is not.
bool checks_whole(const std::string& archive_shown, const WorkControl& control)
{
    try {
        const CheckReport report = check_archive(archive_shown, control);
        if (report.unreadable) return false;
        for (std::size_t index = 0; index < report.files.size(); ++index)
            if (report.files.state(index) != FileState::ok && report.files.state(index) != FileState::unrecorded)
                return false;
        return true;
    } catch (const FileError&) {
        return false;
    } catch (const ForeignInput&) {
        return false;
    }
}

// Checks the rebuilt archive at rebuilt_shown as a stranger's file would be: by every hash the set
// records of it, then by the archive's manifest or, without one, by a check of the whole archive.
// written_md5 is the MD5 of the bytes the rebuild wrote: the file itself is read once, for its length,
// its first 16 KiB and every slice's MD5, which together cover each of its bytes as it lies on the disk.
// Throws std::runtime_error naming the archive when it fails any.
RepairEvidence check_rebuilt(const std::string& rebuilt_shown, const std::string& archive_shown, const RecoverySet& set,
                             const std::optional<Md5Digest>& recorded, const Md5Digest& written_md5,
                             const WorkControl& control)
{
    const auto refuse = [&](const std::string& cause) {
        throw FileError(repair_action, archive_shown, "the rebuilt archive " + cause + "; nothing was changed");
    };
    {
        const platform::InputFile rebuilt(rebuilt_shown);
        if (rebuilt.size_bytes() != set.description.file_bytes || first_16k_md5_of(rebuilt, archive_shown) != set.description.first_16k_md5 ||
            !damaged_slices(rebuilt, set.description, control).empty())
            refuse("does not match its recovery data");
    }
    if (written_md5 != set.description.file_md5) refuse("does not match its recovery data");
    if (recorded) {
        if (written_md5 != *recorded) refuse("does not match " + last_component(archive_shown) + ".md5");
        return RepairEvidence::archive_manifest;
    }
    if (!checks_whole(rebuilt_shown, control)) refuse("does not check as a whole ZIP archive");
    return RepairEvidence::archive_check;
}

// Puts the damaged archive's bytes under kept_shown, replacing an earlier file there, while the
// archive keeps its name: a second name of the same file where the file system has them, else a copy.
// The earlier file is removed before the second name is made, not replaced through a temporary name:
// a temporary second name of the archive would be locked with it, and no later run could tell it was
// left by a killed one. A kill in between leaves the damaged bytes under the archive's name, from
// which the next repair keeps them again. Called with the archive closed: Windows removes and
// replaces no name of a file that is open.
void keep_damaged(const std::string& archive_shown, const std::string& kept_shown, const WorkControl& control)
{
    platform::remove_file_quietly(kept_shown);
    if (platform::link_file(archive_shown, kept_shown)) return;
    platform::ReplacementFile copy(kept_shown);
    {
        const platform::InputFile damaged(archive_shown);
        std::string piece(copy_piece_bytes, '\0');
        for (std::uint64_t offset = 0; offset < damaged.size_bytes();) {
            const std::size_t got = damaged.read_at(offset, piece.data(), piece.size());
            if (got == 0) throw FileError("cannot read file", archive_shown, "it changed while it was read");
            copy.out().write(piece.data(), got);
            offset += got;
            control.check_cancel();
        }
    }
    copy.commit();
}

}  // namespace

std::optional<RecoveryFacts> check_recovery(const std::string& archive_shown, const WorkControl& control)
{
    const std::optional<RecoverySet> set = read_recovery_set(archive_shown, recorded_archive_md5(archive_shown), control);
    if (!set) return std::nullopt;
    const std::unique_ptr<platform::InputFile> archive = platform::InputFile::open_if_regular(archive_shown);
    return facts_of(archive.get(), *set, control);
}

RepairResult repair_archive(const std::string& archive_shown, const WorkControl& control)
{
    const ArchiveLocks locks(archive_shown, repair_action);
    if (const std::optional<std::string> cause = platform::unreplaceable_by_output(archive_shown))
        throw FileError(repair_action, archive_shown, *cause);
    const std::string kept_shown = archive_shown + ".damaged";
    // Runs of repair that were killed leave their temporary files; this one holds the locks.
    platform::remove_abandoned_temporary_files(archive_shown);
    platform::remove_abandoned_temporary_files(kept_shown);

    const std::optional<Md5Digest> recorded = recorded_archive_md5(archive_shown);
    const std::optional<RecoverySet> set = read_recovery_set(archive_shown, recorded, control);
    if (!set) throw ForeignInput("no recovery data beside " + archive_shown + " (" + archive_shown + ".par2)");
    std::unique_ptr<platform::InputFile> archive = platform::InputFile::open_if_regular(archive_shown);
    // The archive's own MD5, for a manifest to tell whether it is whole after all, is taken in a read
    // of its own in file order while its slices are hashed on the other cores.
    std::optional<WholeFileHashing> in_order;
    if (archive && recorded) in_order.emplace(*archive, archive_shown, set->description.slice_bytes);
    RepairResult result;
    result.facts = facts_of(archive.get(), *set, control);
    if (result.facts.whole()) return result;
    // Recovery data that calls slices of a whole archive damaged describes other bytes (an older
    // archive of the name, or a forgery): rebuilding from it would replace the archive with those.
    // Without a manifest, a set none of whose slices agrees with the archive is not shown to be its.
    if (archive && !recorded && result.facts.damaged_slices.size() == result.facts.slices)
        throw FileError(repair_action, archive_shown, "none of its slices matches its recovery data");
    if (archive && !result.facts.damaged_slices.empty()) {
        bool whole = false;
        if (in_order) {
            try {
                Progress progress;
                progress.bytes_total = set->description.file_bytes;
                progress.current_file = archive_shown;
                whole = in_order->wait(control, progress).file_md5 == *recorded;
            } catch (const FileError&) {
                whole = false;  // an archive that cannot be read whole is not whole
            }
        } else {
            whole = checks_whole(archive_shown, control);
        }
        in_order.reset();
        if (whole)
            throw FileError(repair_action, archive_shown,
                            recorded ? "it matches its manifest; its recovery data describes other bytes"
                                     : "it checks whole; its recovery data describes other bytes");
    }
    if (!result.facts.repairable()) {
        result.outcome = RepairOutcome::beyond_repair;
        return result;
    }

    platform::ReplacementFile rebuilt(archive_shown);
    const Md5Digest written_md5 = rebuild_file(archive.get(), *set, result.facts.damaged_slices, rebuilt.out(), control);
    {
        // The rebuilt archive is flushed to the disk while it is checked from the system's cache: both
        // are done before it takes the archive's name.
        rebuilt.out().pass_gathered();
        SerialWork flushing;
        flushing.submit([&rebuilt] { rebuilt.complete(); });
        result.evidence = check_rebuilt(rebuilt.temporary_path(), archive_shown, *set, recorded, written_md5, control);
        flushing.wait_until(0);
    }
    // The last moment a cancel leaves everything as it was.
    control.check_cancel();
    if (archive) {
        archive.reset();
        platform::copy_file_attributes(archive_shown, rebuilt.temporary_path());
        keep_damaged(archive_shown, kept_shown, control);
        result.damaged_kept = kept_shown;
    }
    rebuilt.commit();
    result.outcome = RepairOutcome::repaired;
    return result;
}

}  // namespace utils
