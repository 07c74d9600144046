#include "utils/recovery/par2_reading.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "utils/base/foreign_input.h"
#include "utils/base/little_endian.h"
#include "utils/platform/file_io.h"
#include "utils/platform/file_system.h"
#include "utils/platform/md5.h"
#include "utils/platform/paths.h"
#include "utils/base/foreign_input.h"
#include "utils/base/little_endian.h"
#include "utils/record/manifest_line.h"

namespace utils {

namespace {

constexpr std::string_view magic{"PAR2\0PKT", 8};
constexpr std::size_t header_bytes = 64;
// A description packet larger than this is no packet of a set this tool reads: the slice checksums of
// 32,768 slices (the most a PAR2 reader takes) fit in well under a megabyte.
constexpr std::uint64_t largest_description_packet = std::uint64_t{4} << 20;
// Slices larger than this are refused: no archive plan makes them, and a repair holds several.
constexpr std::uint64_t largest_slice_bytes = std::uint64_t{1} << 30;
constexpr std::size_t read_piece_bytes = 1 << 20;

Md5Digest digest_at(const std::string& bytes, std::size_t at)
{
    Md5Digest digest;
    std::memcpy(digest.data(), bytes.data() + at, digest.size());
    return digest;
}

std::string type_of(const std::string& header)
{
    return header.substr(48, 16);
}

// A packet found whole and intact in a PAR2 file.
struct Packet {
    Md5Digest set_id;
    std::string type;
    std::string body;            // description packets only
    std::uint64_t body_offset;   // in the file
    std::uint64_t body_bytes;
    std::uint32_t exponent;      // recovery packets only
};

const std::string recovery_type("PAR 2.0\0RecvSlic", 16);

// Every intact packet of the file: a packet whose header or MD5 is wrong is passed over, and the
// search for the next header goes on after its magic.
std::vector<Packet> packets_of(const std::string& shown_path)
{
    platform::InputFile file(shown_path);
    const std::uint64_t size = file.size_bytes();
    std::vector<Packet> packets;
    std::string header(header_bytes, '\0');
    std::string piece(read_piece_bytes, '\0');
    std::uint64_t at = 0;
    while (at + header_bytes <= size) {
        if (file.read_at(at, header.data(), header_bytes) != header_bytes) break;
        const std::uint64_t length = little_endian(header, 8, 8);
        bool intact = header.compare(0, magic.size(), magic) == 0 && length >= header_bytes && length % 4 == 0 &&
                      length <= size - at;
        const bool recovery = intact && type_of(header) == recovery_type;
        if (intact && !recovery && length > largest_description_packet) intact = false;
        if (intact) {
            // The packet's MD5 covers it from the set's ID on.
            platform::Md5 md5;
            md5.update(header.data() + 32, header_bytes - 32);
            std::string body;
            std::uint32_t exponent = 0;
            if (!recovery) {
                body.resize(length - header_bytes);
                intact = file.read_at(at + header_bytes, body.data(), body.size()) == body.size();
                md5.update(body.data(), body.size());
            } else {
                for (std::uint64_t done = header_bytes; intact && done < length;) {
                    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), length - done));
                    intact = file.read_at(at + done, piece.data(), want) == want;
                    md5.update(piece.data(), want);
                    if (done == header_bytes && want >= 4) exponent = static_cast<std::uint32_t>(little_endian(piece, 0, 4));
                    done += want;
                }
            }
            intact = intact && md5_digest(md5.hex_digest()) == digest_at(header, 16);
            if (intact) {
                packets.push_back({digest_at(header, 32), type_of(header), std::move(body), at + header_bytes,
                                   length - header_bytes, exponent});
                at += length;
                continue;
            }
        }
        // Not a packet here: look for the next magic, on the 4-byte grid packets keep.
        std::uint64_t next = at + 4;
        bool found = false;
        while (!found && next + header_bytes <= size) {
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), size - next));
            const std::size_t got = file.read_at(next, piece.data(), want);
            if (got < magic.size()) break;
            for (std::size_t i = 0; i + magic.size() <= got; i += 4) {
                if (piece.compare(i, magic.size(), magic) == 0) {
                    next += i;
                    found = true;
                    break;
                }
            }
            if (!found) next += (got - magic.size() + 4) / 4 * 4;
        }
        if (!found) break;
        at = next;
    }
    return packets;
}

