#include "utils/recovery/par2_reading.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "utils/base/foreign_input.h"
#include "utils/base/little_endian.h"
#include "utils/base/shown_paths.h"
#include "utils/platform/file_io.h"
#include "utils/platform/file_system.h"
#include "utils/platform/md5.h"
#include "utils/recovery/par2_format.h"

namespace utils {

namespace {

constexpr std::size_t read_piece_bytes = 1 << 20;
// Packets that fail their MD5 cost the bytes hashed to find it out. Those of one file stay within
// twice its size and this much, so that headers that each claim the rest of a file cost no more than
// reading it a few times; a file damaged in the ordinary way fails a few packets, each hashed once.
// Each file has a budget of its own, so that a hostile file spends none of the others'.
constexpr std::uint64_t failed_bytes_allowed = std::uint64_t{16} << 20;
// Recovery packets kept of one file: twice what a set can use, so that a set's own are all kept even
// beside copies of them.
constexpr std::size_t most_recovery_packets = 2 * std::size_t{par2::most_exponents};
// Description bytes kept of one file: far more than the descriptions of a few sets of the most
// slices, and a bound on what a forged file can make the reading hold.
constexpr std::uint64_t most_description_bytes = std::uint64_t{64} << 20;

Md5Digest digest_at(std::string_view bytes, std::size_t at)
{
    Md5Digest digest;
    std::memcpy(digest.data(), bytes.data() + at, digest.size());
    return digest;
}

bool is_description_type(std::string_view type)
{
    return type == par2::main_type || type == par2::file_description_type || type == par2::slice_checksums_type;
}

// A packet found whole and intact in a PAR2 file.
struct Packet {
    Md5Digest set_id;
    Md5Digest packet_md5;
    std::string type;
    std::string body;            // description packets only
    std::uint64_t body_offset;   // in the file
    std::uint64_t body_bytes;
    std::uint32_t exponent;      // recovery packets only
};

// What the reading of one file may still cost.
struct ReadingBudget {
    std::uint64_t failed_bytes;
    std::size_t recovery_packets = most_recovery_packets;
    std::uint64_t description_bytes = most_description_bytes;
};

// Finds the packet magic from a given offset on, reading the file in pieces and keeping the last:
// a search that starts within the piece read before reads nothing again.
class MagicSearch {
public:
    explicit MagicSearch(const platform::InputFile& file) : file_(file), piece_(read_piece_bytes, '\0') {}

    // The offset of the first magic at or after from; no value when there is none.
    std::optional<std::uint64_t> find(std::uint64_t from)
    {
        const std::uint64_t size = file_.size_bytes();
        while (from + par2::magic.size() <= size) {
            if (from < start_ || from + par2::magic.size() > start_ + held_) {
                start_ = from;
                held_ = file_.read_at(from, piece_.data(), piece_.size());
                if (held_ < par2::magic.size()) return std::nullopt;
            }
            const std::string_view held(piece_.data(), held_);
            const std::size_t found = held.find(par2::magic, static_cast<std::size_t>(from - start_));
            if (found != std::string_view::npos) return start_ + found;
            if (start_ + held_ >= size) return std::nullopt;
            // The next piece overlaps this one by a magic's length less one, so no magic is split.
            from = start_ + held_ - (par2::magic.size() - 1);
            start_ = size;  // read afresh
        }
        return std::nullopt;
    }

private:
    const platform::InputFile& file_;
    std::string piece_;
    std::uint64_t start_ = ~std::uint64_t{0};
    std::size_t held_ = 0;
};

// The packet whose header is at `at`, when it is whole and intact; its bytes hashed count against
// budget when it is not.
std::optional<Packet> packet_at(const platform::InputFile& file, std::uint64_t at, ReadingBudget& budget,
                                std::string& piece, const WorkControl& control)
{
    const std::uint64_t size = file.size_bytes();
    std::string header(par2::header_bytes, '\0');
    if (at + par2::header_bytes > size || file.read_at(at, header.data(), header.size()) != header.size())
        return std::nullopt;
    const std::uint64_t length = little_endian(header, par2::length_at, 8);
    const std::string type = header.substr(par2::type_at, par2::type_bytes);
    const bool recovery = type == par2::recovery_slice_type;
    const bool described = is_description_type(type);
    if (length < par2::header_bytes || length % 4 != 0 || length > size - at) return std::nullopt;
    if (!recovery && length > par2::largest_description_packet) return std::nullopt;
    // A packet that could not be kept is not worth its hashing.
    if (recovery && budget.recovery_packets == 0) return std::nullopt;
    if (described && length > budget.description_bytes) return std::nullopt;
    if (length > budget.failed_bytes) return std::nullopt;

    // The packet's MD5 covers it from the set's ID on.
    platform::Md5 md5;
    md5.update(header.data() + par2::set_id_at, par2::header_bytes - par2::set_id_at);
    Packet packet{digest_at(header, par2::set_id_at), digest_at(header, par2::packet_md5_at), type, {},
                  at + par2::header_bytes, length - par2::header_bytes, 0};
    if (described) packet.body.reserve(static_cast<std::size_t>(packet.body_bytes));
    for (std::uint64_t done = 0; done < packet.body_bytes;) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), packet.body_bytes - done));
        if (file.read_at(packet.body_offset + done, piece.data(), want) != want) return std::nullopt;
        md5.update(piece.data(), want);
        if (described) packet.body.append(piece.data(), want);
        if (recovery && done == 0 && want >= 4) packet.exponent = static_cast<std::uint32_t>(little_endian(piece, 0, 4));
        done += want;
        control.check_cancel();
    }
    if (md5.digest() != packet.packet_md5) {
        budget.failed_bytes -= length;
        return std::nullopt;
    }
    if (recovery) --budget.recovery_packets;
    if (described) budget.description_bytes -= length;
    return packet;
}

