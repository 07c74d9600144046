/*
 * Walks a complete raw deflate stream block by block, decoding its codes without producing the
 * output, to find the header bit of the final block and the unused bits of the last byte. Bits
 * supplies the input, HuffmanCode turns code lengths into symbols, and StreamWalk drives both
 * while counting the bytes the stream stands for. A code that does not decode, a read past the
 * end, a wrong total or a trailing byte gives an empty result. The codes are rebuilt for each
 * compressed block, while the byte count runs on across blocks.
 */
#include "utils/zip/deflate_shape.h"

#include <array>
#include <bit>
#include <cstring>

namespace utils {

namespace {

constexpr unsigned max_code_bits = 15;
constexpr unsigned litlen_codes = 288;
constexpr unsigned distance_codes = 32;
constexpr unsigned end_of_block = 256;
// A code up to this long is decoded by one look-up; longer ones, which stand for rare symbols, bit by
// bit. The table then stays small enough to build for every block.
constexpr unsigned table_bits = 10;

// Indexed by symbol minus 257: symbol 266 gives index 9, base 13 and one extra bit, so a length of
// 13 or 14.
constexpr std::array<std::uint16_t, 29> length_base = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                       31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> length_extra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> distance_base = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                                         33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                                         1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> distance_extra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                         6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block lists the lengths of its code-length code.
constexpr std::array<std::uint8_t, 19> code_length_order = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// The stream's bits, least significant first, from any bit position. Past the end it reads zeros; the
// caller notices by the position.
class Bits {
public:
    explicit Bits(std::string_view bytes) : bytes_(bytes), end_bit_(std::uint64_t{bytes.size()} * 8) {}

    // The next count bits (at most 56), not consumed.
    std::uint64_t peek(unsigned count) const
    {
        // At position 15 the word starts at byte 1 and is shifted by 7, which leaves 57 usable
        // bits; hence the limit of 56.
        const std::uint64_t byte = position_ / 8;
        std::uint64_t word = 0;
        // The single copy needs eight whole bytes left and a machine of the stream's byte order.
        // The loop covers the rest and leaves zeros for bytes past the end, without reading them.
        if (std::endian::native == std::endian::little && byte + 8 <= bytes_.size()) {
            std::memcpy(&word, bytes_.data() + byte, 8);
        } else {
            for (std::uint64_t i = byte; i < bytes_.size() && i < byte + 8; ++i)
                word |= std::uint64_t{static_cast<unsigned char>(bytes_[i])} << (8 * (i - byte));
        }
        return (word >> (position_ % 8)) & ((std::uint64_t{1} << count) - 1);
    }
    void skip(std::uint64_t count) { position_ += count; }
    std::uint64_t take(unsigned count)
    {
        const std::uint64_t value = peek(count);
        position_ += count;
        return value;
    }
    // Position 13 moves to 16, while 16 stays where it is.
    void to_byte_boundary() { position_ = (position_ + 7) / 8 * 8; }

    std::uint64_t position() const noexcept { return position_; }
    bool overran() const noexcept { return position_ > end_bit_; }
    bool at_end() const noexcept { return position_ == end_bit_; }

private:
    std::string_view bytes_;
    std::uint64_t end_bit_;
    std::uint64_t position_ = 0;
};

// A canonical Huffman code as deflate defines it by its code lengths.
class HuffmanCode {
public:
    // False when the lengths over-subscribe the code. An incomplete code is allowed (a block may have
    // a single distance code); bits that match no code then fail decode().
    bool build(const std::uint8_t* lengths, unsigned count)
    {
        counts_.fill(0);
        // Each length must be at most 15 and count at most 288, or the arrays would be overrun.
        // The callers keep to this: lengths come from 3-bit fields, symbols below 16 or the fixed
        // code.
        for (unsigned symbol = 0; symbol < count; ++symbol) ++counts_[lengths[symbol]];
        counts_[0] = 0;
        // Codes still free at the current length, doubling with each added bit. Lengths 1, 2, 2
        // leave 1, then 0, a complete code; three codes of length 1 give 2 - 3 = -1 and are
        // refused.
        int left = 1;
        for (unsigned bits = 1; bits <= max_code_bits; ++bits) {
            left = left * 2 - counts_[bits];
            if (left < 0) return false;
        }
        // Sorts the symbols by code length, then by value, the order in which canonical codes are
        // assigned. Lengths 2, 1, 2 for symbols 0, 1, 2 give sorted_ = 1, 0, 2, with codes 0, 10
        // and 11.
        std::array<std::uint16_t, max_code_bits + 2> offsets{};
        for (unsigned bits = 1; bits <= max_code_bits; ++bits) offsets[bits + 1] = offsets[bits] + counts_[bits];
        for (unsigned symbol = 0; symbol < count; ++symbol)
            if (lengths[symbol] != 0) sorted_[offsets[lengths[symbol]]++] = static_cast<std::uint16_t>(symbol);

        // Codes are sent most significant bit first, so the table is indexed by the reversed code.
        table_.fill(0);
        unsigned code = 0;
        unsigned index = 0;
        for (unsigned bits = 1; bits <= table_bits; ++bits) {
            for (unsigned i = 0; i < counts_[bits]; ++i, ++code, ++index) {
                const unsigned reversed = reverse(code, bits);
                // The symbol sits above four bits of code length. The length is at least 1, so a
                // filled slot is never zero and zero can mean that no short code matches.
                const auto entry = static_cast<std::uint16_t>(sorted_[index] << 4 | bits);
                // The bits after the code can be anything, so each slot whose low bits equal the
                // reversed code gets the entry: a 3-bit code fills 128 of the 1024 slots.
                for (unsigned slot = reversed; slot < table_.size(); slot += 1u << bits) table_[slot] = entry;
            }
            code <<= 1;
        }
        return true;
    }

