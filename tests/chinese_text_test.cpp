// The Chinese views of the core's failure messages, as the window and the saved reports show them.

#include <gtest/gtest.h>

#include "utils/base/chinese_text.h"

TEST(ChineseText, MessagesAreChineseFirstWithTheOriginalCauseAfter)
{
    struct Case {
        const char* message;
        const char* shown;
    };
    const Case cases[] = {
        {"cannot read file D:\\data\\a.txt: Permission denied", "无法读取文件 D:\\data\\a.txt：没有权限（Permission denied）"},
        // A cause the table does not know, such as a Chinese Windows' own message, stays as it is.
        {"cannot open file D:\\a.txt: 拒绝访问。", "无法打开文件 D:\\a.txt：拒绝访问。"},
        // The path ends at its first ": ", so that a cause may hold one.
        {"cannot read archive D:\\p.zip: Read error: x", "无法读取归档 D:\\p.zip：Read error: x"},
        {"cannot add file /p/a.txt: its modification time is outside 1980..2107, which a ZIP entry cannot hold",
         "无法添加文件 /p/a.txt：修改时间不在 1980 至 2107 年之间，ZIP 条目无法记录（its modification time is outside "
         "1980..2107, which a ZIP entry cannot hold）"},
        // The causes of a damaged entry come alone.
        {"deflate data damaged", "压缩数据损坏（deflate data damaged）"},
        {"its local header disagrees with the central directory: flags",
         "本地文件头与中央目录不一致：flags（its local header disagrees with the central directory: flags）"},
        {"cannot use path /t/a\\b: it holds the name \"a\\b\", which a Windows path cannot carry",
         "无法使用路径 /t/a\\b：含有 Windows 路径无法表示的名称 \"a\\b\"（it holds the name \"a\\b\", which a Windows "
         "path cannot carry）"},
        {"the 16 bytes before its local header belong to no entry",
         "本地文件头前有 16 个字节不属于任何条目（the 16 bytes before its local header belong to no entry）"},
        {"cannot read archive D:\\p.zip: its end records name different central directories",
         "无法读取归档 D:\\p.zip：各结束记录所指的中央目录不同（its end records name different central directories）"},
        // An archive that libzip cannot open.
        {"cannot read archive D:\\p.zip: not a ZIP archive, or one cut short or damaged at its end (no readable "
         "central directory)",
         "无法读取归档 D:\\p.zip：不是 ZIP 归档，或归档末尾被截断或损坏（无法读取中央目录）（not a ZIP archive, or one "
         "cut short or damaged at its end (no readable central directory)）"},
        {"cannot read archive D:\\p.zip: a damaged ZIP archive: its central directory does not match its entries",
         "无法读取归档 D:\\p.zip：ZIP 归档已损坏：中央目录与其中的条目不符（a damaged ZIP archive: its central "
         "directory does not match its entries）"},
        {"something else entirely", "something else entirely"},
    };
    for (const Case& test : cases) EXPECT_EQ(utils::chinese_message(test.message), test.shown) << test.message;
}
