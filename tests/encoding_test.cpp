#include <gtest/gtest.h>

#include <string>

#include "utils/errors.h"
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
    EXPECT_THROW(utils::platform::to_default_code_page("bad \xff byte"), utils::EncodingError);
}

#ifndef _WIN32
TEST(NativePath, BackslashesBecomeSlashes)
{
    EXPECT_EQ(utils::platform::native_path(R"(\home\ana\proj)").native(), "/home/ana/proj");
    EXPECT_EQ(utils::platform::native_path("\\").native(), "/");
}
#endif
