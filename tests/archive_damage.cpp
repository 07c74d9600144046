/*
 * Makes repeatable filler bytes and spoils finished archives in memory. Each damage works on its
 * own copy of the archive and returns it, and the table of damages is built once, on first use.
 */
#include "archive_damage.h"

#include <random>
#include <stdexcept>

namespace test_support {

std::string random_bytes(std::size_t size_bytes, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string bytes(size_bytes, '\0');
    for (char& c : bytes) c = static_cast<char>(generator());
    return bytes;
}

const std::vector<OpeningDamage>& damage_libzip_cannot_open()
{
    static const std::vector<OpeningDamage> damage = {
        {"a cut tail",
         [](std::string archive) {
             // Needs at least 3072 bytes, as the unsigned subtraction would wrap below that.
             archive.resize(archive.size() - 3 * 1024);
             return archive;
         }},
        {"a zeroed end of central directory record",
         [](std::string archive) {
             const std::size_t end_record = archive.rfind("PK\x05\x06");
             if (end_record == std::string::npos) throw std::runtime_error("no end of central directory record");
             // 22 bytes is the record's length without its comment; zeroing them keeps the
             // archive's length.
             archive.replace(end_record, 22, 22, '\0');
             return archive;
         }},
        {"a zeroed head (the first local header and name)",
         [](std::string archive) {
             archive.replace(0, 64, 64, '\0');
             return archive;
         }},
    };
    return damage;
}

}  // namespace test_support
