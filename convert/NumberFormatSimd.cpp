// The SIMD paths of FormatFixed3Cells: SSE2 (4 cells at a time), AVX2 (8) and AVX-512 (16),
// and the choice among them and the scalar path at run time.
//
// One kernel serves every width: it is a template on a small set of vector operations (Sse2Ops,
// Avx2Ops, Avx512Ops). The AVX operations carry a target attribute, and each AVX entry point is
// flattened so that the whole kernel is inlined into it and compiled for those instructions,
// while the library itself stays built for generic x86-64 (SSE2).
//
// A block of cells is worked out "vertically": lane i of every vector belongs to cell i. Each
// cell's text is built as four 32-bit words (16 bytes), then the words are transposed so that
// each cell's 16 bytes sit in one 128-bit register, which is stored at the cell's fixed offset.
// A cell is narrower than 16 bytes, so each store runs into the next cell, which the next store
// overwrites; the stores go in order of the cells.

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

#include "NumberFormat.h"
#include "NumberFormatPaths.h"
#include "SimdIntrinsics.h"

#if BW_X86_INTRINSICS && defined(__SSE2__)
#define BW_CELLS_SIMD 1
#else
#define BW_CELLS_SIMD 0
#endif

namespace bw {
namespace {

#if BW_CELLS_SIMD

// ---------------------------------------------------------------------------------------------
// The vector operations, one struct per instruction set. V holds 32-bit integer lanes (also
// seen as 16-bit or 8-bit lanes where the name says so), F the same bits as floats.

struct Sse2Ops {
    using V = __m128i;
    using F = __m128;
    static constexpr int kLanes = 4;

    static V Load(const float* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    // Constants are pinned: with 16 registers for some 20 constants, the compiler would rebuild
    // each one inside the loop (three instructions) instead of keeping it on the stack, where
    // an instruction reads it for free.
    static V Splat(std::int32_t x) { return Pinned(_mm_set1_epi32(x)); }
    static V Splat16(std::int16_t x) { return Pinned(_mm_set1_epi16(x)); }
    static V Pinned(V a) {
        __asm__("" : "+x"(a));
        return a;
    }
    static V Zero() { return _mm_setzero_si128(); }
    static V Add(V a, V b) { return _mm_add_epi32(a, b); }
    static V Sub(V a, V b) { return _mm_sub_epi32(a, b); }
    static V And(V a, V b) { return _mm_and_si128(a, b); }
    static V Or(V a, V b) { return _mm_or_si128(a, b); }
    static V Xor(V a, V b) { return _mm_xor_si128(a, b); }
    // ~a & b
    static V AndNot(V a, V b) { return _mm_andnot_si128(a, b); }
    template <int N>
    static V ShiftRight(V a) {
        return _mm_srli_epi32(a, N);
    }
    template <int N>
    static V ShiftLeft(V a) {
        return _mm_slli_epi32(a, N);
    }
    template <int N>
    static V ShiftRightSigned(V a) {
        return _mm_srai_epi32(a, N);
    }
    template <int N>
    static V ShiftRight16(V a) {
        return _mm_srli_epi16(a, N);
    }
    template <int N>
    static V ShiftRight64(V a) {
        return _mm_srli_epi64(a, N);
    }
    // All ones where a > b (signed), else zero.
    static V Greater(V a, V b) { return _mm_cmpgt_epi32(a, b); }
    static V Equal(V a, V b) { return _mm_cmpeq_epi32(a, b); }
    static V EqualBytes(V a, V b) { return _mm_cmpeq_epi8(a, b); }
    // 64-bit products of the even 32-bit lanes.
    static V MulEven(V a, V b) { return _mm_mul_epu32(a, b); }
    static V MulAdd16(V a, V b) { return _mm_madd_epi16(a, b); }
    static V MulHigh16(V a, V b) { return _mm_mulhi_epu16(a, b); }
    static V MulLow16(V a, V b) { return _mm_mullo_epi16(a, b); }
    // mask ? a : b, mask lanes all ones or all zeros.
    static V Select(V mask, V a, V b) {
        return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
    }
    // The odd 32-bit lanes of a, the even ones of b.
    static V OddEven(V a, V b) {
        const V odd = _mm_set_epi32(-1, 0, -1, 0);
        return Select(odd, a, b);
    }
    static unsigned SignBits(V a) {
        return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(a)));
    }
    static F AsFloat(V a) { return _mm_castsi128_ps(a); }
    // Truncation toward zero, whatever the rounding mode.
    static V Truncate(F a) { return _mm_cvttps_epi32(a); }
    static F ToFloat(V a) { return _mm_cvtepi32_ps(a); }
    static F MulF(F a, float b) { return _mm_mul_ps(a, _mm_set1_ps(b)); }
    static F SubF(F a, F b) { return _mm_sub_ps(a, b); }

