#include "utils/recovery/recovery_stream.h"

#include <algorithm>
#include <libdeflate.h>
#include <stdexcept>

#include "utils/platform/processor.h"
#include "utils/recovery/galois16.h"
#include "utils/recovery/par2_format.h"
#include "utils/recovery/galois16_region.h"
#include "utils/recovery/slice_md5s.h"

namespace utils {

namespace {

// Slices are hashed and multiplied in batches of up to this many (or of these bytes): the batch's MD5s
// are taken side by side (slice_md5s.h), and a band of each recovery slice takes the whole batch's
// bands while it is in the processor's cache, so the recovery slices, larger than the cache, pass
// through memory once a batch rather than once a slice.
constexpr std::size_t batch_slices = 16;
constexpr std::uint64_t batch_bytes = 32u << 20;
constexpr std::size_t band_bytes = 32u << 10;
// Batches (or, for the hashing, slices) handed over and not yet done, past which add() waits: the
// copies held stay bounded.
constexpr std::size_t batches_behind = 1;
constexpr std::size_t slices_behind = batch_slices;

const std::vector<std::uint16_t>& slice_constants()
{
    static const std::vector<std::uint16_t> constants = input_slice_constants(par2::most_slices);
    return constants;
}

}  // namespace

RecoveryStream::RecoveryStream(std::uint64_t slice_bytes, std::uint32_t first_exponent, std::uint32_t count,
                               StreamHashing hashing)
    : slice_bytes_(slice_bytes), first_exponent_(first_exponent), hashing_kind_(hashing),
      sums_(count, std::string(slice_bytes, '\0'))
{
    filling_.reserve(slice_bytes_);
    const std::size_t lanes = std::min<std::size_t>(platform::usable_cores(), count);
    for (std::size_t lane = 0; lane < lanes; ++lane) lanes_.push_back(std::make_unique<SerialWork>());
    if (hashing_kind_ != StreamHashing::none) hashing_ = std::make_unique<SerialWork>();
    if (hashing_kind_ == StreamHashing::slices_and_file) file_hashing_ = std::make_unique<SerialWork>();
}

RecoveryStream::~RecoveryStream() = default;

void RecoveryStream::add(std::string_view bytes)
{
    if (bytes_added_ < par2::first_bytes_hashed && hashing_)
        first_16k_.update(bytes.data(), static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), par2::first_bytes_hashed - bytes_added_)));
    bytes_added_ += bytes.size();
    while (!bytes.empty()) {
        const std::size_t taken = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), slice_bytes_ - filling_.size()));
        filling_.append(bytes.substr(0, taken));
        bytes.remove_prefix(taken);
        if (filling_.size() == slice_bytes_) {
            std::string full = std::move(filling_);
            filling_ = {};
            filling_.reserve(slice_bytes_);
            hand_over(std::move(full), static_cast<std::size_t>(slice_bytes_));
        }
    }
}

void RecoveryStream::hand_over(std::string slice_bytes, std::size_t real_bytes)
{
    if (slices_handed_over_ == par2::most_slices)
        throw std::length_error("more than " + std::to_string(par2::most_slices) + " slices for one recovery set");
    const auto slice = std::make_shared<const std::string>(std::move(slice_bytes));
    if (file_hashing_) {
        file_hashing_->submit([this, slice, real_bytes] {
            file_md5_.update(slice->data(), real_bytes);
        });
        file_hashing_->wait_until(slices_behind);
    }
    batch_.push_back({slice, slice_constants()[slices_handed_over_]});
    ++slices_handed_over_;
    if (batch_.size() == batch_slices || batch_.size() * slice_bytes_ >= batch_bytes) hash_and_multiply_batch();
}

void RecoveryStream::hash_and_multiply_batch()
{
    if (batch_.empty()) return;
    const auto batch = std::make_shared<const std::vector<Batched>>(std::move(batch_));
    batch_ = {};
    if (hashing_) {
        // Pointers taken here: the deque's own map changes as this thread adds to it.
        std::vector<Par2Description::Slice*> checksums;
        for (std::size_t s = 0; s < batch->size(); ++s) checksums.push_back(&slices_.emplace_back());
        hashing_->submit([batch, checksums = std::move(checksums), bytes = static_cast<std::size_t>(slice_bytes_)] {
            std::vector<const std::uint8_t*> slices;
            for (const Batched& slice : *batch) slices.push_back(reinterpret_cast<const std::uint8_t*>(slice.bytes->data()));
            const std::vector<Md5Digest> md5s = slice_md5s(slices, bytes);
            for (std::size_t s = 0; s < slices.size(); ++s) {
                checksums[s]->md5 = md5s[s];
                checksums[s]->crc32 = static_cast<std::uint32_t>(libdeflate_crc32(0, slices[s], bytes));
            }
        });
        hashing_->wait_until(batches_behind);
    }
    for (std::size_t lane = 0; lane < lanes_.size(); ++lane) {
        const std::size_t begin = sums_.size() * lane / lanes_.size();
        const std::size_t end = sums_.size() * (lane + 1) / lanes_.size();
        lanes_[lane]->submit([this, batch, begin, end] {
            // Each slice of the batch goes into all the lane's recovery slices at once, so that its band
            // is loaded once for all of them; factors of slice s: its constant to each one's exponent.
            std::vector<Gf16Factors> slice_factors;
            slice_factors.reserve(batch->size());
            for (const Batched& slice : *batch) {
                std::vector<std::uint16_t> factors;
                for (std::size_t r = begin; r < end; ++r)
                    factors.push_back(gf16_power(slice.constant, first_exponent_ + static_cast<std::uint32_t>(r)));
                slice_factors.emplace_back(std::move(factors));
            }
            std::vector<std::uint8_t*> targets(end - begin);
            for (std::size_t at = 0; at < slice_bytes_; at += band_bytes) {
                const auto band = static_cast<std::size_t>(std::min<std::uint64_t>(band_bytes, slice_bytes_ - at));
                for (std::size_t r = begin; r < end; ++r) targets[r - begin] = reinterpret_cast<std::uint8_t*>(sums_[r].data()) + at;
                for (std::size_t s = 0; s < batch->size(); ++s)
                    slice_factors[s].multiply_add(reinterpret_cast<const std::uint8_t*>((*batch)[s].bytes->data()) + at,
                                                  targets.data(), band);
            }
        });
        lanes_[lane]->wait_until(batches_behind);
    }
}

void RecoveryStream::finish()
{
    // An empty file still has one slice, of zeros.
    if (!filling_.empty() || slices_handed_over_ == 0) {
        const std::size_t real_bytes = filling_.size();
        filling_.resize(slice_bytes_, '\0');
        hand_over(std::move(filling_), real_bytes);
        filling_ = {};
    }
    hash_and_multiply_batch();
    if (hashing_) hashing_->wait_until(0);
    if (file_hashing_) file_hashing_->wait_until(0);
    for (const auto& lane : lanes_) lane->wait_until(0);
}

}  // namespace utils
