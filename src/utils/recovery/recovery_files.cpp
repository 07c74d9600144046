/*
 * Writes the PAR2 index and volume that let a damaged archive be repaired, and recognises and
 * removes such files beside it. A plan fixes the slice size and counts from the archive's length.
 * The recovery slices then come from a RecoveryStream that holds them in memory, from a band pass
 * over the finished file when they are too many to hold, or from both, the pass making those the
 * stream lacks. The constructors write and complete both files under temporary names, after
 * checking that the archive stayed the same between reads, and commit() then puts them in place.
 */
#include "utils/recovery/recovery_files.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>

#include "utils/base/errors.h"
#include "utils/base/shown_paths.h"
#include "utils/platform/file_io.h"
#include "utils/platform/file_system.h"
#include "utils/platform/md5.h"
#include "utils/platform/replacement_file.h"
#include "utils/recovery/par2_packets.h"
#include "utils/recovery/par2_reading.h"
#include "utils/recovery/recovery_bands.h"
#include "utils/recovery/recovery_stream.h"
#include "utils/recovery/whole_file_hashing.h"

namespace utils {

namespace {

constexpr std::uint64_t sector_bytes = 4096;
// A target rather than a hard limit: the slice size is chosen to give at most this many slices,
// but an archive so large that the size is clamped to par2::most_slice_bytes gets more.
constexpr std::uint64_t most_input_slices = 500;
constexpr std::size_t read_bytes = 1u << 20;

std::uint64_t round_up(std::uint64_t value, std::uint64_t unit)
{
    // Rounds up to a multiple of unit: 5000 with unit 4096 gives 8192, and 0 stays 0. The sum must
    // fit in 64 bits.
    return (value + unit - 1) / unit * unit;
}

std::uint32_t recovery_slices_for(std::uint64_t file_bytes, std::uint64_t slice_bytes, unsigned percent)
{
    // An empty file still counts as one input slice, so there is something to protect and to
    // divide by.
    const std::uint64_t input_slices = std::max<std::uint64_t>(1, (file_bytes + slice_bytes - 1) / slice_bytes);
    // Adding 99 rounds the percentage up, with at least one slice: 245 input slices at 10 percent
    // give (2450 + 99) / 100 = 25.
    return static_cast<std::uint32_t>(std::max<std::uint64_t>(1, (input_slices * percent + 99) / 100));
}

std::uint32_t recovery_slices_held(std::uint64_t slice_bytes, std::uint64_t held_bytes = recovery_bytes_held)
{
    // At least one, even when a single slice is larger than held_bytes, so a stream can be made
    // for any slice size.
    return static_cast<std::uint32_t>(std::max<std::uint64_t>(1, held_bytes / slice_bytes));
}

// Passes every byte of file to stream. Throws FileError when the file is not as long as when it was
// opened.
void read_into(const platform::InputFile& file, const std::string& archive_shown, RecoveryStream& stream,
               Progress& progress, const WorkControl& control)
{
    std::string piece(read_bytes, '\0');
    for (std::uint64_t offset = 0; offset < file.size_bytes();) {
        const std::size_t got = file.read_at(offset, piece.data(), piece.size());
        if (got == 0) throw FileError("cannot read file", archive_shown, "it changed while it was read");
        // Cut to the length seen at opening, so that bytes appended since do not reach the stream
        // and its total can be compared with size_bytes().
        const std::string_view bytes(piece.data(), static_cast<std::size_t>(std::min<std::uint64_t>(got, file.size_bytes() - offset)));
        stream.add(bytes);
        offset += bytes.size();
        progress.bytes_done += bytes.size();
        control.update(progress);
    }
    stream.finish();
}

// The entries of the folder that holds the archive at archive_shown.
std::vector<platform::FolderEntry> entries_beside(const std::string& archive_shown)
{
    return platform::list_folder(folder_holding(archive_shown));
}

// The CRC-32s in slice order, the form in which two reads of the same file are compared; a
// differing number of slices makes the lists unequal too.
std::vector<std::uint32_t> crc32s_of(const std::vector<Par2Description::Slice>& slices)
{
    std::vector<std::uint32_t> crc32s;
    for (const Par2Description::Slice& slice : slices) crc32s.push_back(slice.crc32);
    return crc32s;
}

// Makes bands.count recovery slices of file in one band pass and writes them into volume, their
// packets one after another from packets_at: each band at its place as it is finished, then each
// packet's start, once its MD5 is known. Returns the slices' checksums, as make_recovery_bands.
std::vector<Par2Description::Slice> write_recovery_bands(const platform::InputFile& file, const std::string& archive_shown,
                                                         const Md5Digest& set_id, const RecoveryBands& bands,
                                                         std::uint64_t packets_at, platform::OutputFile& volume,
                                                         Progress& progress, const WorkControl& control)
{
    // The distance from one recovery packet to the next in the volume. It is the same for each of
    // them, so a band's place can be worked out before its neighbours are written.
    const std::uint64_t packet_bytes = par2_recovery_packet_bytes(bands.slice_bytes);
    // One MD5 per packet, fed by the lane that makes its slice, band after band in order.
    std::deque<platform::Md5> packet_md5s;
    for (std::uint32_t r = 0; r < bands.count; ++r) {
        // The packet's MD5 covers these bytes ahead of the slice itself, so they must be hashed
        // before the first band arrives; the lanes then only append.
        const std::string covered_start = par2_recovery_packet_covered_start(set_id, bands.first_exponent + r);
        packet_md5s.emplace_back().update(covered_start.data(), covered_start.size());
    }
    std::mutex writing;
    const FinishedBand finished = [&](std::uint32_t index, std::uint64_t offset, std::string_view bytes) {
        // Outside the lock, because a slice's bands come one after another while other slices use
        // other contexts. Only the writes to the shared volume take turns.
        packet_md5s[index].update(bytes.data(), bytes.size());
        const std::lock_guard lock(writing);
        // For index 2 and offset 4096 this is two whole packets past packets_at, then past the
        // packet's start, then 4096 bytes into the slice.
        volume.write_at(packets_at + index * packet_bytes + par2_recovery_slice_at + offset, bytes.data(), bytes.size());
    };
    std::vector<Par2Description::Slice> slices = make_recovery_bands(file, archive_shown, bands, finished, progress, control);
    for (std::uint32_t r = 0; r < bands.count; ++r) {
        // The start carries the digest, which is complete only when the slice's last band has been
        // hashed, so it fills the gap left before the slice's bytes.
        const std::string start = par2_recovery_packet_start(set_id, bands.first_exponent + r, bands.slice_bytes,
                                                             packet_md5s[r].digest());
        volume.write_at(packets_at + r * packet_bytes, start.data(), start.size());
    }
    return slices;
}

}  // namespace

Md5Digest first_16k_md5_of(const platform::InputFile& file, const std::string& archive_shown)
{
    // A file shorter than the hashed length is taken whole, and an empty one gives the MD5 of no
    // bytes. The loop is needed because a read may return less than asked.
    std::string first(static_cast<std::size_t>(std::min(file.size_bytes(), par2::first_bytes_hashed)), '\0');
    for (std::size_t done = 0; done < first.size();) {
        const std::size_t got = file.read_at(done, first.data() + done, first.size() - done);
        if (got == 0) throw FileError("cannot read file", archive_shown, "it changed while it was read");
        done += got;
    }
    return platform::md5_of(first);
}

RecoveryPlan plan_recovery(std::uint64_t file_bytes, unsigned percent)
{
    if (percent < least_recovery_percent || percent > most_recovery_percent)
        throw std::invalid_argument("recovery percent outside 1..30: " + std::to_string(percent));
    RecoveryPlan plan;
    // Aims at 500 slices of whole sectors: 10,000,000 bytes give 20,000 a slice, rounded up to
    // 20,480. Rounding up can only lower the number of slices. An empty file gives 0 here, which
    // the clamp raises to one sector.
    plan.slice_bytes = std::clamp(round_up((file_bytes + most_input_slices - 1) / most_input_slices, sector_bytes),
                                  sector_bytes, par2::most_slice_bytes);
    // Continuing the example, 10,000,000 bytes in slices of 20,480 are 489 input slices, and 10
    // percent of them makes 49 recovery slices.
    plan.input_slices = static_cast<std::uint32_t>(std::max<std::uint64_t>(1, (file_bytes + plan.slice_bytes - 1) / plan.slice_bytes));
    plan.recovery_slices = recovery_slices_for(file_bytes, plan.slice_bytes, percent);
    return plan;
}

std::string recovery_index_path(const std::string& archive_shown)
{
    return archive_shown + ".par2";
}

std::string recovery_volume_path(const std::string& archive_shown, std::uint32_t recovery_slices)
{
    std::string count = std::to_string(recovery_slices);
    // Both numbers get the same width, at least two digits: 5 slices give ".vol00+05.par2" and 123
    // give ".vol000+123.par2".
    const std::size_t width = std::max<std::size_t>(2, count.size());
    count.insert(0, width - count.size(), '0');
    return archive_shown + ".vol" + std::string(width, '0') + "+" + count + ".par2";
}

bool is_recovery_file_name(std::string_view name, std::string_view archive_name) noexcept
{
    // The length is tested first so that the archive's name and the ending cannot overlap and the
    // subtraction below cannot wrap. The 5 is the length of ".par2".
    if (name.size() < archive_name.size() + 5 || !name.starts_with(archive_name) || !name.ends_with(".par2"))
        return false;
    std::string_view middle = name.substr(archive_name.size(), name.size() - archive_name.size() - 5);
    if (middle.empty()) return true;
    if (!middle.starts_with(".vol")) return false;
    middle.remove_prefix(4);
    // Takes a run of digits off the front of middle and tells whether there was one. For
    // ".vol00+05", middle goes from "00+05" to "+05", then "05", then empty, which is accepted.
    // The widths and values of the numbers are not compared.
    const auto digits = [&] {
        std::size_t count = 0;
        while (count < middle.size() && middle[count] >= '0' && middle[count] <= '9') ++count;
        middle.remove_prefix(count);
        return count > 0;
    };
    if (!digits() || !middle.starts_with('+')) return false;
    middle.remove_prefix(1);
    return digits() && middle.empty();
}

void remove_recovery_files(const std::string& archive_shown)
{
    const std::string archive_name = last_component(archive_shown);
    std::vector<std::string> recovery_data;
    // Every file is read before any is removed: one that cannot be read fails GO with nothing changed.
    for (const platform::FolderEntry& entry : entries_beside(archive_shown)) {
        if (entry.kind != platform::EntryKind::regular_file || !is_recovery_file_name(entry.name, archive_name)) continue;
        const std::string file = shown_beside(archive_shown, entry.name);
        // The name alone is not enough to delete a file: its packets must also describe a set for
        // this archive, so a user's own file with a matching name is left where it is.
        if (describes_recovery_set_of(file, archive_name)) recovery_data.push_back(file);
    }
    for (const std::string& file : recovery_data) {
        platform::remove_file_quietly(file);
        // The quiet removal reports nothing, so a file that is still there afterwards is what
        // shows that it failed. Files removed earlier in the loop stay removed.
        if (platform::is_regular_file(file))
            throw FileError("cannot remove file", file, "the recovery data of the archive it describes, which GO replaces");
    }
}

void remove_abandoned_recovery_temporaries(const std::string& archive_shown) noexcept
{
    // Tidying up is optional: when the folder cannot be listed or a removal throws, the error is
    // dropped and the caller goes on.
    try {
        const std::string archive_name = last_component(archive_shown);
        // A set, because several temporaries may belong to one final name, and each name needs to
        // be cleared once.
        std::set<std::string> final_names;
        for (const platform::FolderEntry& entry : entries_beside(archive_shown))
            if (const std::optional<std::string_view> final_name = platform::final_name_of_temporary(entry.name))
                if (is_recovery_file_name(*final_name, archive_name)) final_names.emplace(*final_name);
        for (const std::string& final_name : final_names)
            platform::remove_abandoned_temporary_files(shown_beside(archive_shown, final_name));
    } catch (...) {
    }
}

std::unique_ptr<RecoveryStream> recovery_stream_for(std::uint64_t expected_bytes, unsigned percent)
{
    const RecoveryPlan plan = plan_recovery(expected_bytes, percent);
    // The slice size is fixed here from the expected length and cannot change once bytes are
    // added. If the archive ends up longer or shorter, write_files counts the wanted slices anew
    // and makes the missing ones or drops the surplus. This stream takes no MD5 of the whole file,
    // so the caller supplies that.
    return std::make_unique<RecoveryStream>(plan.slice_bytes, 0,
                                            std::min(plan.recovery_slices, recovery_slices_held(plan.slice_bytes)),
                                            StreamHashing::slices);
}

PreparedRecovery::PreparedRecovery(const std::string& read_from_shown, const std::string& archive_shown,
                                   unsigned percent, const WorkControl& control, std::uint64_t held_bytes)
{
    const platform::InputFile file(read_from_shown);
    const RecoveryPlan plan = plan_recovery(file.size_bytes(), percent);
    // Too many slices to hold at once: the band pass makes them all, and no stream is needed.
    if (plan.recovery_slices > recovery_slices_held(plan.slice_bytes, held_bytes)) {
        write_files_in_bands(file, plan, archive_shown, control, held_bytes);
        return;
    }
    // Every planned slice fits in memory, starting at exponent 0, so one read in order yields the
    // recovery slices and the checksums together.
    RecoveryStream stream(plan.slice_bytes, 0, plan.recovery_slices, StreamHashing::slices_and_file);
    Progress progress;
    progress.bytes_total = file.size_bytes();
    progress.current_file = archive_shown;
    read_into(file, archive_shown, stream, progress, control);
    write_files(stream, stream.file_md5(), file, archive_shown, percent, control, held_bytes);
}

PreparedRecovery::PreparedRecovery(RecoveryStream& stream, const Md5Digest& file_md5, const std::string& read_from_shown,
                                   const std::string& archive_shown, unsigned percent, const WorkControl& control)
{
    // Finished before its checksums and recovery slices are taken. file_md5 goes into the
    // description as given, so it must be the MD5 of the same bytes the stream was fed.
    stream.finish();
    write_files(stream, file_md5, platform::InputFile(read_from_shown), archive_shown, percent, control,
                recovery_bytes_held);
}

void PreparedRecovery::create_files(const std::string& archive_shown)
{
    // files_.plan must be set before this call, since the volume's name holds the number of
    // recovery slices.
    files_.paths = {recovery_index_path(archive_shown), recovery_volume_path(archive_shown, files_.plan.recovery_slices)};
    // Both names are known only now, once the archive's length is: GO has replaced nothing yet, and an
    // index put in place without its volume would be recovery data that cannot repair.
    platform::refuse_unreplaceable(files_.paths);
    // Done before this run's own temporaries exist, so that they are not among those looked for.
    remove_abandoned_recovery_temporaries(archive_shown);
    index_ = std::make_unique<platform::ReplacementFile>(files_.paths[0]);
    volume_ = std::make_unique<platform::ReplacementFile>(files_.paths[1]);
}

void PreparedRecovery::write_files(RecoveryStream& stream, const Md5Digest& file_md5, const platform::InputFile& file,
                                   const std::string& archive_shown, unsigned percent, const WorkControl& control,
                                   std::uint64_t held_bytes)
{
    const std::uint64_t file_bytes = file.size_bytes();
    // The stream and the file must agree in length before anything is created, as the description
    // joins the checksums of one to the size of the other.
    if (stream.bytes_added() != file_bytes) throw FileError("cannot read file", archive_shown, "it changed while it was read");
    Par2Description description;
    description.slice_bytes = stream.slice_bytes();
    description.file_name = last_component(archive_shown);
    description.file_bytes = file_bytes;
    description.file_md5 = file_md5;
    description.first_16k_md5 = stream.first_16k_md5();
    description.slices = stream.slices();
    const Md5Digest set_id = par2_set_id(description);
    const std::string described = par2_description_packets(description);

    // Counted from the real length but with the stream's slice size, which may have been planned
    // for another length.
    files_.plan = {description.slice_bytes, static_cast<std::uint32_t>(description.slices.size()),
                   recovery_slices_for(file_bytes, description.slice_bytes, percent)};
    files_.archive_md5 = file_md5;
    const std::uint32_t wanted = files_.plan.recovery_slices;
    create_files(archive_shown);
    index_->out().write(described);
    platform::OutputFile& volume = volume_->out();
    // The description at both ends, so that a volume whose start is damaged still names its set.
    volume.write(described);
    std::uint32_t made = 0;
    {
        // In a block of its own, so that the held slices are freed before the band pass allocates
        // its buffers.
        const std::vector<std::string> held = stream.take_recovery_slices();
        // May be fewer than wanted, or more when the archive came out shorter than expected; the
        // surplus is not written.
        made = static_cast<std::uint32_t>(std::min<std::size_t>(held.size(), wanted));
        for (std::uint32_t r = 0; r < made; ++r)
            volume.write(par2_recovery_packet(set_id, stream.first_exponent() + r, held[r]));
    }
    if (made == wanted) {
        volume.write(described);
    } else {
        // The recovery slices the stream did not hold: one band pass over the file, whose slices'
        // CRCs must be those the stream took of the same bytes.
        Progress progress;
        progress.bytes_total = file_bytes;
        progress.current_file = archive_shown;
        // Carries on where the stream stopped: with 25 slices held from exponent 0 and 49 wanted,
        // the pass makes the 24 from exponent 25 on. Slice MD5s are not asked for, since the
        // stream's are already in the description.
        const RecoveryBands bands{description.slice_bytes, stream.first_exponent() + made, wanted - made,
                                  recovery_band_bytes(description.slice_bytes, wanted - made, held_bytes), false};
        const std::uint64_t packet_bytes = par2_recovery_packet_bytes(description.slice_bytes);
        const std::vector<Par2Description::Slice> read =
            write_recovery_bands(file, archive_shown, set_id, bands, described.size() + made * packet_bytes, volume,
                                 progress, control);
        if (crc32s_of(read) != crc32s_of(description.slices))
            throw FileError("cannot read file", archive_shown, "it changed while it was read");
        // Written at a computed place, because the band pass wrote by position rather than at the
        // end of the volume.
        volume.write_at(described.size() + wanted * packet_bytes, described.data(), described.size());
    }
    // The last check on the archive, made before either file is completed, so that recovery data
    // for bytes that have since changed is not put in place.
    file.check_unchanged();
    index_->complete();
    volume_->complete();
}

void PreparedRecovery::write_files_in_bands(const platform::InputFile& file, const RecoveryPlan& plan,
                                            const std::string& archive_shown, const WorkControl& control,
                                            std::uint64_t held_bytes)
{
    Par2Description description;
    description.slice_bytes = plan.slice_bytes;
    description.file_name = last_component(archive_shown);
    description.file_bytes = file.size_bytes();
    description.first_16k_md5 = first_16k_md5_of(file, archive_shown);
    // The slices' checksums and the file's MD5 are known only after the pass; the set's ID, which each
    // recovery packet's MD5 covers, does not depend on them, nor do the description's bytes' length.
    description.slices.resize(plan.input_slices);
    const Md5Digest set_id = par2_set_id(description);
    // This many bytes are left free at the volume's start, and the recovery packets follow them.
    // The real description goes there after the pass.
    const std::uint64_t described_bytes = par2_description_packets(description).size();

    files_.plan = plan;
    create_files(archive_shown);
    platform::OutputFile& volume = volume_->out();
    // The second read, for what needs the bytes in order; both reads count in the progress.
    WholeFileHashing in_order(file, archive_shown, plan.slice_bytes);
    const WorkControl counting_both{[&](const Progress& band_pass) {
                                        // A copy, so that adding the other read's bytes does not
                                        // build up in the band pass's own count from one report to
                                        // the next.
                                        Progress both = band_pass;
                                        both.bytes_done += in_order.bytes_read();
                                        if (control.report) control.report(both);
                                    },
                                    control.cancel_requested};
    Progress progress;
    progress.bytes_total = 2 * file.size_bytes();
    progress.current_file = archive_shown;
    // Unlike in write_files, slice MD5s are asked for, as no stream has taken them.
    const RecoveryBands bands{plan.slice_bytes, 0, plan.recovery_slices,
                              recovery_band_bytes(plan.slice_bytes, plan.recovery_slices, held_bytes), true};
    description.slices =
        write_recovery_bands(file, archive_shown, set_id, bands, described_bytes, volume, progress, counting_both);
    // The pass may end first; waiting goes on reporting progress and heeding cancellation through
    // the same control.
    const WholeFileHashing::Hashes hashes = in_order.wait(counting_both, progress);
    // The two reads saw the same bytes, and those the set's ID was made of.
    if (hashes.first_16k_md5 != description.first_16k_md5 || hashes.slice_crc32s != crc32s_of(description.slices))
        throw FileError("cannot read file", archive_shown, "it changed while it was read");
    description.file_md5 = hashes.file_md5;
    files_.archive_md5 = hashes.file_md5;

    const std::string described = par2_description_packets(description);
    // A longer description would overwrite the first recovery packet and a shorter one would leave
    // a gap before it.
    if (described.size() != described_bytes) throw std::logic_error("the recovery set's description changed length");
    index_->out().write(described);
    // The description at both ends, so that a volume whose start is damaged still names its set.
    volume.write_at(0, described.data(), described.size());
    volume.write_at(described_bytes + plan.recovery_slices * par2_recovery_packet_bytes(plan.slice_bytes),
                    described.data(), described.size());
    file.check_unchanged();
    index_->complete();
    volume_->complete();
}

PreparedRecovery::~PreparedRecovery() = default;

void PreparedRecovery::commit()
{
    // Separate from the constructors, so that a failure while the files are being made comes
    // before either has been committed.
    index_->commit();
    volume_->commit();
}

}  // namespace utils
