#pragma once

// The x86 vector intrinsics for the SIMD paths of the table's cells, where the processor family
// has them: BW_X86_INTRINSICS says whether they are here.

#if defined(__x86_64__) || defined(__i386__)
#define BW_X86_INTRINSICS 1
// GCC 12's AVX-512 intrinsics leave some results "undefined" on purpose and then warn about
// them where they are inlined; the warning belongs to the header, so it is off only there.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#else
#define BW_X86_INTRINSICS 0
#endif
