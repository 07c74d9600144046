#include "utils/platform/freed_memory.h"

#include <cstdlib>  // defines __GLIBC__ where the C library is glibc

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace utils::platform {

void return_freed_memory() noexcept
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

}  // namespace utils::platform
