#pragma once
// Archives spoilt for the tests of recovery data: bytes that do not deflate, so that an archive spans
// many 4 KiB slices, and the damage after which libzip cannot open an archive at all.

#include <cstddef>
#include <string>
#include <vector>

namespace test_support {

// Bytes that do not deflate, the same ones for a seed: an archive of them is as long as they are.
std::string random_bytes(std::size_t size_bytes, unsigned seed);

// Damage after which libzip finds no archive in the bytes. Each spoils at most two 4 KiB slices: what
// 5 % recovery data repairs in an archive of 40 slices or more.
struct OpeningDamage {
    const char* what;
    std::string (*spoil)(std::string archive);
};
const std::vector<OpeningDamage>& damage_libzip_cannot_open();

}  // namespace test_support