    // Transposes four words of four cells into the 16 bytes of each cell and stores cell i at
    // out + i * kStride, in order.
    template <int kStride>
    static void StoreCells(char* out, const V (&w)[4]) {
        const V a = _mm_unpacklo_epi32(w[0], w[1]);
        const V b = _mm_unpacklo_epi32(w[2], w[3]);
        const V c = _mm_unpackhi_epi32(w[0], w[1]);
        const V d = _mm_unpackhi_epi32(w[2], w[3]);
        Store(out, _mm_unpacklo_epi64(a, b));
        Store(out + kStride, _mm_unpackhi_epi64(a, b));
        Store(out + 2 * kStride, _mm_unpacklo_epi64(c, d));
        Store(out + 3 * kStride, _mm_unpackhi_epi64(c, d));
    }
    static void Store(char* out, V a) { _mm_storeu_si128(reinterpret_cast<__m128i*>(out), a); }
};

#define BW_AVX2 __attribute__((target("avx2")))

struct Avx2Ops {
    using V = __m256i;
    using F = __m256;
    static constexpr int kLanes = 8;

    BW_AVX2 static V Load(const float* p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    // Pinned for the same reason as SSE2's.
    BW_AVX2 static V Splat(std::int32_t x) { return Pinned(_mm256_set1_epi32(x)); }
    BW_AVX2 static V Splat16(std::int16_t x) { return Pinned(_mm256_set1_epi16(x)); }
    BW_AVX2 static V Pinned(V a) {
        __asm__("" : "+x"(a));
        return a;
    }
    BW_AVX2 static V Zero() { return _mm256_setzero_si256(); }
    BW_AVX2 static V Add(V a, V b) { return _mm256_add_epi32(a, b); }
    BW_AVX2 static V Sub(V a, V b) { return _mm256_sub_epi32(a, b); }
    BW_AVX2 static V And(V a, V b) { return _mm256_and_si256(a, b); }
    BW_AVX2 static V Or(V a, V b) { return _mm256_or_si256(a, b); }
    BW_AVX2 static V Xor(V a, V b) { return _mm256_xor_si256(a, b); }
    BW_AVX2 static V AndNot(V a, V b) { return _mm256_andnot_si256(a, b); }
    template <int N>
    BW_AVX2 static V ShiftRight(V a) {
        return _mm256_srli_epi32(a, N);
    }
    template <int N>
    BW_AVX2 static V ShiftLeft(V a) {
        return _mm256_slli_epi32(a, N);
    }
    template <int N>
    BW_AVX2 static V ShiftRightSigned(V a) {
        return _mm256_srai_epi32(a, N);
    }
    template <int N>
    BW_AVX2 static V ShiftRight16(V a) {
        return _mm256_srli_epi16(a, N);
    }
    template <int N>
    BW_AVX2 static V ShiftRight64(V a) {
        return _mm256_srli_epi64(a, N);
    }
    BW_AVX2 static V Greater(V a, V b) { return _mm256_cmpgt_epi32(a, b); }
    BW_AVX2 static V Equal(V a, V b) { return _mm256_cmpeq_epi32(a, b); }
    BW_AVX2 static V EqualBytes(V a, V b) { return _mm256_cmpeq_epi8(a, b); }
    BW_AVX2 static V MulEven(V a, V b) { return _mm256_mul_epu32(a, b); }
    BW_AVX2 static V MulAdd16(V a, V b) { return _mm256_madd_epi16(a, b); }
    BW_AVX2 static V MulHigh16(V a, V b) { return _mm256_mulhi_epu16(a, b); }
    BW_AVX2 static V MulLow16(V a, V b) { return _mm256_mullo_epi16(a, b); }
    BW_AVX2 static V Select(V mask, V a, V b) { return _mm256_blendv_epi8(b, a, mask); }
    BW_AVX2 static V OddEven(V a, V b) { return _mm256_blend_epi32(b, a, 0xAA); }
    BW_AVX2 static unsigned SignBits(V a) {
        return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(a)));
    }
    BW_AVX2 static F AsFloat(V a) { return _mm256_castsi256_ps(a); }
    BW_AVX2 static V Truncate(F a) { return _mm256_cvttps_epi32(a); }
    BW_AVX2 static F ToFloat(V a) { return _mm256_cvtepi32_ps(a); }
    BW_AVX2 static F MulF(F a, float b) { return _mm256_mul_ps(a, _mm256_set1_ps(b)); }
    BW_AVX2 static F SubF(F a, F b) { return _mm256_sub_ps(a, b); }

