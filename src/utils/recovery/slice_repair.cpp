#include "utils/recovery/slice_repair.h"

#include <algorithm>
#include <exception>
#include <map>
#include <memory>
#include <stdexcept>

#include "utils/base/ordered_work.h"
#include "utils/base/serial_work.h"
#include "utils/platform/file_io.h"
#include "utils/platform/md5.h"
#include "utils/platform/processor.h"
#include "utils/recovery/galois16.h"
#include "utils/recovery/galois16_region.h"
#include "utils/recovery/par2_format.h"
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

}  // namespace

std::vector<std::uint16_t> inverted_matrix(std::vector<std::uint16_t> rows, std::size_t size, const WorkControl& control)
{
    std::vector<std::uint16_t> result(size * size, 0);
    for (std::size_t i = 0; i < size; ++i) result[i * size + i] = 1;
    const std::size_t row_bytes = size * sizeof(std::uint16_t);
    const auto row_of = [&](std::vector<std::uint16_t>& matrix, std::size_t row) {
        return reinterpret_cast<std::uint8_t*>(matrix.data() + row * size);
    };
    std::vector<std::uint16_t> scaled(size);
    const auto scale_row = [&](std::vector<std::uint16_t>& matrix, std::size_t row, std::uint16_t factor) {
        std::fill(scaled.begin(), scaled.end(), 0);
        gf16_multiply_add(factor, row_of(matrix, row), reinterpret_cast<std::uint8_t*>(scaled.data()), row_bytes);
        std::copy(scaled.begin(), scaled.end(), matrix.begin() + static_cast<std::ptrdiff_t>(row * size));
    };
    for (std::size_t column = 0; column < size; ++column) {
        control.check_cancel();
        std::size_t pivot = column;
        while (pivot < size && rows[pivot * size + column] == 0) ++pivot;
        if (pivot == size) throw std::runtime_error("the recovery slices do not determine the damaged ones");
        if (pivot != column) {
            std::swap_ranges(row_of(rows, pivot), row_of(rows, pivot) + row_bytes, row_of(rows, column));
            std::swap_ranges(row_of(result, pivot), row_of(result, pivot) + row_bytes, row_of(result, column));
        }
        const std::uint16_t scale = inverse(rows[column * size + column]);
        scale_row(rows, column, scale);
        scale_row(result, column, scale);
        for (std::size_t row = 0; row < size; ++row) {
            const std::uint16_t factor = rows[row * size + column];
            if (row == column || factor == 0) continue;
            gf16_multiply_add(factor, row_of(rows, column), row_of(rows, row), row_bytes);
            gf16_multiply_add(factor, row_of(result, column), row_of(result, row), row_bytes);
        }
    }
    return result;
}

namespace {

// Reads bytes of a slice band, zeros past the file's end (all zeros when there is no file).
void read_padded(const platform::InputFile* file, std::uint64_t offset, char* bytes, std::size_t size)
{
    std::size_t got = 0;
    while (file && got < size && offset + got < file->size_bytes()) {
        const std::size_t read = file->read_at(offset + got, bytes + got, size - got);
        if (read == 0) break;
        got += read;
    }
    std::fill(bytes + got, bytes + size, '\0');
}

// Slices of up to this size are read whole and hashed side by side; larger ones are hashed as they
// are read, a piece at a time, so that what is held does not grow with the slices.
constexpr std::uint64_t largest_slice_held = held_bytes / 8;
constexpr std::size_t streamed_piece_bytes = 1 << 20;

// The MD5 of the slice at index as the set hashes it: its recorded bytes, then zeros to slice_bytes.
Md5Digest streamed_slice_md5(const platform::InputFile& file, const Par2Description& description, std::uint64_t index,
                             const WorkControl& control)
{
    const std::uint64_t offset = index * description.slice_bytes;
    const std::uint64_t recorded = par2::slice_recorded_bytes(index, description.slice_bytes, description.file_bytes);
    std::string piece(streamed_piece_bytes, '\0');
    platform::Md5 md5;
    for (std::uint64_t done = 0; done < description.slice_bytes;) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), description.slice_bytes - done));
        const auto real = static_cast<std::size_t>(done < recorded ? std::min<std::uint64_t>(want, recorded - done) : 0);
        read_padded(&file, offset + done, piece.data(), real);
        std::fill(piece.begin() + static_cast<std::ptrdiff_t>(real), piece.begin() + static_cast<std::ptrdiff_t>(want), '\0');
        md5.update(piece.data(), want);
        done += want;
        control.check_cancel();
    }
    return md5.digest();
}

