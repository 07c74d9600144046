#include "utils/recovery/slice_repair.h"

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <thread>

#include "utils/base/ordered_work.h"
#include "utils/platform/file_io.h"
#include "utils/platform/md5.h"
#include "utils/recovery/galois16.h"
#include "utils/recovery/galois16_region.h"
#include "utils/recovery/slice_md5s.h"

namespace utils {

namespace {

// Slice bytes held at once while rebuilding.
constexpr std::uint64_t held_bytes = std::uint64_t{256} << 20;
// The recovery slices' bands worked on at once: about what a core's cache holds.
constexpr std::uint64_t cached_bytes = std::uint64_t{1} << 20;

std::uint16_t inverse(std::uint16_t value)
{
    return gf16_power(value, 65534);
}

// The inverse of the square matrix rows (row-major, size × size) over GF(2^16). Throws
// std::runtime_error when it has none.
std::vector<std::uint16_t> inverted(std::vector<std::uint16_t> rows, std::size_t size)
{
    std::vector<std::uint16_t> result(size * size, 0);
    for (std::size_t i = 0; i < size; ++i) result[i * size + i] = 1;
    for (std::size_t column = 0; column < size; ++column) {
        std::size_t pivot = column;
        while (pivot < size && rows[pivot * size + column] == 0) ++pivot;
        if (pivot == size) throw std::runtime_error("the recovery slices do not determine the damaged ones");
        for (std::size_t k = 0; k < size; ++k) {
            std::swap(rows[pivot * size + k], rows[column * size + k]);
            std::swap(result[pivot * size + k], result[column * size + k]);
        }
        const std::uint16_t scale = inverse(rows[column * size + column]);
        for (std::size_t k = 0; k < size; ++k) {
            rows[column * size + k] = gf16_multiply(rows[column * size + k], scale);
            result[column * size + k] = gf16_multiply(result[column * size + k], scale);
        }
        for (std::size_t row = 0; row < size; ++row) {
            const std::uint16_t factor = rows[row * size + column];
            if (row == column || factor == 0) continue;
            for (std::size_t k = 0; k < size; ++k) {
                rows[row * size + k] ^= gf16_multiply(factor, rows[column * size + k]);
                result[row * size + k] ^= gf16_multiply(factor, result[column * size + k]);
            }
        }
    }
    return result;
}

// Reads bytes of a slice band, zeros past the file's end.
void read_padded(const platform::InputFile& file, std::uint64_t offset, char* bytes, std::size_t size)
{
    const std::size_t got = offset < file.size_bytes() ? file.read_at(offset, bytes, size) : 0;
    std::fill(bytes + got, bytes + size, '\0');
}

}  // namespace

std::vector<std::uint32_t> damaged_slices(const std::string& shown_path, const Par2Description& description,
                                          const WorkControl& control)
{
    const platform::InputFile file(shown_path);
    const std::size_t slice_count = description.slices.size();
    // Slices are read and hashed in groups on all cores, a group's MD5s side by side (slice_md5s.h),
    // and the verdicts taken in order; the slices read at once stay within what a rebuild holds.
    // A slice is there to be read when it ends within the file; slices past its end are damaged.
    const auto ends_within = [&](std::size_t index) {
        const std::uint64_t offset = index * description.slice_bytes;
        return offset + std::min<std::uint64_t>(description.slice_bytes, description.file_bytes - offset) <= file.size_bytes();
    };
    const std::size_t group = std::clamp<std::uint64_t>(held_bytes / (description.slice_bytes * (2 * worker_count() + 1)),
                                                       1, slice_md5_lanes());
    // Each group reads into a buffer of a ring, made once: a group's buffer is free again once as many
    // groups after it have been handed out as can be pending, and allocating it afresh each time would
    // cost a page fault for every 4 KiB read. Declared before the work, which uses them until it stops.
    const std::size_t most_pending = 2 * worker_count();
    std::vector<std::unique_ptr<char[]>> buffers(most_pending + 1);
    std::size_t groups = 0;
    OrderedWork<std::vector<std::uint32_t>> hashing;
    std::vector<std::uint32_t> damaged;
    const auto take_group = [&] {
        for (const std::uint32_t index : hashing.take()) damaged.push_back(index);
    };
    Progress progress;
    progress.bytes_total = description.file_bytes;
    progress.current_file = shown_path;
    for (std::size_t first = 0; first < slice_count; first += group) {
        const std::size_t end = std::min(slice_count, first + group);
        // A set that claims a far larger file costs no buffer for slices that are not there.
        std::unique_ptr<char[]>& buffer = buffers[groups++ % buffers.size()];
        if (!buffer && ends_within(first)) buffer = std::make_unique_for_overwrite<char[]>(group * description.slice_bytes);
        hashing.submit([&file, &description, &ends_within, first, end, slices = buffer.get()] {
            // A slice that ends past the file's end is damaged; one that does not is read (not zeroed
            // first: every byte is read or padded) and hashed.
            std::vector<std::uint32_t> found;
            std::vector<std::uint32_t> read;
            std::vector<const std::uint8_t*> bytes;
            for (std::size_t index = first; index < end; ++index) {
                const std::uint64_t offset = index * description.slice_bytes;
                const std::uint64_t recorded = std::min<std::uint64_t>(description.slice_bytes, description.file_bytes - offset);
                if (!ends_within(index)) {
                    found.push_back(static_cast<std::uint32_t>(index));
                    continue;
                }
                char* slice = slices + read.size() * description.slice_bytes;
                read_padded(file, offset, slice, description.slice_bytes);
                // Bytes past the recorded end belong to no slice: a slice ending there reads them as zeros.
                std::fill(slice + recorded, slice + description.slice_bytes, '\0');
                read.push_back(static_cast<std::uint32_t>(index));
                bytes.push_back(reinterpret_cast<const std::uint8_t*>(slice));
            }
            const std::vector<Md5Digest> md5s = slice_md5s(bytes, static_cast<std::size_t>(description.slice_bytes));
            for (std::size_t k = 0; k < read.size(); ++k)
                if (md5s[k] != description.slices[read[k]].md5) found.push_back(read[k]);
            std::sort(found.begin(), found.end());
            return found;
        });
        while (hashing.pending() >= most_pending) take_group();
        progress.bytes_done = std::min<std::uint64_t>(description.file_bytes, end * description.slice_bytes);
        control.update(progress);
    }
    while (hashing.pending() > 0) take_group();
    return damaged;
}

void rebuild_file(const std::string& shown_path, const RecoverySet& set, const std::vector<std::uint32_t>& damaged,
                  platform::OutputFile& target, const WorkControl& control)
{
    const Par2Description& description = set.description;
    const std::size_t count = damaged.size();
    if (count > set.slices.size()) throw std::runtime_error("more damaged slices than recovery slices");
    const platform::InputFile file(shown_path);
    const std::vector<std::uint16_t> constants = input_slice_constants(description.slices.size());

    // Row j: the damaged slices' constants to the power of the j-th recovery slice's exponent.
    std::vector<std::uint16_t> rows(count * count);
    for (std::size_t j = 0; j < count; ++j)
        for (std::size_t m = 0; m < count; ++m) rows[j * count + m] = gf16_power(constants[damaged[m]], set.slices[j].exponent);
    const std::vector<std::uint16_t> solution = inverted(std::move(rows), count);

    // The intact slices copied, the damaged ones held open with zeros.
    std::string slice(description.slice_bytes, '\0');
    std::vector<bool> is_damaged(description.slices.size(), false);
    for (const std::uint32_t index : damaged) is_damaged[index] = true;
    for (std::size_t index = 0; index < description.slices.size(); ++index) {
        const std::uint64_t offset = index * description.slice_bytes;
        const std::uint64_t recorded = std::min<std::uint64_t>(description.slice_bytes, description.file_bytes - offset);
        if (is_damaged[index]) std::fill(slice.begin(), slice.end(), '\0');
        else read_padded(file, offset, slice.data(), slice.size());
        target.write(slice.data(), static_cast<std::size_t>(recorded));
    }

    // Each band of the slices' bytes on its own: every 16-bit word is its own equation. A band is small
    // enough that the recovery slices' bands stay in the processor's cache while every intact slice's
    // band is multiplied into them, and that all the intact slices' bands fit in what is held.
    const std::size_t intact = description.slices.size() - count;
    const std::uint64_t band_bytes = std::min<std::uint64_t>(
        description.slice_bytes,
        std::max<std::uint64_t>(64, std::min(cached_bytes / count, held_bytes / (intact + 2 * count)) / 64 * 64));
    std::map<std::string, std::unique_ptr<platform::InputFile>> recovery_files;
    for (std::size_t j = 0; j < count; ++j)
        if (!recovery_files.contains(set.slices[j].file))
            recovery_files.emplace(set.slices[j].file, std::make_unique<platform::InputFile>(set.slices[j].file));
    Progress progress;
    progress.bytes_total = description.slice_bytes * description.slices.size();
    progress.current_file = shown_path;
    std::vector<std::uint32_t> intact_slices;
    for (std::uint32_t index = 0; index < description.slices.size(); ++index)
        if (!is_damaged[index]) intact_slices.push_back(index);
    const std::size_t workers = std::min(worker_count(), count);
    std::string pieces(intact * band_bytes, '\0');  // every intact slice's band, one after another
    for (std::uint64_t band = 0; band < description.slice_bytes; band += band_bytes) {
        const std::size_t width = static_cast<std::size_t>(std::min(band_bytes, description.slice_bytes - band));
        // The recovery slices, less what the intact slices put in them: what the damaged ones did.
        std::vector<std::string> sums(count, std::string(width, '\0'));
        for (std::size_t j = 0; j < count; ++j)
            if (recovery_files.at(set.slices[j].file)->read_at(set.slices[j].offset + band, sums[j].data(), width) != width)
                throw std::runtime_error("a recovery slice was cut short while it was read");
        for (std::size_t k = 0; k < intact; ++k) {
            char* piece = pieces.data() + k * width;
            const std::uint64_t offset = std::uint64_t{intact_slices[k]} * description.slice_bytes;
            read_padded(file, offset + band, piece, width);
            const std::uint64_t recorded = std::min<std::uint64_t>(description.slice_bytes, description.file_bytes - offset);
            if (band + width > recorded)
                std::fill(piece + (std::max<std::uint64_t>(recorded, band) - band), piece + width, '\0');
            progress.bytes_done += width;
            control.update(progress);
        }
        // The recovery slices shared out among the cores, each taking every intact slice's band.
        const auto subtract_intact = [&](std::size_t begin, std::size_t end) {
            for (std::size_t j = begin; j < end; ++j)
                for (std::size_t k = 0; k < intact; ++k)
                    gf16_multiply_add(gf16_power(constants[intact_slices[k]], set.slices[j].exponent),
                                      reinterpret_cast<const std::uint8_t*>(pieces.data()) + k * width,
                                      reinterpret_cast<std::uint8_t*>(sums[j].data()), width);
        };
        {
            std::vector<std::jthread> helpers;
            for (std::size_t w = 1; w < workers; ++w) helpers.emplace_back(subtract_intact, count * w / workers, count * (w + 1) / workers);
            subtract_intact(0, count / workers);
        }
        for (std::size_t m = 0; m < count; ++m) {
            std::string rebuilt(width, '\0');
            for (std::size_t j = 0; j < count; ++j)
                gf16_multiply_add(solution[m * count + j], reinterpret_cast<const std::uint8_t*>(sums[j].data()),
                                  reinterpret_cast<std::uint8_t*>(rebuilt.data()), width);
            const std::uint64_t offset = damaged[m] * description.slice_bytes;
            const std::uint64_t recorded = std::min<std::uint64_t>(description.slice_bytes, description.file_bytes - offset);
            if (band < recorded)
                target.write_at(offset + band, rebuilt.data(), static_cast<std::size_t>(std::min<std::uint64_t>(width, recorded - band)));
        }
    }
}

}  // namespace utils