    // The 128-bit halves hold cells 0-3 and 4-7; the same transposition as SSE2 works on both
    // halves at once and leaves cells i and i + 4 in one register.
    template <int kStride>
    BW_AVX2 static void StoreCells(char* out, const V (&w)[4]) {
        const V a = _mm256_unpacklo_epi32(w[0], w[1]);
        const V b = _mm256_unpacklo_epi32(w[2], w[3]);
        const V c = _mm256_unpackhi_epi32(w[0], w[1]);
        const V d = _mm256_unpackhi_epi32(w[2], w[3]);
        const V cell04 = _mm256_unpacklo_epi64(a, b);
        const V cell15 = _mm256_unpackhi_epi64(a, b);
        const V cell26 = _mm256_unpacklo_epi64(c, d);
        const V cell37 = _mm256_unpackhi_epi64(c, d);
        Store(out, _mm256_castsi256_si128(cell04));
        Store(out + kStride, _mm256_castsi256_si128(cell15));
        Store(out + 2 * kStride, _mm256_castsi256_si128(cell26));
        Store(out + 3 * kStride, _mm256_castsi256_si128(cell37));
        Store(out + 4 * kStride, _mm256_extracti128_si256(cell04, 1));
        Store(out + 5 * kStride, _mm256_extracti128_si256(cell15, 1));
        Store(out + 6 * kStride, _mm256_extracti128_si256(cell26, 1));
        Store(out + 7 * kStride, _mm256_extracti128_si256(cell37, 1));
    }
    BW_AVX2 static void Store(char* out, __m128i a) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), a);
    }
};

#define BW_AVX512 __attribute__((target("avx512f,avx512bw,avx512dq")))

// AVX-512 compares give bit masks; the kernel's masks are vectors, so they are widened back
// (one instruction) and narrowed again where a mask is used.
struct Avx512Ops {
    using V = __m512i;
    using F = __m512;
    static constexpr int kLanes = 16;

    BW_AVX512 static V Load(const float* p) { return _mm512_loadu_si512(p); }
    BW_AVX512 static V Splat(std::int32_t x) { return _mm512_set1_epi32(x); }
    BW_AVX512 static V Splat16(std::int16_t x) { return _mm512_set1_epi16(x); }
    BW_AVX512 static V Zero() { return _mm512_setzero_si512(); }
    BW_AVX512 static V Add(V a, V b) { return _mm512_add_epi32(a, b); }
    BW_AVX512 static V Sub(V a, V b) { return _mm512_sub_epi32(a, b); }
    BW_AVX512 static V And(V a, V b) { return _mm512_and_si512(a, b); }
    BW_AVX512 static V Or(V a, V b) { return _mm512_or_si512(a, b); }
    BW_AVX512 static V Xor(V a, V b) { return _mm512_xor_si512(a, b); }
    BW_AVX512 static V AndNot(V a, V b) { return _mm512_andnot_si512(a, b); }
    template <int N>
    BW_AVX512 static V ShiftRight(V a) {
        return _mm512_srli_epi32(a, N);
    }
    template <int N>
    BW_AVX512 static V ShiftLeft(V a) {
        return _mm512_slli_epi32(a, N);
    }
    template <int N>
    BW_AVX512 static V ShiftRightSigned(V a) {
        return _mm512_srai_epi32(a, N);
    }
    template <int N>
    BW_AVX512 static V ShiftRight16(V a) {
        return _mm512_srli_epi16(a, N);
    }
    template <int N>
    BW_AVX512 static V ShiftRight64(V a) {
        return _mm512_srli_epi64(a, N);
    }
    BW_AVX512 static V Greater(V a, V b) {
        return _mm512_movm_epi32(_mm512_cmpgt_epi32_mask(a, b));
    }
    BW_AVX512 static V Equal(V a, V b) { return _mm512_movm_epi32(_mm512_cmpeq_epi32_mask(a, b)); }
    BW_AVX512 static V EqualBytes(V a, V b) {
        return _mm512_movm_epi8(_mm512_cmpeq_epi8_mask(a, b));
    }
    BW_AVX512 static V MulEven(V a, V b) { return _mm512_mul_epu32(a, b); }
    BW_AVX512 static V MulAdd16(V a, V b) { return _mm512_madd_epi16(a, b); }
    BW_AVX512 static V MulHigh16(V a, V b) { return _mm512_mulhi_epu16(a, b); }
    BW_AVX512 static V MulLow16(V a, V b) { return _mm512_mullo_epi16(a, b); }
    BW_AVX512 static V Select(V mask, V a, V b) {
        return _mm512_mask_blend_epi32(_mm512_movepi32_mask(mask), b, a);
    }
    BW_AVX512 static V OddEven(V a, V b) { return _mm512_mask_blend_epi32(0xAAAA, b, a); }
    BW_AVX512 static unsigned SignBits(V a) { return _mm512_movepi32_mask(a); }
    BW_AVX512 static F AsFloat(V a) { return _mm512_castsi512_ps(a); }
    BW_AVX512 static V Truncate(F a) { return _mm512_cvttps_epi32(a); }
    BW_AVX512 static F ToFloat(V a) { return _mm512_cvtepi32_ps(a); }
    BW_AVX512 static F MulF(F a, float b) { return _mm512_mul_ps(a, _mm512_set1_ps(b)); }
    BW_AVX512 static F SubF(F a, F b) { return _mm512_sub_ps(a, b); }

