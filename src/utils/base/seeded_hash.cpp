#include "utils/base/seeded_hash.h"

#include <bit>
#include <random>

namespace utils {

namespace {

struct SipState {
    std::uint64_t v0, v1, v2, v3;

    void round()
    {
        v0 += v1;
        v1 = std::rotl(v1, 13);
        v1 ^= v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = std::rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = std::rotl(v1, 17);
        v1 ^= v2;
        v2 = std::rotl(v2, 32);
    }

    // One compression round per word, as SipHash-1-3 takes it.
    void absorb(std::uint64_t word)
    {
        v3 ^= word;
        round();
        v0 ^= word;
    }
};

// Eight bytes from at, least significant first, whatever the machine's order.
std::uint64_t word_at(std::string_view text, std::size_t at, std::size_t count)
{
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < count; ++i) word |= std::uint64_t{static_cast<unsigned char>(text[at + i])} << (8 * i);
    return word;
}

std::uint64_t random_word(std::random_device& source)
{
    return std::uint64_t{source()} << 32 | source();
}

}  // namespace

SeededHash::SeededHash()
{
    std::random_device source;
    key0_ = random_word(source);
    key1_ = random_word(source);
}

std::uint64_t SeededHash::operator()(std::string_view text) const noexcept
{
    SipState state{key0_ ^ 0x736f6d6570736575ULL, key1_ ^ 0x646f72616e646f6dULL, key0_ ^ 0x6c7967656e657261ULL,
                   key1_ ^ 0x7465646279746573ULL};
    const std::size_t whole = text.size() / 8 * 8;
    for (std::size_t at = 0; at < whole; at += 8) state.absorb(word_at(text, at, 8));
    // The last word holds the remaining bytes and, in its top byte, the length.
    state.absorb(word_at(text, whole, text.size() - whole) | std::uint64_t{text.size() & 0xFF} << 56);
    state.v2 ^= 0xFF;
    for (int i = 0; i < 3; ++i) state.round();
    return state.v0 ^ state.v1 ^ state.v2 ^ state.v3;
}

}  // namespace utils
