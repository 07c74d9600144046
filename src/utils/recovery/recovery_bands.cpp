#include "utils/recovery/recovery_bands.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <libdeflate.h>
#include <memory>
#include <stdexcept>

#include "utils/base/errors.h"
#include "utils/base/serial_work.h"
#include "utils/platform/file_io.h"
#include "utils/platform/md5.h"
#include "utils/platform/processor.h"
#include "utils/recovery/galois16.h"
#include "utils/recovery/par2_format.h"
#include "utils/recovery/galois16_region.h"

namespace utils {

namespace {

constexpr std::uint64_t least_band_bytes = 4096;
// Input bands are read and multiplied in groups of up to this many (or of these bytes), and each
// lane's recovery bands take the whole group in pieces that stay in the processor's cache, so the
// recovery bands, larger than the cache, pass through memory once a group rather than once a slice.
constexpr std::size_t group_slices = 16;
constexpr std::uint64_t group_bytes = 32u << 20;
constexpr std::size_t cache_piece_bytes = 32u << 10;

// One band of some consecutive input slices, read side by side.
struct Group {
    std::uint64_t offset = 0;  // of the band in each slice
    std::size_t bytes = 0;     // the band's width (the last band of a slice may be narrower)
    std::uint32_t first_slice = 0;
    std::uint32_t slices = 0;
    bool band_begins = false;  // the band's first group: the recovery bands start from zeros
    bool band_ends = false;    // its last: the recovery bands are then finished
    const std::uint8_t* data = nullptr;  // slices × bytes
};

class BandPass {
public:
    BandPass(const platform::InputFile& file, const std::string& shown, const RecoveryBands& bands,
             const FinishedBand& finished);
    std::vector<Par2Description::Slice> run(Progress& progress, const WorkControl& control);

private:
    void read_group(Group& group, std::string& buffer, Progress& progress) const;
    void hash_and_multiply(std::size_t lane, const Group& group);
    std::uint8_t* recovery_band(std::size_t index) { return sums_.data() + index * bands_.band_bytes; }

