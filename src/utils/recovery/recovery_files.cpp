#include "utils/recovery/recovery_files.h"

#include <algorithm>
#include <optional>
#include <set>
#include <stdexcept>

#include "utils/base/errors.h"
#include "utils/platform/file_io.h"
#include "utils/platform/file_system.h"
#include "utils/platform/md5.h"
#include "utils/platform/paths.h"
#include "utils/platform/replacement_file.h"
#include "utils/record/manifest_line.h"
#include "utils/recovery/par2_packets.h"
#include "utils/recovery/par2_reading.h"
#include "utils/recovery/recovery_stream.h"

namespace utils {

namespace {

constexpr std::uint64_t sector_bytes = 4096;
constexpr std::uint64_t most_input_slices = 500;
constexpr std::uint64_t most_slice_bytes = std::uint64_t{1} << 30;
constexpr std::size_t read_bytes = 1u << 20;

std::uint64_t round_up(std::uint64_t value, std::uint64_t unit)
{
    return (value + unit - 1) / unit * unit;
}

std::uint32_t recovery_slices_for(std::uint64_t file_bytes, std::uint64_t slice_bytes, unsigned percent)
{
    const std::uint64_t input_slices = std::max<std::uint64_t>(1, (file_bytes + slice_bytes - 1) / slice_bytes);
    return static_cast<std::uint32_t>(std::max<std::uint64_t>(1, (input_slices * percent + 99) / 100));
}

std::uint32_t recovery_slices_held(std::uint64_t slice_bytes, std::uint64_t held_bytes = recovery_bytes_held)
{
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
        const std::string_view bytes(piece.data(), static_cast<std::size_t>(std::min<std::uint64_t>(got, file.size_bytes() - offset)));
        stream.add(bytes);
        offset += bytes.size();
        progress.bytes_done += bytes.size();
        control.update(progress);
    }
    stream.finish();
}

// The entries of the folder that holds the archive at archive_shown, and a name among them as a path.
std::vector<platform::FolderEntry> entries_beside(const std::string& archive_shown)
{
    const std::string folder = parent_part(archive_shown);
    return platform::list_folder(folder.empty() ? "." : folder);
}

std::string shown_beside(const std::string& archive_shown, std::string_view name)
{
    const std::string folder = parent_part(archive_shown);
    return folder.empty() ? std::string(name) : platform::join_shown(folder, name);
}

}  // namespace

RecoveryPlan plan_recovery(std::uint64_t file_bytes, unsigned percent)
{
    if (percent < least_recovery_percent || percent > most_recovery_percent)
        throw std::invalid_argument("recovery percent outside 1..30: " + std::to_string(percent));
    RecoveryPlan plan;
    plan.slice_bytes = std::clamp(round_up((file_bytes + most_input_slices - 1) / most_input_slices, sector_bytes),
                                  sector_bytes, most_slice_bytes);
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
    const std::size_t width = std::max<std::size_t>(2, count.size());
    count.insert(0, width - count.size(), '0');
    return archive_shown + ".vol" + std::string(width, '0') + "+" + count + ".par2";
}

bool is_recovery_file_name(std::string_view name, std::string_view archive_name) noexcept
{
    if (name.size() < archive_name.size() + 5 || !name.starts_with(archive_name) || !name.ends_with(".par2"))
        return false;
    std::string_view middle = name.substr(archive_name.size(), name.size() - archive_name.size() - 5);
    if (middle.empty()) return true;
    if (!middle.starts_with(".vol")) return false;
    middle.remove_prefix(4);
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
    const std::string archive_name = platform::last_component(archive_shown);
    std::vector<std::string> recovery_data;
    // Every file is read before any is removed: one that cannot be read fails GO with nothing changed.
    for (const platform::FolderEntry& entry : entries_beside(archive_shown)) {
        if (entry.kind != platform::EntryKind::regular_file || !is_recovery_file_name(entry.name, archive_name)) continue;
        const std::string file = shown_beside(archive_shown, entry.name);
        if (describes_recovery_set_of(file, archive_name)) recovery_data.push_back(file);
    }
    for (const std::string& file : recovery_data) {
        platform::remove_file_quietly(file);
        if (platform::is_regular_file(file))
            throw FileError("cannot remove file", file, "the recovery data of the archive it describes, which GO replaces");
    }
}