// Pieces of the file on their way to its MD5 while the next ones are read and written.
constexpr std::size_t pieces_hashed_behind = 4;

// Writes every slice of the file to target in order, cut to its recorded length: the intact ones read
// from file, the damaged ones read back from where write_rebuilt_slices put them. Returns the MD5 of
// the bytes written, taken on a thread of its own beside the writing.
Md5Digest write_in_order(const platform::InputFile* file, const Par2Description& description,
                         const std::vector<bool>& is_damaged, platform::OutputFile& target, const WorkControl& control)
{
    platform::Md5 md5;
    std::vector<std::string> pieces(pieces_hashed_behind + 1, std::string(streamed_piece_bytes, '\0'));
    std::size_t turn = 0;
    SerialWork hashing;  // after what its tasks use, so that it stops first
    for (std::size_t index = 0; index < description.slices.size(); ++index) {
        const std::uint64_t offset = index * description.slice_bytes;
        const std::uint64_t recorded = par2::slice_recorded_bytes(index, description.slice_bytes, description.file_bytes);
        for (std::uint64_t done = 0; done < recorded;) {
            // The piece's last turn has been hashed once no more than the others are left.
            hashing.wait_until(pieces.size() - 1);
            std::string& piece = pieces[turn++ % pieces.size()];
            const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), recorded - done));
            if (is_damaged[index]) target.read_back(offset + done, piece.data(), want);
            else read_padded(file, offset + done, piece.data(), want);
            target.write(piece.data(), want);
            hashing.submit([&md5, bytes = piece.data(), want] { md5.update(bytes, want); });
            done += want;
        }
        control.check_cancel();
    }
    hashing.wait_until(0);
    return md5.digest();
}

