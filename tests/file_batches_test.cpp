#include <gtest/gtest.h>

#include "utils/walk/file_batches.h"

using utils::batch_bytes_bound;
using utils::batch_takes;
using utils::platform::BatchReader;

// A batch stops before the file that would take its listed bytes past the bound, or past the files a
// BatchReader reads at once; a file over the bound goes alone.
TEST(FileBatches, StopBeforeTheFileThatWouldGoPastTheBound)
{
    EXPECT_TRUE(batch_takes(0, 0, batch_bytes_bound + 1));
    EXPECT_FALSE(batch_takes(1, batch_bytes_bound + 1, 0));
    EXPECT_TRUE(batch_takes(1, batch_bytes_bound - 10, 10));
    EXPECT_FALSE(batch_takes(1, batch_bytes_bound - 10, 11));
    EXPECT_TRUE(batch_takes(BatchReader::largest_batch_files - 1, 0, 0));
    EXPECT_FALSE(batch_takes(BatchReader::largest_batch_files, 0, 0));
}
