// The GF(2^16) shuffle kernel on 64-byte vectors; compiled with -mavx512bw.
#include "utils/recovery/x86/kernels.h"

#ifdef TARNWICK_X86_KERNELS
#include "utils/recovery/x86/galois16_avx512.h"
#include "utils/recovery/x86/galois16_shuffle.h"

namespace utils::x86 {

namespace {

using Region = Gf16Region<Avx512, Gf16NibbleProduct<Avx512>>;

}  // namespace

const Gf16Kernel gf16_avx512bw{&Region::one, &Region::many};

}  // namespace utils::x86
#endif