// Rebuilds the damaged slices from as many recovery slices and writes each at its place in target,
// past what is written in order, cut to its recorded length.
void write_rebuilt_slices(const platform::InputFile* file, const RecoverySet& set, const std::vector<std::uint32_t>& damaged,
                          const std::vector<bool>& is_damaged, platform::OutputFile& target, const WorkControl& control)
{
    const Par2Description& description = set.description;
    const std::size_t count = damaged.size();
    const std::vector<std::uint16_t> constants = input_slice_constants(description.slices.size());
    const auto recorded_of = [&](std::uint64_t index) {
        return par2::slice_recorded_bytes(index, description.slice_bytes, description.file_bytes);
    };

    // Row j: the damaged slices' constants to the power of the j-th recovery slice's exponent.
    std::vector<std::uint16_t> rows(count * count);
    for (std::size_t j = 0; j < count; ++j)
        for (std::size_t m = 0; m < count; ++m) rows[j * count + m] = gf16_power(constants[damaged[m]], set.slices[j].exponent);
    const std::vector<std::uint16_t> solution = inverted_matrix(std::move(rows), count, control);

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
    std::vector<std::uint32_t> intact_slices;
    for (std::uint32_t index = 0; index < description.slices.size(); ++index)
        if (!is_damaged[index]) intact_slices.push_back(index);
    Progress progress;
    progress.bytes_total = description.slice_bytes * description.slices.size();
    progress.current_file = set.files.empty() ? std::string() : set.files.front();
    const std::size_t workers = std::min(platform::usable_cores(), count);
    OrderedWork<bool> pool(workers);
    // Runs share(begin, end) for each worker's share of count, and returns once every share is done,
    // even when one failed: the shares use what the caller holds.
    const auto on_each_worker = [&](const auto& share) {
        for (std::size_t w = 0; w < workers; ++w)
            pool.submit([&share, begin = count * w / workers, end = count * (w + 1) / workers] {
                share(begin, end);
                return true;
            });
        std::exception_ptr failure;
        while (pool.pending() > 0) {
            try {
                pool.take();
            } catch (...) {
                if (!failure) failure = std::current_exception();
            }
        }
        if (failure) std::rethrow_exception(failure);
    };
    std::string pieces(intact * band_bytes, '\0');  // every intact slice's band, one after another
    std::vector<std::string> sums(count, std::string(band_bytes, '\0'));
    std::vector<std::string> rebuilt(count, std::string(band_bytes, '\0'));
    const auto bytes_of = [](std::string& bytes) { return reinterpret_cast<std::uint8_t*>(bytes.data()); };
    for (std::uint64_t band = 0; band < description.slice_bytes; band += band_bytes) {
        const std::size_t width = static_cast<std::size_t>(std::min(band_bytes, description.slice_bytes - band));
        // The recovery slices, less what the intact slices put in them: what the damaged ones did.
        for (std::size_t j = 0; j < count; ++j)
            if (recovery_files.at(set.slices[j].file)->read_at(set.slices[j].offset + band, sums[j].data(), width) != width)
                throw std::runtime_error("a recovery slice was cut short while it was read");
        for (std::size_t k = 0; k < intact; ++k) {
            char* piece = pieces.data() + k * width;
            const std::uint64_t offset = std::uint64_t{intact_slices[k]} * description.slice_bytes;
            read_padded(file, offset + band, piece, width);
            const std::uint64_t recorded = recorded_of(intact_slices[k]);
            if (band + width > recorded)
                std::fill(piece + (std::max<std::uint64_t>(recorded, band) - band), piece + width, '\0');
            progress.bytes_done += width;
        }
        control.update(progress);
        // Each worker owns a share of the recovery slices, into which every intact slice's band goes at
        // once; then a share of the damaged slices, each the sum of the solution's row times the sums.
        on_each_worker([&](std::size_t begin, std::size_t end) {
            std::vector<std::uint8_t*> targets;
            for (std::size_t j = begin; j < end; ++j) targets.push_back(bytes_of(sums[j]));
            std::vector<std::uint16_t> factors(end - begin);
            for (std::size_t k = 0; k < intact; ++k) {
                for (std::size_t j = begin; j < end; ++j) factors[j - begin] = gf16_power(constants[intact_slices[k]], set.slices[j].exponent);
                Gf16Factors(factors).multiply_add(reinterpret_cast<const std::uint8_t*>(pieces.data()) + k * width,
                                                  targets.data(), width);
            }
        });
        on_each_worker([&](std::size_t begin, std::size_t end) {
            std::vector<std::uint8_t*> targets;
            for (std::size_t m = begin; m < end; ++m) {
                std::fill(rebuilt[m].begin(), rebuilt[m].begin() + static_cast<std::ptrdiff_t>(width), '\0');
                targets.push_back(bytes_of(rebuilt[m]));
            }
            std::vector<std::uint16_t> factors(end - begin);
            for (std::size_t j = 0; j < count; ++j) {
                for (std::size_t m = begin; m < end; ++m) factors[m - begin] = solution[m * count + j];
                Gf16Factors(factors).multiply_add(bytes_of(sums[j]), targets.data(), width);
            }
        });
        for (std::size_t m = 0; m < count; ++m) {
            const std::uint64_t recorded = recorded_of(damaged[m]);
            if (band < recorded)
                target.write_at(damaged[m] * description.slice_bytes + band, rebuilt[m].data(),
                                static_cast<std::size_t>(std::min<std::uint64_t>(width, recorded - band)));
        }
    }
}

}  // namespace