// Every intact packet of the file that the budget can keep: where a packet is not intact, the search
// for the next header goes on from the next byte, as inserted or lost bytes move every packet after
// them off the 4-byte grid they were written on.
std::vector<Packet> packets_of(const std::string& shown_path, const WorkControl& control)
{
    const platform::InputFile file(shown_path);
    ReadingBudget budget{2 * file.size_bytes() + failed_bytes_allowed};
    MagicSearch search(file);
    std::string piece(read_piece_bytes, '\0');
    std::vector<Packet> packets;
    std::optional<std::uint64_t> at = search.find(0);
    while (at) {
        std::optional<Packet> packet = packet_at(file, *at, budget, piece, control);
        if (!packet) {
            at = search.find(*at + 1);
            continue;
        }
        const std::uint64_t next = packet->body_offset + packet->body_bytes;
        // Packets other than the description's and the recovery slices (the creator's) are not kept.
        if (packet->type == par2::recovery_slice_type || is_description_type(packet->type))
            packets.push_back(std::move(*packet));
        at = search.find(next);
    }
    return packets;
}

[[noreturn]] void refuse(const std::string& archive_shown, const std::string& cause)
{
    throw ForeignInput("cannot use the recovery data of " + archive_shown + ": " + cause);
}

// The description of the set from its intact packets, when they make one for a single file named
// file_name; no value otherwise. Refuses a set whose description packets of one kind differ.
std::optional<Par2Description> description_of(const std::string& archive_shown, const Md5Digest& set_id,
                                              const std::vector<const Packet*>& packets, const std::string& file_name)
{
    const auto find = [&](std::string_view type) -> const Packet* {
        const Packet* found = nullptr;
        for (const Packet* packet : packets) {
            if (packet->type != type) continue;
            if (found && found->body != packet->body) refuse(archive_shown, "its recovery set holds packets that disagree");
            found = packet;
        }
        return found;
    };
    const Packet* main = find(par2::main_type);
    const Packet* file = find(par2::file_description_type);
    const Packet* checksums = find(par2::slice_checksums_type);
    if (!main || !file || !checksums) return std::nullopt;
    if (main->body.size() != 8 + 4 + 16 || little_endian(main->body, 8, 4) != 1) return std::nullopt;
    if (file->body.size() < 56 || checksums->body.size() < 16) return std::nullopt;
    Par2Description description;
    description.slice_bytes = little_endian(main->body, 0, 8);
    if (description.slice_bytes == 0 || description.slice_bytes % 4 != 0 ||
        description.slice_bytes > par2::most_slice_bytes)
        return std::nullopt;
    description.file_md5 = digest_at(file->body, 16);
    description.first_16k_md5 = digest_at(file->body, 32);
    description.file_bytes = little_endian(file->body, 48, 8);
    std::string name = file->body.substr(56);
    name.erase(std::find(name.begin(), name.end(), '\0'), name.end());
    description.file_name = name;
    if (name != file_name) return std::nullopt;
    const Md5Digest file_id = par2_file_id(description);
    if (digest_at(file->body, 0) != file_id || digest_at(main->body, 12) != file_id ||
        digest_at(checksums->body, 0) != file_id)
        return std::nullopt;
    const std::uint64_t slices = par2::slice_count(description.file_bytes, description.slice_bytes);
    if (slices == 0 || slices > par2::most_slices) return std::nullopt;
    if ((checksums->body.size() - 16) % 20 != 0 || (checksums->body.size() - 16) / 20 != slices) return std::nullopt;
    for (std::size_t at = 16; at < checksums->body.size(); at += 20)
        description.slices.push_back({digest_at(checksums->body, at), static_cast<std::uint32_t>(little_endian(checksums->body, at + 16, 4))});
    if (par2_set_id(description) != set_id) return std::nullopt;
    return description;
}