    // The four 128-bit quarters hold cells 0-3, 4-7, 8-11 and 12-15; the transposition leaves
    // cells i, i + 4, i + 8 and i + 12 in one register.
    template <int kStride>
    BW_AVX512 static void StoreCells(char* out, const V (&w)[4]) {
        const V a = _mm512_unpacklo_epi32(w[0], w[1]);
        const V b = _mm512_unpacklo_epi32(w[2], w[3]);
        const V c = _mm512_unpackhi_epi32(w[0], w[1]);
        const V d = _mm512_unpackhi_epi32(w[2], w[3]);
        const V cells0 = _mm512_unpacklo_epi64(a, b);
        const V cells1 = _mm512_unpackhi_epi64(a, b);
        const V cells2 = _mm512_unpacklo_epi64(c, d);
        const V cells3 = _mm512_unpackhi_epi64(c, d);
        StoreQuarter<kStride, 0>(out, cells0, cells1, cells2, cells3);
        StoreQuarter<kStride, 1>(out, cells0, cells1, cells2, cells3);
        StoreQuarter<kStride, 2>(out, cells0, cells1, cells2, cells3);
        StoreQuarter<kStride, 3>(out, cells0, cells1, cells2, cells3);
    }
    template <int kStride, int kQuarter>
    BW_AVX512 static void StoreQuarter(char* out, V cells0, V cells1, V cells2, V cells3) {
        char* at = out + 4 * kQuarter * kStride;
        Store(at, _mm512_extracti32x4_epi32(cells0, kQuarter));
        Store(at + kStride, _mm512_extracti32x4_epi32(cells1, kQuarter));
        Store(at + 2 * kStride, _mm512_extracti32x4_epi32(cells2, kQuarter));
        Store(at + 3 * kStride, _mm512_extracti32x4_epi32(cells3, kQuarter));
    }
    BW_AVX512 static void Store(char* out, __m128i a) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), a);
    }
};

// ---------------------------------------------------------------------------------------------
// The kernel.

// What stays the same for every block of a call.
struct CellFormat {
    int width;       // 6 to 13
    bool separated;  // a separator byte before each cell
    char separator;
    std::int32_t largest;  // the largest whole part that fits: 10^(width - 5) - 1
};

// Bit patterns (sign cleared) of the floats below 2^-9 that still round to 1 or 2 thousandths:
// |v| rounds to at least 1 thousandth when it is above 0.0005, to 2 when above 0.0015. Neither
// is a float, so there are no ties; v > n / 2000 is decided exactly by v * 2000 > n, a product
// that double holds exactly.
constexpr std::int32_t LargestFloatBelow(int n) {
    auto bits = std::bit_cast<std::uint32_t>(static_cast<float>(n / 2000.0));
    while (static_cast<double>(std::bit_cast<float>(bits)) * 2000.0 > n) --bits;
    while (static_cast<double>(std::bit_cast<float>(bits + 1)) * 2000.0 < n) ++bits;
    return static_cast<std::int32_t>(bits);
}
constexpr std::int32_t kBelowHalfThousandth = LargestFloatBelow(1);
constexpr std::int32_t kBelowOneAndAHalfThousandths = LargestFloatBelow(3);