std::vector<std::uint32_t> damaged_slices(const platform::InputFile& file, const Par2Description& description,
                                          const WorkControl& control)
{
    const std::size_t slice_count = description.slices.size();
    // A slice is there to be read when it ends within the file; slices past its end are damaged.
    const auto ends_within = [&](std::size_t index) {
        const std::uint64_t offset = index * description.slice_bytes;
        return offset + par2::slice_recorded_bytes(index, description.slice_bytes, description.file_bytes) <= file.size_bytes();
    };
    // Slices are read and hashed in groups on all cores, a group's MD5s side by side (slice_md5s.h),
    // and the verdicts taken in order. What is held at once stays within held_bytes whatever the
    // number of cores: the groups pending, each in a buffer of a ring made once (allocating it afresh
    // each time would cost a page fault for every 4 KiB read), or for large slices a piece each.
    const bool streamed = description.slice_bytes > largest_slice_held;
    const std::uint64_t group_bytes_wanted = held_bytes / (2 * platform::usable_cores() + 1);
    const std::size_t group = streamed ? 1
                                       : std::clamp<std::uint64_t>(group_bytes_wanted / description.slice_bytes, 1,
                                                                   slice_md5_lanes());
    const std::uint64_t buffer_bytes = streamed ? streamed_piece_bytes : group * description.slice_bytes;
    const std::size_t most_pending =
        std::clamp<std::uint64_t>(held_bytes / buffer_bytes, 2, 2 * platform::usable_cores() + 1) - 1;
    std::vector<std::unique_ptr<char[]>> buffers(most_pending + 1);
    std::size_t groups = 0;
    OrderedWork<std::vector<std::uint32_t>> hashing(platform::usable_cores());
    std::vector<std::uint32_t> damaged;
    const auto take_group = [&] {
        for (const std::uint32_t index : hashing.take()) damaged.push_back(index);
    };
    Progress progress;
    progress.bytes_total = description.file_bytes;
    progress.current_file = file.shown_path();
    for (std::size_t first = 0; first < slice_count; first += group) {
        const std::size_t end = std::min(slice_count, first + group);
        // A set that claims a far larger file costs no buffer for slices that are not there.
        std::unique_ptr<char[]>& buffer = buffers[groups++ % buffers.size()];
        if (!buffer && !streamed && ends_within(first)) buffer = std::make_unique_for_overwrite<char[]>(buffer_bytes);
        hashing.submit([&file, &description, &ends_within, &control, streamed, first, end,
                        slices = buffer.get()] {
            // A slice that ends past the file's end is damaged; one that does not is read (not zeroed
            // first: every byte is read or padded) and hashed.
            std::vector<std::uint32_t> found;
            std::vector<std::uint32_t> read;
            std::vector<const std::uint8_t*> bytes;
            for (std::size_t index = first; index < end; ++index) {
                if (!ends_within(index)) {
                    found.push_back(static_cast<std::uint32_t>(index));
                    continue;
                }
                if (streamed) {
                    if (streamed_slice_md5(file, description, index, control) != description.slices[index].md5)
                        found.push_back(static_cast<std::uint32_t>(index));
                    continue;
                }
                const std::uint64_t offset = index * description.slice_bytes;
                const std::uint64_t recorded = par2::slice_recorded_bytes(index, description.slice_bytes, description.file_bytes);
                char* slice = slices + read.size() * description.slice_bytes;
                read_padded(&file, offset, slice, description.slice_bytes);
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

Md5Digest rebuild_file(const platform::InputFile* file, const RecoverySet& set, const std::vector<std::uint32_t>& damaged,
                       platform::OutputFile& target, const WorkControl& control)
{
    const Par2Description& description = set.description;
    const std::size_t count = damaged.size();
    if (count > set.slices.size()) throw std::runtime_error("more damaged slices than recovery slices");
    if (count > most_repaired_slices) throw std::runtime_error("more damaged slices than a repair here takes");
    std::vector<bool> is_damaged(description.slices.size(), false);
    for (const std::uint32_t index : damaged) is_damaged[index] = true;
    // The damaged slices first, at their places; then every slice in order, so that the file's MD5 is
    // taken from the bytes as they are written.
    if (count > 0) write_rebuilt_slices(file, set, damaged, is_damaged, target, control);
    return write_in_order(file, description, is_damaged, target, control);
}

}  // namespace utils
