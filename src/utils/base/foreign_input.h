#pragma once
// An input that the checks cannot take as the tool's own: an archive comment that is not an archive
// record, a manifest file with a line that is not a manifest line.

#include <stdexcept>

namespace utils {

class ForeignInput : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace utils
