#include "utils/archive.h"

namespace utils {

void compressFolder(const std::string& folderPath) {
    (void)folderPath;
}

}  // namespace utils
