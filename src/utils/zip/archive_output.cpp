#include "utils/zip/archive_output.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace utils {

namespace {

// Copied bytes are handed to the thread in pieces of about this size: fewer hand-overs when the
// entries are tiny.
constexpr std::size_t hand_over_bytes = 256u << 10;
// Pieces handed over and not yet hashed, past which mark_final waits: the copies held stay bounded.
constexpr std::size_t pieces_behind = 64;
constexpr std::size_t read_back_bytes = 1u << 20;

}  // namespace

void ArchiveOutput::write_at(std::uint64_t offset, const void* data, std::size_t size)
{
    // A byte already hashed that changed would leave the archive with another MD5 than the one taken.
    if (offset < final_up_to_)
        throw std::logic_error("a final byte of " + out_.shown_path() + " was to be written over");
    out_.write_at(offset, data, size);
}

void ArchiveOutput::pass_final_bytes_to(std::function<void(std::string_view)> sink)
{
    if (final_up_to_ > 0) throw std::logic_error("bytes of " + out_.shown_path() + " were final before they could be passed on");
    also_to_ = std::move(sink);
}

void ArchiveOutput::take_final(std::string_view bytes)
{
    md5_.update(bytes.data(), bytes.size());
    if (also_to_) also_to_(bytes);
}

void ArchiveOutput::hand_over_copied()
{
    if (copied_.empty()) return;
    hashing_.submit([this, bytes = std::move(copied_)] {
        take_final(bytes);
    });
    copied_ = {};
}

void ArchiveOutput::mark_final(std::uint64_t offset)
{
    const std::string_view gathered = out_.gathered();
    const std::uint64_t gathered_start = out_.position() - gathered.size();
    const std::uint64_t passed_end = std::min(offset, gathered_start);
    if (final_up_to_ < passed_end) {
        hand_over_copied();
        hashing_.submit([this, from = final_up_to_, to = passed_end] {
            for (std::uint64_t at = from; at < to;) {
                read_back_piece_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(read_back_bytes, to - at)));
                out_.read_back(at, read_back_piece_.data(), read_back_piece_.size());
                take_final(read_back_piece_);
                at += read_back_piece_.size();
            }
        });
        final_up_to_ = passed_end;
    }
    if (final_up_to_ < offset) {
        copied_.append(gathered.data() + (final_up_to_ - gathered_start), static_cast<std::size_t>(offset - final_up_to_));
        final_up_to_ = offset;
        if (copied_.size() >= hand_over_bytes) hand_over_copied();
    }
    hashing_.wait_until(pieces_behind);
}

std::string ArchiveOutput::finish()
{
    // A fault of the writer, never of a file: an MD5 of part of the archive must not pass for its own.
    if (final_up_to_ != out_.position())
        throw std::logic_error("the MD5 of " + out_.shown_path() + " was asked for before all of it was final");
    hand_over_copied();
    hashing_.wait_until(0);
    return md5_text(md5_.digest());
}

}  // namespace utils
