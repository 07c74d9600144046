#pragma once
// The file table as the window keeps it, for tests of the listing: each row inserted at the top.

#include <string>
#include <vector>

#include "utils/listing/folder_listing.h"

namespace test_support {

class RecordingTable : public utils::FileTable {
public:
    void insert_row_at_top(const utils::FileRow& row) override { rows.insert(rows.begin(), row); }
    void size_unreadable(const std::string& message) override { size_failures.push_back(message); }
    // The name cell of every row, top to bottom.
    std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        for (const utils::FileRow& row : rows) result.push_back(row[0].value_or("?"));
        return result;
    }

    std::vector<utils::FileRow> rows;
    std::vector<std::string> size_failures;
};

}  // namespace test_support
