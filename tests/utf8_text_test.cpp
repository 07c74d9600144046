// Names that are not UTF-8 made valid: each ill-formed start becomes one U+FFFD, as Unicode recommends
// and as JSON readers, browsers and spreadsheets expect; well-formed text passes untouched.

#include <gtest/gtest.h>

#include "utils/base/utf8_text.h"

namespace {

constexpr char fffd[] = "\xEF\xBF\xBD";

struct Utf8Case {
    const char* what;
    std::string bytes;
    std::string valid;
};

}  // namespace

TEST(Utf8Text, EachIllFormedStartBecomesOneReplacementCharacter)
{
    const std::string r = fffd;
    const std::vector<Utf8Case> cases = {
        {"ASCII and Chinese", "a资料.txt", "a资料.txt"},
        {"four-byte character", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"bytes that begin nothing", "a\xFF\xFE", "a" + r + r},
        {"a lone continuation byte", "\x80z", r + "z"},
        {"a character cut short before another", "\xE4\xB8" "a", r + "a"},
        {"a character cut short by the end", "a\xE4\xB8", "a" + r},
        {"an overlong form", "\xC0\xAF", r + r},
        {"an overlong three-byte form", "\xE0\x80\xAF", r + r + r},
        {"a surrogate", "\xED\xA0\x80", r + r + r},
        {"past U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
        {"the largest code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
    };
    for (const Utf8Case& c : cases) EXPECT_EQ(utils::valid_utf8(c.bytes), c.valid) << c.what;
}
