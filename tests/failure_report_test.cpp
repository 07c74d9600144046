// A failure's report, as the activity log shows it, names its source file below the source tree,
// whatever folder the program was built in.

#include <gtest/gtest.h>

#include "temp_folder.h"
#include "utils/base/errors.h"
#include "utils/checking/folder_check.h"

TEST(FailureReport, NamesTheSourceFileBelowTheSourceTree)
{
    const test_support::TempFolder folder;
    try {
        utils::check_folder(folder.shown("absent"));
        FAIL() << "a folder that is not there was checked";
    } catch (const utils::FileError& failure) {
        const std::string report = utils::failure_report(failure);
        EXPECT_NE(report.find("\n  at src/utils/checking/folder_check.cpp:"), std::string::npos) << report;
    }
}
