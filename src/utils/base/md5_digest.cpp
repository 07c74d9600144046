/*
 * Converts digests to and from hex text, two digits per byte with the high half first, so that
 * each conversion undoes the other.
 */
#include "utils/base/md5_digest.h"

namespace utils {

namespace {

constexpr char hex_digits[] = "0123456789abcdef";

int digit_value(char digit)
{
    if (digit >= '0' && digit <= '9') return digit - '0';
    // Uppercase falls through to -1, so a digest has just one accepted text.
    if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
    return -1;
}

}  // namespace

std::optional<Md5Digest> md5_digest(std::string_view text)
{
    Md5Digest digest{};
    // Checked before the loop, which indexes text without a bounds check.
    if (text.size() != md5_text_digits) return std::nullopt;
    for (std::size_t i = 0; i < digest.size(); ++i) {
        const int high = digit_value(text[2 * i]);
        const int low = digit_value(text[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // "a3" gives 10 << 4 | 3 = 0xA3.
        digest[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return digest;
}

std::string md5_text(const Md5Digest& digest)
{
    std::string text(md5_text_digits, '0');
    for (std::size_t i = 0; i < digest.size(); ++i) {
        text[2 * i] = hex_digits[digest[i] >> 4];
        text[2 * i + 1] = hex_digits[digest[i] & 0xF];
    }
    return text;
}

}  // namespace utils
