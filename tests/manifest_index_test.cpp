// The index of a manifest's paths stays linear whatever the paths: paths made to share one value of the
// standard library's fixed hash (libstdc++'s, which the index once used, masked to its size) spread over
// the index's keyed one, and a list of 200,000 of them is built and searched as fast as any other.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "utils/base/seeded_hash.h"
#include "utils/base/work_control.h"
#include "utils/reading/manifest_reading.h"

namespace {

#if defined(__GLIBCXX__) && SIZE_MAX == UINT64_MAX
// libstdc++'s std::hash of text (_Hash_bytes, a MurmurHash2 for 64 bits): every 8-byte word goes
// through a mixing step that can be undone, so for any first word a second one brings the state to a
// chosen value, and 16-byte paths with one hash come cheaply: of the second words, those free of
// control characters, slashes and backslashes make paths (bytes of some code page's text; the index
// hashes bytes).
constexpr std::uint64_t mul = 0xc6a4a7935bd1e995ULL;
constexpr std::uint64_t seed = 0xc70f6907ULL;

std::uint64_t shift_mix(std::uint64_t v) { return v ^ (v >> 47); }  // its own inverse: 47 >= 32

std::uint64_t inverse_of(std::uint64_t odd)
{
    std::uint64_t inverse = odd;  // Newton's iteration: each step doubles the correct low bits
    for (int i = 0; i < 5; ++i) inverse *= 2 - odd * inverse;
    return inverse;
}

std::uint64_t mixed(std::uint64_t word) { return shift_mix(word * mul) * mul; }
std::uint64_t unmixed(std::uint64_t value, std::uint64_t inverse) { return shift_mix(value * inverse) * inverse; }

std::string text_of(std::uint64_t word)
{
    std::string text(8, '\0');
    for (int i = 0; i < 8; ++i) text[i] = static_cast<char>(word >> (8 * i));
    return text;
}

bool path_bytes(std::uint64_t word)
{
    for (int i = 0; i < 8; ++i) {
        const unsigned char c = static_cast<unsigned char>(word >> (8 * i));
        if (c < 0x20 || c == 0x7F || c == '\\' || c == '/') return false;
    }
    return true;
}

std::vector<std::string> paths_of_one_std_hash(std::size_t count)
{
    const std::uint64_t inverse = inverse_of(mul);
    const std::uint64_t start = seed ^ (16 * mul);
    const std::uint64_t target = 0x0123456789abcdefULL;  // the state after both words
    std::vector<std::string> paths;
    for (std::uint64_t n = 0; paths.size() < count; ++n) {
        // A first word of path bytes from n: base-64 digits as bytes 0x80 to 0xBF.
        std::uint64_t first = 0;
        for (int i = 0; i < 8; ++i) first |= std::uint64_t{static_cast<unsigned char>(0x80 + (n >> (6 * i) & 63))} << (8 * i);
        const std::uint64_t second = unmixed((target * inverse) ^ ((start ^ mixed(first)) * mul), inverse);
        if (path_bytes(second)) paths.push_back(text_of(first) + text_of(second));
    }
    return paths;
}
#endif

}  // namespace

#if defined(__GLIBCXX__) && SIZE_MAX == UINT64_MAX
TEST(ManifestIndex, PathsOfOneStdHashStayLinear)
{
    constexpr std::size_t count = 200000;
    const std::vector<std::string> paths = paths_of_one_std_hash(count);
    // They are what they are made to be: one value of std::hash, so one slot of an index that uses it.
    const std::size_t one = std::hash<std::string_view>{}(paths.front());
    for (const std::string& path : paths) ASSERT_EQ(std::hash<std::string_view>{}(path), one) << path;

    // The index's hash spreads them: of the 2^19 slots of an index as large, they take about as many
    // as paths at random would (181,000), never a few.
    const utils::SeededHash hash;
    std::set<std::uint64_t> slots;
    for (const std::string& path : paths) slots.insert(hash(path) & ((1u << 19) - 1));
    EXPECT_GT(slots.size(), count / 2);

    std::vector<std::string> lines;
    for (const std::string& path : paths) lines.push_back("0123456789abcdef0123456789abcdef *\\proj\\" + path);
    // Far above what it takes (well under a second) on a loaded machine, and far below the minutes a
    // quadratic index took: a guard against a hang, not a timing.
    auto built = std::async(std::launch::async, [&lines] {
        utils::ListedFiles listed(lines, "proj", "the test's lines");
        std::size_t found = 0;
        for (std::size_t i = 0; i < listed.size(); ++i) found += listed.index_of(listed[i].path) == i;
        return found;
    });
    ASSERT_EQ(built.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(built.get(), count);
}
#endif

// A list of many lines stops between lines when asked, as every long loop of a check does.
TEST(ManifestIndex, CancellingStopsBetweenLines)
{
    const std::vector<std::string> lines(1000, "0123456789abcdef0123456789abcdef *\\proj\\a.txt");
    std::size_t asked = 0;
    utils::WorkControl control;
    control.cancel_requested = [&asked] { return ++asked == 10; };
    EXPECT_THROW(utils::ListedFiles(lines, "proj", "the test's lines", control), utils::Cancelled);
    EXPECT_EQ(asked, 10u);
}