// The description of the set from its intact packets, when they make one for a single file named
// file_name; no value otherwise.
std::optional<Par2Description> description_of(const Md5Digest& set_id, const std::vector<const Packet*>& packets,
                                              const std::string& file_name)
{
    const auto find = [&](std::string_view type) -> const Packet* {
        for (const Packet* packet : packets)
            if (packet->type == type) return packet;
        return nullptr;
    };
    const Packet* main = find(std::string_view("PAR 2.0\0Main\0\0\0\0", 16));
    const Packet* file = find(std::string_view("PAR 2.0\0FileDesc", 16));
    const Packet* checksums = find(std::string_view("PAR 2.0\0IFSC\0\0\0\0", 16));
    if (!main || !file || !checksums) return std::nullopt;
    if (main->body.size() != 8 + 4 + 16 || little_endian(main->body, 8, 4) != 1) return std::nullopt;
    if (file->body.size() < 56 || checksums->body.size() < 16) return std::nullopt;
    Par2Description description;
    description.slice_bytes = little_endian(main->body, 0, 8);
    if (description.slice_bytes == 0 || description.slice_bytes % 4 != 0 || description.slice_bytes > largest_slice_bytes)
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
    const std::uint64_t slices = (description.file_bytes + description.slice_bytes - 1) / description.slice_bytes;
    if ((checksums->body.size() - 16) % 20 != 0 || (checksums->body.size() - 16) / 20 != slices) return std::nullopt;
    for (std::size_t at = 16; at < checksums->body.size(); at += 20)
        description.slices.push_back({digest_at(checksums->body, at), static_cast<std::uint32_t>(little_endian(checksums->body, at + 16, 4))});
    if (par2_set_id(description) != set_id) return std::nullopt;
    return description;
}

}  // namespace

std::vector<std::string> recovery_files_beside(const std::string& archive_shown)
{
    const std::string folder = parent_part(archive_shown);
    const std::string name = platform::last_component(archive_shown);
    std::vector<std::string> files;
    for (const platform::FolderEntry& entry : platform::list_folder(folder.empty() ? "." : folder)) {
        if (entry.kind != platform::EntryKind::regular_file || !entry.name.ends_with(".par2")) continue;
        if (entry.name == name + ".par2" || (entry.name.starts_with(name + ".") && entry.name.size() > name.size() + 6))
            files.push_back(folder.empty() || folder.ends_with('\\') ? folder + entry.name : folder + "\\" + entry.name);
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::optional<RecoverySet> read_recovery_set(const std::string& archive_shown)
{
    const std::vector<std::string> files = recovery_files_beside(archive_shown);
    if (files.empty()) return std::nullopt;
    std::vector<std::pair<std::string, std::vector<Packet>>> read;
    for (const std::string& file : files) read.emplace_back(file, packets_of(file));

    // The packets of each set, then the first set that describes this archive.
    std::map<Md5Digest, std::vector<const Packet*>> by_set;
    for (const auto& [file, packets] : read)
        for (const Packet& packet : packets) by_set[packet.set_id].push_back(&packet);
    const std::string name = platform::last_component(archive_shown);
    for (const auto& [set_id, packets] : by_set) {
        std::optional<Par2Description> description = description_of(set_id, packets, name);
        if (!description) continue;
        RecoverySet set;
        set.description = std::move(*description);
        set.set_id = set_id;
        set.files = files;
        std::map<std::uint32_t, RecoverySlice> slices;
        for (const auto& [file, file_packets] : read)
            for (const Packet& packet : file_packets)
                // Exponents past the field's order repeat earlier rows.
                if (packet.set_id == set_id && packet.type == recovery_type &&
                    packet.body_bytes == 4 + set.description.slice_bytes && packet.exponent < 65535)
                    slices.try_emplace(packet.exponent, RecoverySlice{packet.exponent, file, packet.body_offset + 4});
        for (auto& [exponent, slice] : slices) set.slices.push_back(std::move(slice));
        return set;
    }
    throw ForeignInput("no intact recovery set for " + name + " in " + std::to_string(files.size()) + " PAR2 file" +
                       (files.size() == 1 ? "" : "s"));
}

}  // namespace utils
