/*
 * Turns the core's English failure messages into Chinese ones by looking their wording up in
 * constant tables. chinese_message splits a message into action, path and cause, translates the
 * action itself and hands the cause to chinese_cause, which tries whole causes first, then causes
 * with details in the middle. What no table knows passes through unchanged, so a message is never
 * lost. Matching is by exact text: an English wording changed where an error is raised has to be
 * changed in these tables too, or it is shown in English. The tables are the only shared data and
 * are constant.
 */
#include "utils/base/chinese_text.h"

#include <array>
#include <utility>

namespace utils {

namespace {

using Pair = std::pair<std::string_view, std::string_view>;

// The actions of FileError's messages.
constexpr std::array actions{
    Pair{"cannot read file", "无法读取文件"},
    Pair{"cannot read archive", "无法读取归档"},
    Pair{"cannot read back file", "无法回读文件"},
    Pair{"cannot read the facts of", "无法读取属性"},
    Pair{"cannot open file", "无法打开文件"},
    Pair{"cannot create file", "无法创建文件"},
    Pair{"cannot write file", "无法写入文件"},
    Pair{"cannot write", "无法写入"},
    Pair{"cannot flush file", "无法写入文件"},
    Pair{"cannot close file", "无法关闭文件"},
    Pair{"cannot replace file", "无法替换文件"},
    Pair{"cannot lock file", "无法锁定文件"},
    Pair{"cannot list folder", "无法列出文件夹"},
    Pair{"cannot check folder", "无法校验文件夹"},
    Pair{"cannot archive folder", "无法归档文件夹"},
    Pair{"cannot compress file", "无法压缩文件"},
    Pair{"cannot use path", "无法使用路径"},
    Pair{"cannot hash", "无法计算 MD5"},
    Pair{"cannot add file", "无法添加文件"},
    Pair{"cannot add", "无法添加"},
    Pair{"cannot repair file", "无法修复文件"},
    Pair{"cannot make the recovery data of", "无法生成修复数据"},
    Pair{"cannot use the recovery data of", "无法使用修复数据"},
};

// Causes given whole: the system's (POSIX strerror), libzip's and the core's own.
constexpr std::array causes{
    Pair{"No such file or directory", "文件或文件夹不存在"},
    Pair{"Permission denied", "没有权限"},
    Pair{"No space left on device", "磁盘空间不足"},
    Pair{"Input/output error", "读写出错"},
    Pair{"Is a directory", "这是文件夹"},
    Pair{"Not a directory", "不是文件夹"},
    Pair{"File name too long", "文件名过长"},
    Pair{"Read-only file system", "文件系统只读"},
    Pair{"Too many open files", "打开的文件过多"},
    Pair{"Disk quota exceeded", "超出磁盘配额"},
    Pair{"Broken pipe", "管道已关闭"},
    Pair{"CRC error", "CRC 校验错误"},
    Pair{"deflate data damaged", "压缩数据损坏"},
    Pair{"Compressed data invalid", "压缩数据无效"},
    Pair{"Zip archive inconsistent", "ZIP 归档结构不一致"},
    Pair{"Not a zip archive", "不是 ZIP 归档"},
    Pair{"not a ZIP archive, or one cut short or damaged at its end (no readable central directory)",
         "不是 ZIP 归档，或归档末尾被截断或损坏（无法读取中央目录）"},
    Pair{"a damaged ZIP archive: its central directory does not match its entries", "ZIP 归档已损坏：中央目录与其中的条目不符"},
    Pair{"Read error", "读取出错"},
    Pair{"inflated size differs from the recorded size", "解压后的大小与记录不符"},
    Pair{"stored size differs from the recorded size", "存储的大小与记录不符"},
    Pair{"entry data cut short", "条目数据不完整"},
    Pair{"its data differs from the MD5 kept in its central directory entry", "数据与中央目录中保存的 MD5 不符"},
    Pair{"its name holds a backslash", "名称含反斜杠"},
    Pair{"its name is absolute", "名称是绝对路径"},
    Pair{"its name starts with a drive", "名称以盘符开头"},
    Pair{"its name climbs out of the folder (..)", "名称含“..”，会跳出文件夹"},
    Pair{"no local header where the central directory says", "中央目录所指处没有本地文件头"},
    Pair{"its central directory is cut short", "中央目录不完整"},
    Pair{"its central directory is not where its end record says", "中央目录不在结束记录所指处"},
    Pair{"its end record is not at the end of the file", "结束记录不在文件末尾"},
    Pair{"its comment holds another end record", "注释中含有另一个结束记录"},
    Pair{"it spans several disks", "归档跨多个磁盘"},
    Pair{"its end records disagree on the number of entries", "各结束记录的条目数不一致"},
    Pair{"its ZIP64 locator does not point at a ZIP64 end record", "ZIP64 定位记录未指向 ZIP64 结束记录"},
    Pair{"its ZIP64 end record is not just before its locator", "ZIP64 结束记录不紧挨在定位记录之前"},
    Pair{"its end records name different central directories", "各结束记录所指的中央目录不同"},
    Pair{"its end record sends readers to a ZIP64 end record it does not have", "结束记录指向不存在的 ZIP64 结束记录"},
    Pair{"bytes that belong to nothing lie between its central directory and its end records",
         "中央目录与结束记录之间有多余的字节"},
    Pair{"its central directory holds fewer entries than its end record counts", "中央目录的条目少于结束记录所记"},
    Pair{"its central directory holds more entries than its end record counts", "中央目录的条目多于结束记录所记"},
    Pair{"its central directory is longer than its entries", "中央目录的大小与其条目不符"},
    Pair{"libzip reads another central directory than its end records name", "libzip 读到的中央目录与结束记录所指的不同"},
    Pair{"libzip reads its central directory entry otherwise than the check of its headers", "libzip 读到的中央目录项与文件头的校验不一致"},
    Pair{"no data descriptor after its data", "数据之后没有数据描述符"},
    Pair{"its bytes overlap another entry's", "与另一条目的字节重叠"},
    Pair{"its bytes run into the central directory", "与中央目录重叠"},
    Pair{"its deflate data ends before its compressed size", "压缩数据在记录的压缩大小之前就已结束"},
    Pair{"it changed while it was read", "读取时文件被修改"},
    Pair{"another run removed it", "另一次运行删除了它"},
    Pair{"not a regular file", "不是普通文件"},
    Pair{"not a folder", "不是文件夹"},
    Pair{"not found", "不存在"},
    Pair{"folder not found", "文件夹不存在"},
    Pair{"a folder has that name", "已有同名文件夹"},
    Pair{"its modification time is outside 1980..2107, which a ZIP entry cannot hold",
         "修改时间不在 1980 至 2107 年之间，ZIP 条目无法记录"},
    Pair{"something that is not a regular file has that name", "已有同名的非普通文件"},
    Pair{folder_busy_cause, folder_busy_chinese},
    Pair{archive_busy_cause, "另一个 GO、修复或生成修复数据正在进行，或被其他程序锁定"},
    Pair{"two recovery sets disagree", "两组修复数据互相矛盾"},
    Pair{"none of its slices matches its recovery data", "归档中没有一个数据块与修复数据相符"},
    Pair{"its recovery set holds packets that disagree", "修复数据中的数据包互相矛盾"},
    Pair{"none of its recovery sets describes the archive its manifest records", "没有一组修复数据与 MD5 文件记录的归档相符"},
    Pair{"it matches its manifest; its recovery data describes other bytes", "归档与其 MD5 文件一致，修复数据描述的是其他内容"},
    Pair{"it checks whole; its recovery data describes other bytes", "归档校验完好，修复数据描述的是其他内容"},
    Pair{"the rebuilt archive does not match its recovery data; nothing was changed", "重建的归档与修复数据不符，未作任何改动"},
    Pair{"the rebuilt archive does not check as a whole ZIP archive; nothing was changed",
         "重建的归档未通过校验，未作任何改动"},
};

// Causes that hold details between a fixed beginning and end, kept in the Chinese.
struct Framed {
    // Matched as a prefix of the cause; the details start right after it, so a separating space or
    // colon belongs in this text.
    std::string_view english_begin;
    // Matched as a suffix. When empty, it fits every cause, and the details run to the cause's
    // end.
    std::string_view english_end;
    // Put straight before the details with nothing added, so any space wanted there is part of the
    // text.
    std::string_view chinese_begin;
    // Put straight after the details; empty where the Chinese sentence ends with them.
    std::string_view chinese_end;
};
// The first entry whose beginning and end both fit is used. Several begin with "the " and are told
// apart by their ends alone, so a new entry with a short beginning and an empty end would hide
// those after it.
constexpr std::array framed_causes{
    Framed{"its local header disagrees with the central directory: ", "", "本地文件头与中央目录不一致：", ""},
    Framed{"its data descriptor disagrees with the central directory: ", "", "数据描述符与中央目录不一致：", ""},
    Framed{"the ", " bytes before its local header belong to no entry", "本地文件头前有 ", " 个字节不属于任何条目"},
    Framed{"the ", " bytes after it, before the central directory, belong to no entry", "其后、中央目录前有 ",
           " 个字节不属于任何条目"},
    Framed{"its central directory entry names another disk", "", "中央目录项指向另一个磁盘", ""},
    Framed{"it holds the name ", ", which a Windows path cannot carry", "含有 Windows 路径无法表示的名称 ", ""},
    Framed{"the rebuilt archive does not match ", "; nothing was changed", "重建的归档与 ", " 不符，未作任何改动"},
    Framed{"no intact recovery set for ", "", "没有完好的修复数据：", ""},
};

}  // namespace

// Whole causes go before framed ones because a cause can fit both: "the rebuilt archive does not
// match its recovery data; nothing was changed" has its own translation, while the frame for that
// sentence would leave "its recovery data" in English inside the Chinese.
std::string chinese_cause(std::string_view cause)
{
    // Compared whole, not by prefix, so "not found" does not catch "folder not found" and the
    // order of this table does not matter.
    for (const auto& [english, chinese] : causes)
        if (cause == english) return std::string(chinese) + "（" + std::string(english) + "）";
    for (const Framed& framed : framed_causes) {
        // The size test keeps beginning and end from sharing characters. "the bytes before its
        // local header belong to no entry" fits "the " and " bytes before…" only by using one
        // space twice; it is one character shorter than both together, and the unsigned length
        // computed below would wrap around.
        if (!cause.starts_with(framed.english_begin) || !cause.ends_with(framed.english_end) ||
            cause.size() < framed.english_begin.size() + framed.english_end.size())
            continue;
        // For "the 12 bytes before its local header belong to no entry" this is "12": what is left
        // after dropping the 4 characters of "the " and the whole end.
        const std::string_view details = cause.substr(
            framed.english_begin.size(), cause.size() - framed.english_begin.size() - framed.english_end.size());
        // The details appear twice, within the Chinese sentence and again in the full English
        // cause in brackets.
        return std::string(framed.chinese_begin) + std::string(details) + std::string(framed.chinese_end) + "（" +
               std::string(cause) + "）";
    }
    // A known cause with more text after it also ends here: "Read error: …" does not equal "Read
    // error" and fits no frame.
    return std::string(cause);
}

// Expects the form FileError builds, action, space, path, ": ", cause; a text without a known
// action is treated as a bare cause.
std::string chinese_message(std::string_view message)
{
    // Order matters here: "cannot write file" stands before "cannot write" and "cannot add file"
    // before "cannot add". The other way round, the shorter action would match first and "file"
    // would be shown as part of the path.
    for (const auto& [english, chinese] : actions) {
        // The space has to follow, so an action does not match inside a longer word. A message
        // that is only the action gives an empty substr here, not an exception, and is skipped;
        // past this test the substr below stays in range.
        if (!message.starts_with(english) || message.substr(english.size(), 1) != " ") continue;
        // The cause follows the path's first ": ": a drive's colon is followed by a backslash, and a
        // cause (libzip's "Read error: …") may hold ": " itself.
        const std::string_view rest = message.substr(english.size() + 1);
        const std::size_t split = rest.find(": ");
        // No cause to split off. A shorter action further down would find no ": " either, so the
        // whole text goes to chinese_cause.
        if (split == std::string_view::npos) break;
        // "cannot lock file a.zip: Permission denied" leaves "a.zip: Permission denied" as rest
        // and split at 5; the cause starts at 7, past the colon and space, giving "无法锁定文件
        // a.zip：没有权限（Permission denied）".
        return std::string(chinese) + " " + std::string(rest.substr(0, split)) + "：" +
               chinese_cause(rest.substr(split + 2));
    }
    return chinese_cause(message);
}

}  // namespace utils