// Bit patterns of 2^-9 and 2^27.
constexpr std::int32_t kTinyBits = 0x3B000000;
constexpr std::int32_t kFastLimitBits = 0x4D000000;

// SSE2 is part of every x86-64 processor: no region is needed.
namespace sse2 {
#include "NumberFormatSimdKernel.inc"
}  // namespace sse2

char* WriteCellsSse2(char* out, std::span<const float> values, int width, const char* separator) {
    return sse2::WriteCells<Sse2Ops>(out, values, width, separator);
}

// A region in which every function is built for the instruction set `isa`, whichever compiler:
// GCC's target pragma, clang's attribute pragma.
#define BW_PRAGMA(text) _Pragma(#text)
#if defined(__clang__)
#define BW_TARGET_REGION_BEGIN(isa) \
    BW_PRAGMA(clang attribute push(__attribute__((target(isa))), apply_to = function))
#define BW_TARGET_REGION_END BW_PRAGMA(clang attribute pop)
#else
#define BW_TARGET_REGION_BEGIN(isa) BW_PRAGMA(GCC push_options) BW_PRAGMA(GCC target(isa))
#define BW_TARGET_REGION_END BW_PRAGMA(GCC pop_options)
#endif

BW_TARGET_REGION_BEGIN("avx2")
namespace avx2 {
#include "NumberFormatSimdKernel.inc"
}  // namespace avx2
// flatten inlines the whole kernel here.
__attribute__((flatten)) char* WriteCellsAvx2(char* out, std::span<const float> values, int width,
                                              const char* separator) {
    return avx2::WriteCells<Avx2Ops>(out, values, width, separator);
}
BW_TARGET_REGION_END

BW_TARGET_REGION_BEGIN("avx512f,avx512bw,avx512dq")
namespace avx512 {
#include "NumberFormatSimdKernel.inc"
}  // namespace avx512
__attribute__((flatten)) char* WriteCellsAvx512(char* out, std::span<const float> values, int width,
                                                const char* separator) {
    return avx512::WriteCells<Avx512Ops>(out, values, width, separator);
}
BW_TARGET_REGION_END

#endif  // BW_CELLS_SIMD

struct PathList {
    detail::CellPath paths[5];
    std::size_t count;
};

PathList FindPaths() {
    PathList list{{detail::CellPath::Scalar}, 1};
#if BW_CELLS_SIMD
    list.paths[list.count++] = detail::CellPath::Sse2;
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) list.paths[list.count++] = detail::CellPath::Avx2;
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512dq")) {
        list.paths[list.count++] = detail::CellPath::Avx512;
    }
    if (detail::VbmiCellsSupported()) list.paths[list.count++] = detail::CellPath::Avx512Vbmi;
#endif
    return list;
}

}  // namespace

std::span<const detail::CellPath> detail::AvailableCellPaths() {
    static const PathList list = FindPaths();
    return {list.paths, list.count};
}

const char* detail::CellPathName(CellPath path) {
    switch (path) {
        case CellPath::Scalar:
            return "scalar";
        case CellPath::Sse2:
            return "sse2";
        case CellPath::Avx2:
            return "avx2";
        case CellPath::Avx512:
            return "avx512";
        case CellPath::Avx512Vbmi:
            return "avx512vbmi";
    }
    return "unknown";
}

char* detail::FormatFixed3CellsOn(CellPath path, char* out, std::span<const float> values,
                                  int width, const char* separator) {
    switch (path) {
#if BW_CELLS_SIMD
        case CellPath::Sse2:
            return WriteCellsSse2(out, values, width, separator);
        case CellPath::Avx2:
            return WriteCellsAvx2(out, values, width, separator);
        case CellPath::Avx512:
            return WriteCellsAvx512(out, values, width, separator);
        case CellPath::Avx512Vbmi:
            return FormatFixed3CellsVbmi(out, values, width, separator);
#endif
        default:
            return FormatFixed3CellsScalar(out, values, width, separator);
    }
}

}  // namespace bw
