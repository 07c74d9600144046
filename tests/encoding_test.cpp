#include <gtest/gtest.h>

#include <string>

#include "utils/base/errors.h"
#include "utils/platform/decoding.h"
#include "utils/platform/encoding.h"
#include "utils/platform/paths.h"

using utils::platform::to_gbk;

TEST(Gbk, EncodesChineseAsciiAndTheEuroSign)
{
    EXPECT_EQ(to_gbk("归档人:ab\n"), "\xb9\xe9\xb5\xb5\xc8\xcb:ab\n");
    EXPECT_EQ(to_gbk("中文"), "\xd6\xd0\xce\xc4");
    EXPECT_EQ(to_gbk("€"), "\x80");  // code page 936 has it; plain GB2312 does not
    EXPECT_EQ(to_gbk(""), "");
}

// The message names the first character without a form and its code point, never the whole text,
// which may be a record of thousands of lines.
TEST(Gbk, RefusesCharactersWithoutAFormNamingTheFirst)
{
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {"ä", "no GBK form for \"ä\" (U+00E4)"},
        {"中文한국어", "no GBK form for \"한\" (U+D55C)"},
        {"a😀b", "no GBK form for \"😀\" (U+1F600)"},
        {std::string(100000, 'x') + "\nä\n" + std::string(100000, 'y'), "no GBK form for \"ä\" (U+00E4)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            to_gbk(c.text);
            ADD_FAILURE() << "no error";
        } catch (const utils::EncodingError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// A POSIX name is bytes: one that is not UTF-8 has no character to name, so the message names the byte
// where the text stops being UTF-8, and nothing after it is read as part of a character.
TEST(Gbk, RefusesBytesThatAreNotUtf8NamingTheFirst)
{
    const struct {
        const char* what;
        std::string text;
        const char* message;
    } cases[] = {
        {"a byte no character begins with", "\xff" "b.t", "a byte that is not UTF-8 (0xFF)"},
        {"a stray continuation byte", "ab\x80" "cd", "a byte that is not UTF-8 (0x80)"},
        {"a sequence cut short by ASCII", "中\xe6" "a", "a byte that is not UTF-8 (0xE6)"},
        {"a sequence cut short by the end", "x\xe4\xb8", "a byte that is not UTF-8 (0xE4)"},
        {"an overlong two-byte form", "\xc0\xaf", "a byte that is not UTF-8 (0xC0)"},
        {"an overlong three-byte form", "\xe0\x80\xaf", "a byte that is not UTF-8 (0xE0)"},
        {"an overlong four-byte form", "\xf0\x8f\xbf\xbf", "a byte that is not UTF-8 (0xF0)"},
        {"a surrogate", "\xed\xa0\x80", "a byte that is not UTF-8 (0xED)"},
        {"past U+10FFFF", "\xf4\x90\x80\x80", "a byte that is not UTF-8 (0xF4)"},
        {"after a character without a form", "ä\xff", "no GBK form for \"ä\" (U+00E4)"},
        {"before a character without a form", "\xffä", "a byte that is not UTF-8 (0xFF)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            to_gbk(c.text);
            ADD_FAILURE() << "no error";
        } catch (const utils::EncodingError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// Reading a comment back: GBK's one-byte "€" grows to three bytes in UTF-8, the most any character grows.
TEST(Gbk, DecodesWhatItEncodesAndRefusesWhatIsNotGbk)
{
    std::string euros;
    for (int i = 0; i < 1000; ++i) euros += "€";
    std::string record_lines;  // runs of ASCII between runs of Chinese, as in a record
    for (int i = 0; i < 1000; ++i) record_lines += "0123456789abcdef *备份\\说明_" + std::to_string(i) + ".txt\r\n";
    for (const std::string& text : {std::string("归档人:张三\n"), std::string(), euros, record_lines}) {
        SCOPED_TRACE(text.substr(0, 20));
        EXPECT_EQ(utils::platform::from_gbk(to_gbk(text)), text);
    }
    EXPECT_THROW(utils::platform::from_gbk("\xb9"), utils::EncodingError);  // a lead byte cut off at the end
    EXPECT_THROW(to_gbk("中\xe6" "a"), utils::EncodingError);  // a UTF-8 character cut off before ASCII
}

TEST(DefaultCodePage, RefusesTextItCannotHold)
{
    EXPECT_EQ(utils::platform::to_default_code_page("abc"), "abc");
    try {
        utils::platform::to_default_code_page("bad \xff byte");
        ADD_FAILURE() << "no error";
    } catch (const utils::EncodingError& e) {
        EXPECT_EQ(std::string(e.what()), "a byte that is not UTF-8 (0xFF)");
    }
}

#ifndef _WIN32
// Where the code page is UTF-8, a manifest line reads as it is when it is well-formed UTF-8, and is
// refused otherwise: a stray or cut byte, an overlong form, a surrogate, anything past U+10FFFF.
TEST(DefaultCodePage, ReadsWellFormedUtf8AsItIsAndRefusesTheRest)
{
    for (const char* text : {"", "d41d8cd98f00b204e9800998ecf8427e *\\proj\\a.txt", "资料\\文件.txt", "\xF0\x9F\x98\x80",
                             "\xF4\x8F\xBF\xBF"})
        EXPECT_EQ(utils::platform::from_default_code_page(text), text) << text;
    for (const char* bytes : {"a\xFF", "\x80", "\xC0\xAF", "\xED\xA0\x80", "\xE4\xB8", "\xE4\xB8" "a", "\xF4\x90\x80\x80",
                              "\xF8\x88\x80\x80\x80"}) {
        EXPECT_THROW(utils::platform::from_default_code_page(bytes), utils::EncodingError) << bytes;
    }
}

TEST(NativePath, BackslashesBecomeSlashes)
{
    EXPECT_EQ(utils::platform::native_path(R"(\home\ana\proj)").native(), "/home/ana/proj");
    EXPECT_EQ(utils::platform::native_path("\\").native(), "/");
}
#endif

#ifndef _WIN32
// A name holding a byte that the shown form cannot carry is refused, not turned into more components
// or broken lines: the path is named with the bytes escaped, then the name that holds them.
TEST(ShownFromNative, RefusesNamesTheShownFormCannotCarry)
{
    EXPECT_EQ(utils::platform::shown_from_native("/home/ana/proj"), R"(\home\ana\proj)");
    EXPECT_EQ(utils::platform::shown_from_native("/"), R"(\)");
    const struct {
        std::string native;
        const char* message;
    } cases[] = {
        {"/home/a\\b/proj", R"(cannot use path \home\a\x5Cb\proj: it holds the name "a\x5Cb", which a Windows path cannot carry)"},
        {"/home/ana/pro\nj", R"(cannot use path \home\ana\pro\x0Aj: it holds the name "pro\x0Aj", which a Windows path cannot carry)"},
        {"\r", R"(cannot use path \x0D: it holds the name "\x0D", which a Windows path cannot carry)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            utils::platform::shown_from_native(c.native);
            ADD_FAILURE() << "no error";
        } catch (const utils::FileError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}
#endif