    // The next symbol, consumed; -1 when the bits match no code.
    int decode(Bits& bits) const
    {
        const std::uint16_t entry = table_[bits.peek(table_bits)];
        if (entry != 0) {
            bits.skip(entry & 15);
            return entry >> 4;
        }
        // The peek consumed nothing, so the slow path starts again from the code's first bit.
        return decode_long(bits);
    }

private:
    static unsigned reverse(unsigned code, unsigned bits)
    {
        unsigned reversed = 0;
        for (unsigned i = 0; i < bits; ++i, code >>= 1) reversed = reversed << 1 | (code & 1);
        return reversed;
    }

    // One bit at a time, as zlib's puff does.
    int decode_long(Bits& bits) const
    {
        int code = 0;
        int first = 0;
        int index = 0;
        // At each length, first is the lowest code of that length and index the place of its
        // symbol in sorted_. With lengths 2, 1, 2 and bits 1, 1: code 1 is past the only 1-bit
        // code, so index becomes 1 and first 2; code 3 then lies within the two 2-bit codes and
        // gives sorted_[1 + 1], symbol 2.
        for (unsigned length = 1; length <= max_code_bits; ++length) {
            code |= static_cast<int>(bits.take(1));
            const int count = counts_[length];
            if (code - count < first) return sorted_[index + (code - first)];
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        return -1;
    }

    std::array<std::uint16_t, max_code_bits + 1> counts_{};
    std::array<std::uint16_t, litlen_codes> sorted_{};
    std::array<std::uint16_t, 1u << table_bits> table_{};
};

// Holds one pass over one stream: walk() consumes bits_ and adds to bytes_, so an object serves
// for a single call.
class StreamWalk {
public:
    StreamWalk(std::string_view deflated, std::uint64_t expected_bytes)
        : bits_(deflated), expected_bytes_(expected_bytes)
    {
    }

    std::optional<DeflateShape> walk()
    {
        DeflateShape shape;
        for (bool final_block = false; !final_block;) {
            // Overwritten at each block, so the value left when the loop ends is that of the final
            // block.
            shape.final_header_bit = bits_.position();
            final_block = bits_.take(1) == 1;
            const bool walked = [&] {
                switch (bits_.take(2)) {
                case 0: return stored_block();
                case 1: return fixed_block();
                case 2: return dynamic_block();
                default: return false;
                }
            }();
            if (!walked || bits_.overran()) return std::nullopt;
        }
        // The blocks only refuse to exceed the expected size; a stream that stands for too few
        // bytes is caught here.
        if (bytes_ != expected_bytes_) return std::nullopt;
        // Ending at bit 21 leaves 3 unused bits; ending at bit 24 leaves 0, which the outer
        // remainder gives instead of 8.
        shape.unused_end_bits = static_cast<unsigned>((8 - bits_.position() % 8) % 8);
        bits_.to_byte_boundary();
        // make_continuable edits the last byte and appends after it, so the stream has to end in
        // that very byte.
        if (!bits_.at_end()) return std::nullopt;
        return shape;
    }

private:
    bool stored_block()
    {
        bits_.to_byte_boundary();
        const std::uint64_t length = bits_.take(16);
        // The length is followed by its one's complement: 5 must come with 0xFFFA.
        if ((bits_.take(16) ^ 0xFFFF) != length) return false;
        // The data itself is not looked at, and a length that runs past the end shows up in
        // overran().
        bits_.skip(length * 8);
        bytes_ += length;
        return !bits_.overran() && bytes_ <= expected_bytes_;
    }