// The set's recovery slices, one per exponent: an exponent that intact packets give with different
// bytes is left out, since nothing tells which of them is the set's.
std::vector<RecoverySlice> recovery_slices_of(const std::vector<std::pair<std::string, std::vector<Packet>>>& read,
                                              const Md5Digest& set_id, const Par2Description& description)
{
    std::map<std::uint32_t, std::pair<RecoverySlice, Md5Digest>> by_exponent;
    std::set<std::uint32_t> disagreeing;
    for (const auto& [file, packets] : read)
        for (const Packet& packet : packets) {
            if (packet.set_id != set_id || packet.type != par2::recovery_slice_type ||
                packet.body_bytes != 4 + description.slice_bytes || packet.exponent >= par2::most_exponents)
                continue;
            const auto [found, added] = by_exponent.try_emplace(
                packet.exponent, RecoverySlice{packet.exponent, file, packet.body_offset + 4}, packet.packet_md5);
            if (!added && found->second.second != packet.packet_md5) disagreeing.insert(packet.exponent);
        }
    std::vector<RecoverySlice> slices;
    for (auto& [exponent, slice] : by_exponent)
        if (!disagreeing.contains(exponent)) slices.push_back(std::move(slice.first));
    return slices;
}

}  // namespace

std::vector<std::string> recovery_files_beside(const std::string& archive_shown)
{
    const std::string name = last_component(archive_shown);
    std::vector<std::string> files;
    for (const platform::FolderEntry& entry : platform::list_folder(folder_holding(archive_shown))) {
        if (entry.kind != platform::EntryKind::regular_file || !entry.name.ends_with(".par2")) continue;
        if (entry.name == name + ".par2" || (entry.name.starts_with(name + ".") && entry.name.size() > name.size() + 6))
            files.push_back(shown_beside(archive_shown, entry.name));
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::optional<RecoverySet> read_recovery_set(const std::string& archive_shown, const std::optional<Md5Digest>& archive_md5,
                                             const WorkControl& control)
{
    const std::vector<std::string> files = recovery_files_beside(archive_shown);
    if (files.empty()) return std::nullopt;
    std::vector<std::pair<std::string, std::vector<Packet>>> read;
    for (const std::string& file : files) read.emplace_back(file, packets_of(file, control));

    // The packets of each set, then the sets that describe this archive.
    std::map<Md5Digest, std::vector<const Packet*>> by_set;
    for (const auto& [file, packets] : read)
        for (const Packet& packet : packets)
            if (is_description_type(packet.type)) by_set[packet.set_id].push_back(&packet);
    const std::string name = last_component(archive_shown);
    std::vector<RecoverySet> candidates;
    for (const auto& [set_id, packets] : by_set) {
        std::optional<Par2Description> description = description_of(archive_shown, set_id, packets, name);
        if (!description) continue;
        RecoverySet set;
        set.description = std::move(*description);
        set.set_id = set_id;
        set.files = files;
        candidates.push_back(std::move(set));
    }
    if (candidates.empty())
        refuse(archive_shown, "no intact recovery set for " + name + " in " + std::to_string(files.size()) +
                                  " PAR2 file" + (files.size() == 1 ? "" : "s"));
    if (candidates.size() > 1 && archive_md5) {
        std::erase_if(candidates, [&](const RecoverySet& set) { return set.description.file_md5 != *archive_md5; });
        if (candidates.empty()) refuse(archive_shown, "none of its recovery sets describes the archive its manifest records");
    }
    if (candidates.size() > 1) refuse(archive_shown, "two recovery sets disagree");
    RecoverySet& set = candidates.front();
    set.slices = recovery_slices_of(read, set.set_id, set.description);
    return std::move(set);
}

bool describes_recovery_set_of(const std::string& par2_shown, const std::string& file_name)
{
    const std::vector<Packet> packets = packets_of(par2_shown, {});
    std::map<Md5Digest, std::vector<const Packet*>> by_set;
    for (const Packet& packet : packets)
        if (is_description_type(packet.type)) by_set[packet.set_id].push_back(&packet);
    for (const auto& [set_id, set_packets] : by_set) {
        try {
            if (description_of(par2_shown, set_id, set_packets, file_name)) return true;
        } catch (const ForeignInput&) {
            // A set whose packets disagree is no set this tool made.
        }
    }
    return false;
}

}  // namespace utils
