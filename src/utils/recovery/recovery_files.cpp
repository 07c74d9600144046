#include "utils/recovery/recovery_files.h"

#include <algorithm>
#include <stdexcept>
#include <thread>
#include <zlib.h>

#include "utils/base/errors.h"
#include "utils/platform/file_io.h"
#include "utils/platform/file_system.h"
#include "utils/platform/md5.h"
#include "utils/platform/paths.h"
#include "utils/platform/replacement_file.h"
#include "utils/recovery/galois16.h"
#include "utils/recovery/galois16_region.h"
#include "utils/recovery/par2_packets.h"
#include "utils/recovery/par2_reading.h"

namespace utils {

namespace {

constexpr std::uint64_t sector_bytes = 4096;
constexpr std::uint64_t most_input_slices = 500;
constexpr std::uint64_t first_bytes_hashed = 16384;
// Recovery slices held at once; more are made in further passes over the archive.
constexpr std::uint64_t held_recovery_bytes = std::uint64_t{256} << 20;

std::uint64_t round_up(std::uint64_t value, std::uint64_t unit)
{
    return (value + unit - 1) / unit * unit;
}

Md5Digest digest_of(platform::Md5& md5)
{
    return *md5_digest(md5.hex_digest());
}

// Adds each input slice, times its constant to the power of each recovery slice's exponent, into the
// recovery slices first_exponent onward; the exponents are shared out among the cores.
class RecoverySums {
public:
    RecoverySums(std::uint64_t slice_bytes, std::uint32_t first_exponent, std::uint32_t count)
        : slice_bytes_(slice_bytes), first_exponent_(first_exponent), sums_(count, std::string(slice_bytes, '\0'))
    {
    }

    void add(std::uint16_t constant, const std::string& slice)
    {
        const auto add_range = [&](std::size_t begin, std::size_t end) {
            for (std::size_t r = begin; r < end; ++r)
                gf16_multiply_add(gf16_power(constant, first_exponent_ + static_cast<std::uint32_t>(r)),
                                  reinterpret_cast<const std::uint8_t*>(slice.data()),
                                  reinterpret_cast<std::uint8_t*>(sums_[r].data()), slice_bytes_);
        };
        const std::size_t workers = std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), sums_.size());
        std::vector<std::jthread> helpers;
        for (std::size_t w = 1; w < workers; ++w)
            helpers.emplace_back(add_range, sums_.size() * w / workers, sums_.size() * (w + 1) / workers);
        add_range(0, sums_.size() / workers);
    }

    std::uint32_t first_exponent() const noexcept { return first_exponent_; }
    const std::vector<std::string>& sums() const noexcept { return sums_; }

private:
    std::uint64_t slice_bytes_;
    std::uint32_t first_exponent_;
    std::vector<std::string> sums_;
};

}  // namespace

RecoveryPlan plan_recovery(std::uint64_t file_bytes, unsigned percent)
{
    if (percent < least_recovery_percent || percent > most_recovery_percent)
        throw std::invalid_argument("recovery percent outside 1..30: " + std::to_string(percent));
    RecoveryPlan plan;
    plan.slice_bytes = std::max(sector_bytes, round_up((file_bytes + most_input_slices - 1) / most_input_slices, sector_bytes));
    plan.input_slices = static_cast<std::uint32_t>(std::max<std::uint64_t>(1, (file_bytes + plan.slice_bytes - 1) / plan.slice_bytes));
    plan.recovery_slices = std::max<std::uint32_t>(1, (plan.input_slices * percent + 99) / 100);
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

void remove_recovery_files(const std::string& archive_shown)
{
    for (const std::string& file : recovery_files_beside(archive_shown)) {
        platform::remove_file_quietly(file);
        if (platform::is_regular_file(file))
            throw FileError("cannot remove file", file, "the recovery data of the archive it describes, which GO replaces");
    }
}

PreparedRecovery::PreparedRecovery(const std::string& read_from_shown, const std::string& archive_shown,
                                   unsigned percent, const WorkControl& control)
{
    platform::InputFile archive(read_from_shown);
    const std::uint64_t file_bytes = archive.size_bytes();
    const RecoveryPlan plan = plan_recovery(file_bytes, percent);
    const std::vector<std::uint16_t> constants = input_slice_constants(plan.input_slices);

    Par2Description description;
    description.slice_bytes = plan.slice_bytes;
    description.file_name = platform::last_component(archive_shown);
    description.file_bytes = file_bytes;

    const std::uint32_t per_pass =
        static_cast<std::uint32_t>(std::max<std::uint64_t>(1, held_recovery_bytes / plan.slice_bytes));
    const std::uint32_t passes = (plan.recovery_slices + per_pass - 1) / per_pass;
    Progress progress;
    progress.bytes_total = file_bytes * passes;
    progress.current_file = archive_shown;
    std::vector<std::string> recovery_packets;
    Md5Digest set_id{};
    std::string slice(plan.slice_bytes, '\0');
    for (std::uint32_t pass = 0; pass < passes; ++pass) {
        const std::uint32_t first = pass * per_pass;
        RecoverySums sums(plan.slice_bytes, first, std::min(per_pass, plan.recovery_slices - first));
        platform::Md5 file_md5;
        platform::Md5 first_md5;
        for (std::uint32_t index = 0; index < plan.input_slices; ++index) {
            const std::uint64_t offset = index * plan.slice_bytes;
            const std::size_t got = archive.read_at(offset, slice.data(), slice.size());
            if (got != std::min<std::uint64_t>(plan.slice_bytes, file_bytes - offset))
                throw FileError("cannot read file", archive_shown, "it changed while it was read");
            std::fill(slice.begin() + static_cast<std::ptrdiff_t>(got), slice.end(), '\0');
            if (pass == 0) {
                file_md5.update(slice.data(), got);
                if (offset < first_bytes_hashed)
                    first_md5.update(slice.data(), static_cast<std::size_t>(std::min<std::uint64_t>(got, first_bytes_hashed - offset)));
                platform::Md5 slice_md5;
                slice_md5.update(slice.data(), slice.size());
                const auto crc = static_cast<std::uint32_t>(
                    crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(slice.data()), static_cast<uInt>(slice.size())));
                description.slices.push_back({digest_of(slice_md5), crc});
            }
            sums.add(constants[index], slice);
            progress.bytes_done += got;
            control.update(progress);
        }
        if (pass == 0) {
            description.file_md5 = digest_of(file_md5);
            description.first_16k_md5 = digest_of(first_md5);
            set_id = par2_set_id(description);
        }
        for (std::size_t r = 0; r < sums.sums().size(); ++r)
            recovery_packets.push_back(par2_recovery_packet(set_id, sums.first_exponent() + static_cast<std::uint32_t>(r), sums.sums()[r]));
    }
    archive.check_unchanged();

    const std::string described = par2_description_packets(description);
    files_ = {{recovery_index_path(archive_shown), recovery_volume_path(archive_shown, plan.recovery_slices)}, plan};
    index_ = std::make_unique<platform::ReplacementFile>(files_.paths[0]);
    index_->out().write(described);
    volume_ = std::make_unique<platform::ReplacementFile>(files_.paths[1]);
    // The description at both ends, so that a volume whose start is damaged still names its set.
    volume_->out().write(described);
    for (const std::string& packet : recovery_packets) volume_->out().write(packet);
    volume_->out().write(described);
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
