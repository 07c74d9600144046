#pragma once
// MD5 (RFC 1321) from the system's own cryptography: OpenSSL's libcrypto on POSIX, CNG (bcrypt) on
// Windows, which every Windows has, so the Windows build carries no cryptography library of its own.

#include <cstddef>
#include <memory>
#include <string_view>

#include "utils/base/md5_digest.h"

namespace utils::platform {

class Md5 {
public:
    // Throws std::runtime_error when the system's MD5 cannot be started.
    Md5();
    ~Md5();
    Md5(const Md5&) = delete;
    Md5& operator=(const Md5&) = delete;

    void update(const void* data, std::size_t size);
    // The digest of everything fed so far; the object is then used up.
    Md5Digest digest();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The MD5 of bytes held whole.
Md5Digest md5_of(std::string_view bytes);

}  // namespace utils::platform
