/*
 * Computes MD5 digests through CNG on Windows and OpenSSL elsewhere, behind one interface. Each
 * object holds its own running hash in State, while the algorithm handle is looked up once and
 * shared by the whole process. Construction starts the hash, update feeds it in as many pieces as
 * the caller likes, and digest finishes it. Failures of these steps surface as std::runtime_error.
 */
#include "utils/platform/md5.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>

#include <bcrypt.h>
#else
#include <openssl/evp.h>
#endif

namespace utils::platform {

#ifdef _WIN32

struct Md5::State {
    BCRYPT_HASH_HANDLE hash = nullptr;
};

namespace {

// The MD5 provider, opened once for the whole process and shared by every digest (CNG allows that
// across threads).
BCRYPT_ALG_HANDLE md5_provider()
{
    // A failed opening is kept as null too, so every later constructor throws without trying
    // again.
    static const BCRYPT_ALG_HANDLE provider = [] {
        BCRYPT_ALG_HANDLE opened = nullptr;
        if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&opened, BCRYPT_MD5_ALGORITHM, nullptr, 0))) opened = nullptr;
        return opened;
    }();
    return provider;
}

}  // namespace

Md5::Md5() : state_(std::make_unique<State>())
{
    const BCRYPT_ALG_HANDLE provider = md5_provider();
    if (!provider || !BCRYPT_SUCCESS(BCryptCreateHash(provider, &state_->hash, nullptr, 0, nullptr, 0, 0)))
        throw std::runtime_error("Windows could not start an MD5 digest");
}

Md5::~Md5()
{
    BCryptDestroyHash(state_->hash);
}

void Md5::update(const void* data, std::size_t size)
{
    auto* bytes = static_cast<unsigned char*>(const_cast<void*>(data));
    while (size > 0) {
        // The length parameter is a 32-bit ULONG, so larger input goes in pieces of at most 1 GiB:
        // 2.5 GiB takes three passes. Uncapped, exactly 4 GiB would be cast to 0 and the loop
        // would never advance.
        const ULONG chunk = static_cast<ULONG>(std::min<std::size_t>(size, 1u << 30));
        if (!BCRYPT_SUCCESS(BCryptHashData(state_->hash, bytes, chunk, 0)))
            throw std::runtime_error("Windows could not update an MD5 digest");
        bytes += chunk;
        size -= chunk;
    }
}

Md5Digest Md5::digest()
{
    Md5Digest digest{};
    if (!BCRYPT_SUCCESS(BCryptFinishHash(state_->hash, digest.data(), static_cast<ULONG>(digest.size()), 0)))
        throw std::runtime_error("Windows could not finish an MD5 digest");
    return digest;
}

#else

struct Md5::State {
    EVP_MD_CTX* context = nullptr;
};

namespace {

// Fetched once: looking the algorithm up for every file costs more than hashing a small one.
const EVP_MD* md5_algorithm()
{
    static EVP_MD* const algorithm = EVP_MD_fetch(nullptr, "MD5", nullptr);
    return algorithm;
}

}  // namespace

Md5::Md5() : state_(std::make_unique<State>())
{
    state_->context = EVP_MD_CTX_new();
    if (!state_->context || !md5_algorithm() || EVP_DigestInit_ex(state_->context, md5_algorithm(), nullptr) != 1) {
        // The destructor does not run when the constructor throws, so the context is freed here;
        // freeing null does nothing.
        EVP_MD_CTX_free(state_->context);
        throw std::runtime_error("OpenSSL could not start an MD5 digest");
    }
}

Md5::~Md5()
{
    EVP_MD_CTX_free(state_->context);
}

void Md5::update(const void* data, std::size_t size)
{
    if (EVP_DigestUpdate(state_->context, data, size) != 1)
        throw std::runtime_error("OpenSSL could not update an MD5 digest");
}

Md5Digest Md5::digest()
{
    // OpenSSL is given room for its longest digest, and the length it reports must match Md5Digest
    // before anything is copied.
    std::array<unsigned char, EVP_MAX_MD_SIZE> finished{};
    unsigned int size = 0;
    Md5Digest digest{};
    if (EVP_DigestFinal_ex(state_->context, finished.data(), &size) != 1 || size != digest.size())
        throw std::runtime_error("OpenSSL could not finish an MD5 digest");
    std::memcpy(digest.data(), finished.data(), digest.size());
    return digest;
}

#endif

Md5Digest md5_of(std::string_view bytes)
{
    Md5 md5;
    md5.update(bytes.data(), bytes.size());
    return md5.digest();
}

}  // namespace utils::platform