    bool fixed_block()
    {
        std::array<std::uint8_t, litlen_codes> litlen{};
        // All 288 codes are needed for the code to come out complete, though symbols() refuses 286
        // and 287, as it does distance symbols 30 and 31.
        for (unsigned symbol = 0; symbol < litlen_codes; ++symbol)
            litlen[symbol] = symbol < 144 ? 8 : symbol < 256 ? 9 : symbol < 280 ? 7 : 8;
        std::array<std::uint8_t, distance_codes> distance{};
        distance.fill(5);
        return litlen_.build(litlen.data(), litlen_codes) && distance_.build(distance.data(), distance_codes) &&
               symbols();
    }

    bool dynamic_block()
    {
        const unsigned litlen_count = static_cast<unsigned>(bits_.take(5)) + 257;
        const unsigned distance_count = static_cast<unsigned>(bits_.take(5)) + 1;
        const unsigned code_length_count = static_cast<unsigned>(bits_.take(4)) + 4;
        // The fields could give up to 288 and 32; these bounds keep both runs within the 286 + 30
        // entries of lengths.
        if (litlen_count > 286 || distance_count > 30) return false;
        std::array<std::uint8_t, 19> code_length_lengths{};
        for (unsigned i = 0; i < code_length_count; ++i)
            code_length_lengths[code_length_order[i]] = static_cast<std::uint8_t>(bits_.take(3));
        HuffmanCode& code_lengths = distance_;  // free until the distance code is built
        if (!code_lengths.build(code_length_lengths.data(), 19)) return false;

        std::array<std::uint8_t, 286 + 30> lengths{};
        // Both codes' lengths form one run, so a repeat may start among the literal/length codes
        // and end among the distance codes. It is split only when the codes are built.
        for (unsigned i = 0; i < litlen_count + distance_count;) {
            const int symbol = code_lengths.decode(bits_);
            if (symbol < 0 || bits_.overran()) return false;
            if (symbol < 16) {
                lengths[i++] = static_cast<std::uint8_t>(symbol);
                continue;
            }
            std::uint8_t repeated = 0;
            unsigned times = 0;
            if (symbol == 16) {
                // Symbol 16 repeats the length before it, so it cannot come first; 17 and 18
                // repeat zero, which marks unused symbols.
                if (i == 0) return false;
                repeated = lengths[i - 1];
                times = 3 + static_cast<unsigned>(bits_.take(2));
            } else if (symbol == 17) {
                times = 3 + static_cast<unsigned>(bits_.take(3));
            } else {
                times = 11 + static_cast<unsigned>(bits_.take(7));
            }
            // Checked before writing: with 257 + 1 lengths expected and 250 read, a repeat of 11
            // would reach 261 and is refused.
            if (i + times > litlen_count + distance_count) return false;
            while (times-- > 0) lengths[i++] = repeated;
        }
        // Without a code for end of block, symbols() could end only in failure.
        if (lengths[end_of_block] == 0) return false;
        // The order matters: building distance_ destroys the code-length code kept there, which is
        // no longer needed once all lengths are read.
        return litlen_.build(lengths.data(), litlen_count) &&
               distance_.build(lengths.data() + litlen_count, distance_count) && symbols();
    }

    // The block's literals and matches up to its end-of-block code.
    bool symbols()
    {
        for (;;) {
            const int symbol = litlen_.decode(bits_);
            // Zeros read past the end may decode as a valid symbol, so the position is checked at
            // each symbol; this also bounds a run of literals, which is not compared with the
            // expected size until a match or the block's end.
            if (symbol < 0 || bits_.overran()) return false;
            if (symbol < 256) {
                ++bytes_;
                continue;
            }
            if (symbol == end_of_block) return bytes_ <= expected_bytes_;
            const unsigned length_index = static_cast<unsigned>(symbol) - 257;
            if (length_index >= length_base.size()) return false;
            const std::uint64_t length = length_base[length_index] + bits_.take(length_extra[length_index]);
            const int distance_symbol = distance_.decode(bits_);
            if (distance_symbol < 0 || distance_symbol >= static_cast<int>(distance_base.size())) return false;
            const std::uint64_t distance = distance_base[distance_symbol] + bits_.take(distance_extra[distance_symbol]);
            // A match may reach into earlier blocks but not before the stream's first byte: after
            // 10 bytes, distance 10 is allowed and 11 is not.
            if (distance > bytes_) return false;
            bytes_ += length;
            if (bytes_ > expected_bytes_) return false;
        }
    }

    Bits bits_;
    std::uint64_t expected_bytes_;
    std::uint64_t bytes_ = 0;  // the stream stands for so far
    HuffmanCode litlen_;
    HuffmanCode distance_;
};

}  // namespace

// expected_bytes is the uncompressed size, which deflate_chunk takes from the chunk itself; it
// turns an empty result into a FileError.
std::optional<DeflateShape> deflate_shape(std::string_view deflated, std::uint64_t expected_bytes)
{
    return StreamWalk(deflated, expected_bytes).walk();
}

}  // namespace utils
