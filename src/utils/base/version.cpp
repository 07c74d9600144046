/*
 * Returns the build's TARNWICK_VERSION, so callers need not see that macro.
 */
#include "utils/base/version.h"

namespace utils {

const char* program_version() noexcept
{
    return TARNWICK_VERSION;
}

}  // namespace utils
