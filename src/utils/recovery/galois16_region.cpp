/*
 * Multiplies regions of bytes by field constants and adds them into other regions, on a path the
 * processor can run. The list of paths is detected once and kept; its last entry is the default,
 * and a path given by the caller is checked against it before its kernel is used. A null kernel
 * stands for the portable path and decides both which tables are used and which loop reads them.
 */
#include "utils/recovery/galois16_region.h"

#include <stdexcept>
#include <utility>

#include "utils/platform/processor.h"
#include "utils/recovery/x86/kernels.h"

namespace utils {

namespace {

// The vector kernel of a path; none for the portable one.
const x86::Gf16Kernel* vector_kernel(Gf16Path path)
{
#ifdef TARNWICK_X86_KERNELS
    switch (path) {
    case Gf16Path::ssse3: return &x86::gf16_ssse3;
    case Gf16Path::avx2: return &x86::gf16_avx2;
    case Gf16Path::avx512bw: return &x86::gf16_avx512bw;
    case Gf16Path::avx512_gfni: return &x86::gf16_avx512_gfni;
    case Gf16Path::portable: break;
    }
#endif
    (void)path;
    return nullptr;
}

std::vector<Gf16Path> detect_paths()
{
    // The portable path goes in first, so the list is never empty and back() is valid. The order
    // of the pushes is the ranking: a path added last becomes the default.
    std::vector<Gf16Path> paths{Gf16Path::portable};
#ifdef TARNWICK_X86_KERNELS
    const platform::CpuFeatures& cpu = platform::cpu_features();
    if (cpu.ssse3) paths.push_back(Gf16Path::ssse3);
    if (cpu.avx2) paths.push_back(Gf16Path::avx2);
    if (cpu.avx512bw) paths.push_back(Gf16Path::avx512bw);
    if (cpu.avx512bw && cpu.gfni) paths.push_back(Gf16Path::avx512_gfni);
#endif
    return paths;
}

const std::vector<Gf16Path>& paths_here()
{
    static const std::vector<Gf16Path> paths = detect_paths();
    return paths;
}

// Throws before a kernel is chosen whose instructions this processor lacks.
Gf16Path checked(Gf16Path path)
{
    for (const Gf16Path here : paths_here())
        if (here == path) return path;
    throw std::invalid_argument("a GF(2^16) path this processor does not have");
}

void multiply_add_by(const x86::Gf16Kernel* kernel, std::uint16_t factor, const std::uint8_t* source,
                     std::uint8_t* target, std::size_t bytes)
{
    // A zero factor adds nothing, so the target stays as it is and no tables are made.
    if (factor == 0) return;
    const Gf16Tables tables = gf16_tables(factor);
    if (kernel != nullptr) return kernel->one(tables, source, target, bytes);
    gf16_multiply_add_portable(gf16_byte_tables(tables), source, target, bytes);
}

}  // namespace

std::vector<Gf16Path> gf16_paths_here()
{
    return paths_here();
}

void gf16_multiply_add(std::uint16_t factor, const std::uint8_t* source, std::uint8_t* target, std::size_t bytes)
{
    // Chosen once, on the first call, from the processor's features.
    static const x86::Gf16Kernel* const fastest = vector_kernel(paths_here().back());
    multiply_add_by(fastest, factor, source, target, bytes);
}

void gf16_multiply_add(std::uint16_t factor, const std::uint8_t* source, std::uint8_t* target, std::size_t bytes,
                       Gf16Path path)
{
    multiply_add_by(vector_kernel(checked(path)), factor, source, target, bytes);
}

Gf16Factors::Gf16Factors(std::vector<std::uint16_t> factors)
    : Gf16Factors(std::move(factors), paths_here().back())
{
}

// Members are initialised in the order the class declares them, so path_ must stay declared before
// kernel_, which is taken from it. The body reads factors_, as the parameter has been moved from.
Gf16Factors::Gf16Factors(std::vector<std::uint16_t> factors, Gf16Path path)
    : factors_(std::move(factors)), path_(checked(path)), kernel_(vector_kernel(path_))
{
    for (const std::uint16_t factor : factors_) {
        // Only the list that multiply_add will read is filled; the other stays empty.
        if (kernel_ != nullptr)
            tables_.push_back(gf16_tables(factor));
        else
            byte_tables_.push_back(gf16_byte_tables(gf16_tables(factor)));
    }
}

// targets needs one pointer per factor, in the factors' order. The source must not be one of them:
// the portable loop would change it before the later factors read it.
void Gf16Factors::multiply_add(const std::uint8_t* source, std::uint8_t* const* targets, std::size_t bytes) const
{
    if (kernel_ != nullptr) return kernel_->many(tables_.data(), tables_.size(), source, targets, bytes);
    for (std::size_t i = 0; i < byte_tables_.size(); ++i)
        gf16_multiply_add_portable(byte_tables_[i], source, targets[i], bytes);
}

}  // namespace utils