void remove_abandoned_recovery_temporaries(const std::string& archive_shown) noexcept
{
    try {
        const std::string archive_name = platform::last_component(archive_shown);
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
    return std::make_unique<RecoveryStream>(plan.slice_bytes, 0,
                                            std::min(plan.recovery_slices, recovery_slices_held(plan.slice_bytes)),
                                            StreamHashing::slices);
}

PreparedRecovery::PreparedRecovery(const std::string& read_from_shown, const std::string& archive_shown,
                                   unsigned percent, const WorkControl& control, std::uint64_t held_bytes)
{
    const platform::InputFile file(read_from_shown);
    const RecoveryPlan plan = plan_recovery(file.size_bytes(), percent);
    RecoveryStream stream(plan.slice_bytes, 0,
                          std::min(plan.recovery_slices, recovery_slices_held(plan.slice_bytes, held_bytes)),
                          StreamHashing::slices_and_file);
    Progress progress;
    progress.bytes_total = file.size_bytes();
    progress.current_file = archive_shown;
    read_into(file, archive_shown, stream, progress, control);
    write_files(stream, stream.file_md5(), file, archive_shown, percent, control, held_bytes);
}

PreparedRecovery::PreparedRecovery(RecoveryStream& stream, const Md5Digest& file_md5, const std::string& read_from_shown,
                                   const std::string& archive_shown, unsigned percent, const WorkControl& control)
{
    stream.finish();
    write_files(stream, file_md5, platform::InputFile(read_from_shown), archive_shown, percent, control,
                recovery_bytes_held);
}

void PreparedRecovery::write_files(RecoveryStream& stream, const Md5Digest& file_md5, const platform::InputFile& file,
                                   const std::string& archive_shown, unsigned percent, const WorkControl& control,
                                   std::uint64_t held_bytes)
{
    const std::uint64_t file_bytes = file.size_bytes();
    if (stream.bytes_added() != file_bytes) throw FileError("cannot read file", archive_shown, "it changed while it was read");
    Par2Description description;
    description.slice_bytes = stream.slice_bytes();
    description.file_name = platform::last_component(archive_shown);
    description.file_bytes = file_bytes;
    description.file_md5 = file_md5;
    description.first_16k_md5 = stream.first_16k_md5();
    description.slices = stream.slices();
    const Md5Digest set_id = par2_set_id(description);
    const std::string described = par2_description_packets(description);

    files_.plan = {description.slice_bytes, static_cast<std::uint32_t>(description.slices.size()),
                   recovery_slices_for(file_bytes, description.slice_bytes, percent)};
    files_.archive_md5 = file_md5;
    const std::uint32_t wanted = files_.plan.recovery_slices;
    files_.paths = {recovery_index_path(archive_shown), recovery_volume_path(archive_shown, wanted)};
    // Both names are known only now, once the archive's length is: GO has replaced nothing yet, and an
    // index put in place without its volume would be recovery data that cannot repair.
    platform::refuse_unreplaceable(files_.paths);
    remove_abandoned_recovery_temporaries(archive_shown);
    index_ = std::make_unique<platform::ReplacementFile>(files_.paths[0]);
    index_->out().write(described);
    volume_ = std::make_unique<platform::ReplacementFile>(files_.paths[1]);
    // The description at both ends, so that a volume whose start is damaged still names its set.
    volume_->out().write(described);
    const auto write_packets = [&](const RecoveryStream& made) {
        for (std::size_t r = 0; r < made.recovery_slices().size() && made.first_exponent() + r < wanted; ++r)
            volume_->out().write(par2_recovery_packet(set_id, made.first_exponent() + static_cast<std::uint32_t>(r),
                                                      made.recovery_slices()[r]));
    };
    write_packets(stream);
    // The recovery slices the stream did not hold: further passes over the file, as many as held at once.
    const std::uint32_t per_pass = recovery_slices_held(description.slice_bytes, held_bytes);
    const auto made = static_cast<std::uint32_t>(stream.recovery_slices().size());
    Progress progress;
    progress.bytes_total = file_bytes * ((std::max(wanted, made) - made + per_pass - 1) / per_pass);
    progress.current_file = archive_shown;
    for (std::uint32_t first = made; first < wanted; first += per_pass) {
        RecoveryStream further(description.slice_bytes, first, std::min(per_pass, wanted - first), StreamHashing::none);
        read_into(file, archive_shown, further, progress, control);
        write_packets(further);
    }
    volume_->out().write(described);
    file.check_unchanged();
    index_->complete();
    volume_->complete();
}

PreparedRecovery::~PreparedRecovery() = default;

void PreparedRecovery::commit()
{
    index_->commit();
    volume_->commit();
}

RecoveryFiles make_recovery_files(const std::string& archive_shown, unsigned percent, const WorkControl& control)
{
    PreparedRecovery prepared(archive_shown, archive_shown, percent, control);
    prepared.commit();
    return prepared.files();
}

}  // namespace utils
