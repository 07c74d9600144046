#include <gtest/gtest.h>

#include "utils/errors.h"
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

TEST(Gbk, RefusesCharactersWithoutAForm)
{
    for (const char* text : {"ä", "한국어", "a😀b"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(to_gbk(text), utils::EncodingError);
    }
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
