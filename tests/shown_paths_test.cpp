#include <gtest/gtest.h>

#include "utils/base/shown_paths.h"

// The PAR2 files, the manifest and the temporaries beside an archive are named from its path: a root
// gets no second backslash, and a bare name stays bare while its folder is listed as ".".
TEST(ShownPaths, NamesBesideAFileAndTheFolderThatHoldsIt)
{
    const struct {
        const char* shown;
        const char* beside;  // of "proj.zip.par2"
        const char* holding;
    } cases[] = {
        {R"(D:\data\proj.zip)", R"(D:\data\proj.zip.par2)", R"(D:\data)"},
        {R"(D:\proj.zip)", R"(D:\proj.zip.par2)", R"(D:\)"},
        {R"(D:\data\\proj.zip)", R"(D:\data\proj.zip.par2)", R"(D:\data)"},
        {"proj.zip", "proj.zip.par2", "."},
        {R"(\home\ana\proj.zip)", R"(\home\ana\proj.zip.par2)", R"(\home\ana)"},
        {R"(\proj.zip)", R"(\proj.zip.par2)", R"(\)"},
        {R"(\\server\share\proj.zip)", R"(\\server\share\proj.zip.par2)", R"(\\server\share\)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(utils::shown_beside(c.shown, "proj.zip.par2"), c.beside);
        EXPECT_EQ(utils::folder_holding(c.shown), c.holding);
        EXPECT_EQ(utils::last_component(c.beside), "proj.zip.par2");
    }
}