    const platform::InputFile& file_;
    const std::string& shown_;
    const RecoveryBands bands_;
    const FinishedBand& finished_;
    std::uint32_t input_slices_;
    std::uint32_t group_size_;
    std::vector<std::uint16_t> constants_;
    std::vector<std::uint8_t> sums_;  // band_bytes of each recovery slice
    std::vector<std::uint32_t> crc32s_;
    std::deque<platform::Md5> md5s_;  // a deque: an MD5 context cannot move
    // Two groups' bytes: the lanes multiply one while the next is read into the other.
    std::string buffers_[2];
    // Declared last, so that their threads stop first.
    std::vector<std::unique_ptr<SerialWork>> lanes_;
};

void wait_for(SerialWork& lane, std::size_t down_to, const Progress& progress, const WorkControl& control)
{
    lane.wait_until(down_to, report_interval, [&] { control.update(progress); });
}

BandPass::BandPass(const platform::InputFile& file, const std::string& shown, const RecoveryBands& bands,
                   const FinishedBand& finished)
    : file_(file), shown_(shown), bands_(bands), finished_(finished)
{
    const std::uint64_t slices = std::max<std::uint64_t>(1, (file.size_bytes() + bands.slice_bytes - 1) / bands.slice_bytes);
    if (slices > par2::most_slices)
        throw std::length_error("more than " + std::to_string(par2::most_slices) + " slices for one recovery set");
    input_slices_ = static_cast<std::uint32_t>(slices);
    group_size_ = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(group_bytes / bands.band_bytes, 1, group_slices));
    constants_ = input_slice_constants(input_slices_);
    sums_.resize(static_cast<std::size_t>(bands.count * bands.band_bytes));
    crc32s_.resize(input_slices_);
    if (bands.slice_md5s)
        for (std::uint32_t s = 0; s < input_slices_; ++s) md5s_.emplace_back();
    for (std::string& buffer : buffers_) buffer.resize(static_cast<std::size_t>(group_size_ * bands.band_bytes));
    for (std::size_t lane = 0; lane < platform::usable_cores(); ++lane) lanes_.push_back(std::make_unique<SerialWork>());
}

std::vector<Par2Description::Slice> BandPass::run(Progress& progress, const WorkControl& control)
{
    std::size_t turn = 0;
    for (std::uint64_t offset = 0; offset < bands_.slice_bytes; offset += bands_.band_bytes) {
        for (std::uint32_t first = 0; first < input_slices_; first += group_size_) {
            Group group;
            group.offset = offset;
            group.bytes = static_cast<std::size_t>(std::min(bands_.band_bytes, bands_.slice_bytes - offset));
            group.first_slice = first;
            group.slices = std::min(group_size_, input_slices_ - first);
            group.band_begins = first == 0;
            group.band_ends = first + group.slices == input_slices_;
            read_group(group, buffers_[turn++ % 2], progress);
            control.update(progress);
            for (std::size_t lane = 0; lane < lanes_.size(); ++lane)
                lanes_[lane]->submit([this, lane, group] { hash_and_multiply(lane, group); });
            // Every lane is then at most this group behind: the other buffer is free for the next.
            for (const auto& lane : lanes_) wait_for(*lane, 1, progress, control);
        }
    }
    for (const auto& lane : lanes_) wait_for(*lane, 0, progress, control);
    std::vector<Par2Description::Slice> slices(input_slices_);
    for (std::uint32_t s = 0; s < input_slices_; ++s) {
        if (bands_.slice_md5s) slices[s].md5 = md5s_[s].digest();
        slices[s].crc32 = crc32s_[s];
    }
    return slices;
}

void BandPass::read_group(Group& group, std::string& buffer, Progress& progress) const
{
    const std::uint64_t file_bytes = file_.size_bytes();
    for (std::uint32_t k = 0; k < group.slices; ++k) {
        char* into = buffer.data() + k * group.bytes;
        const std::uint64_t at = std::uint64_t{group.first_slice + k} * bands_.slice_bytes + group.offset;
        // Past the file's end (the last slice) the band is zeros.
        const auto real = static_cast<std::size_t>(at >= file_bytes ? 0 : std::min<std::uint64_t>(group.bytes, file_bytes - at));
        for (std::size_t done = 0; done < real;) {
            const std::size_t got = file_.read_at(at + done, into + done, real - done);
            if (got == 0) throw FileError("cannot read file", shown_, "it changed while it was read");
            done += got;
        }
        std::memset(into + real, 0, group.bytes - real);
        progress.bytes_done += real;
    }
    group.data = reinterpret_cast<const std::uint8_t*>(buffer.data());
}

void BandPass::hash_and_multiply(std::size_t lane, const Group& group)
{
    const std::size_t lanes = lanes_.size();
    // Its share of the group's slices to hash: the same slices in every band (groups do not change from
    // band to band), so that each slice's hashes take its bands one after another, in order.
    for (std::size_t k = group.slices * lane / lanes; k < group.slices * (lane + 1) / lanes; ++k) {
        const std::uint8_t* band = group.data + k * group.bytes;
        const std::uint32_t s = group.first_slice + static_cast<std::uint32_t>(k);
        crc32s_[s] = static_cast<std::uint32_t>(libdeflate_crc32(crc32s_[s], band, group.bytes));
        if (bands_.slice_md5s) md5s_[s].update(band, group.bytes);
    }
    const std::size_t begin = bands_.count * lane / lanes;
    const std::size_t end = bands_.count * (lane + 1) / lanes;
    if (group.band_begins)
        for (std::size_t r = begin; r < end; ++r) std::memset(recovery_band(r), 0, group.bytes);
    // Each slice's band goes into all the lane's recovery bands at once, so that it is loaded once for
    // all of them; factors of slice k: its constant to each recovery slice's exponent.
    std::vector<Gf16Factors> slice_factors;
    slice_factors.reserve(group.slices);
    for (std::uint32_t k = 0; k < group.slices; ++k) {
        std::vector<std::uint16_t> factors;
        for (std::size_t r = begin; r < end; ++r)
            factors.push_back(gf16_power(constants_[group.first_slice + k], bands_.first_exponent + static_cast<std::uint32_t>(r)));
        slice_factors.emplace_back(std::move(factors));
    }
    std::vector<std::uint8_t*> targets(end - begin);
    for (std::size_t at = 0; at < group.bytes; at += cache_piece_bytes) {
        const std::size_t piece = std::min(cache_piece_bytes, group.bytes - at);
        for (std::size_t r = begin; r < end; ++r) targets[r - begin] = recovery_band(r) + at;
        for (std::uint32_t k = 0; k < group.slices; ++k)
            slice_factors[k].multiply_add(group.data + k * group.bytes + at, targets.data(), piece);
    }
    if (group.band_ends)
        for (std::size_t r = begin; r < end; ++r)
            finished_(static_cast<std::uint32_t>(r), group.offset,
                      std::string_view(reinterpret_cast<const char*>(recovery_band(r)), group.bytes));
}

}  // namespace

std::uint64_t recovery_band_bytes(std::uint64_t slice_bytes, std::uint32_t count, std::uint64_t held_bytes)
{
    const std::uint64_t fitting = held_bytes / std::max<std::uint32_t>(count, 1) / 64 * 64;
    return std::min(slice_bytes, std::max(least_band_bytes, fitting));
}

std::vector<Par2Description::Slice> make_recovery_bands(const platform::InputFile& file, const std::string& shown,
                                                        const RecoveryBands& bands, const FinishedBand& finished,
                                                        Progress& progress, const WorkControl& control)
{
    return BandPass(file, shown, bands, finished).run(progress, control);
}

}  // namespace utils
