// The SIMD paths of FormatFixed3Cells: SSE2 (4 cells at a time) and AVX2 (8), chosen at run
// time, and the choice between them and the scalar path.
//
// One kernel serves both widths: it is a template on a small set of vector operations (Sse2Ops,
// Avx2Ops). The AVX2 operations carry a target attribute, and the AVX2 entry point is flattened
// so that the whole kernel is inlined into it and compiled for AVX2, while the library itself
// stays built for generic x86-64.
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

#if (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__)
#define BW_CELLS_SIMD 1
// GCC 12's AVX-512 intrinsics leave some results "undefined" on purpose and then warn about
// them where they are inlined; the warning belongs to the header, so it is off only there.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
// The kernel's templates take and return AVX vectors; they are only ever inlined into the
// functions built for those instructions, so GCC's note about their calling convention does
// not apply.
#pragma GCC diagnostic ignored "-Wpsabi"
#endif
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
    static V Splat(std::int32_t x) { return _mm_set1_epi32(x); }
    static V Splat16(std::int16_t x) { return _mm_set1_epi16(x); }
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
    BW_AVX2 static V Splat(std::int32_t x) { return _mm256_set1_epi32(x); }
    BW_AVX2 static V Splat16(std::int16_t x) { return _mm256_set1_epi16(x); }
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

// The four decimal digits of x < 10^4 (32-bit lanes), as byte values 0 to 9 with the most
// significant digit in the lowest byte: the first in memory. The same steps as the scalar
// EightDigits, on 16-bit lanes. The multiplications are the processor's multiply-high and
// multiply-add instructions on purpose: a plain multiply by a constant would be turned by the
// compiler into a longer chain of shifts and adds.
template <typename Ops>
inline typename Ops::V FourDigits(typename Ops::V x) {
    using V = typename Ops::V;
    // x * 5243 >> 19 is x / 100 for x below 43699; the upper 16 bits of each lane stay 0.
    const V hundreds = Ops::template ShiftRight16<3>(Ops::MulHigh16(x, Ops::Splat(5243)));
    const V rest = Ops::Sub(x, Ops::MulAdd16(hundreds, Ops::Splat(100)));
    const V pairs = Ops::Or(hundreds, Ops::template ShiftLeft<16>(rest));
    // y * 6554 >> 16 is y / 10 for y below 100, and the low 16 bits of y * 6554, times 10,
    // >> 16, are y % 10: they hold (y % 10) / 10 * 2^16 plus less than 400.
    const V scaled = Ops::MulLow16(pairs, Ops::Splat16(6554));
    const V tens = Ops::MulHigh16(pairs, Ops::Splat16(6554));
    const V ones = Ops::MulHigh16(scaled, Ops::Splat16(10));
    return Ops::Or(tens, Ops::template ShiftLeft<8>(ones));
}

// Leading zero bytes of `digits` (a prefix in memory order: from the lowest byte up) as 0xFF
// bytes. x & -x keeps the lowest set bit; one less sets every bit below it, so the bytes before
// the first nonzero byte become 0xFF and that byte (a digit, at most 9) gets at most 0x07.
template <typename Ops>
inline typename Ops::V LeadingZeroBytes(typename Ops::V digits) {
    using V = typename Ops::V;
    const V lowest = Ops::And(digits, Ops::Sub(Ops::Zero(), digits));
    const V ones = Ops::Splat(-1);
    return Ops::EqualBytes(Ops::Add(lowest, ones), ones);
}

// Word j of a cell's text after the first kDrop bytes of the 16 bytes in `text` are dropped.
template <typename Ops, int kDrop, int J>
inline typename Ops::V DroppedWord(const typename Ops::V (&text)[4]) {
    constexpr int kWord = J + kDrop / 4;
    constexpr int kBits = 8 * (kDrop % 4);
    const auto word = [&](int i) { return i < 4 ? text[i] : Ops::Zero(); };
    if constexpr (kBits == 0) {
        return word(kWord);
    } else {
        return Ops::Or(Ops::template ShiftRight<kBits>(word(kWord)),
                       Ops::template ShiftLeft<32 - kBits>(word(kWord + 1)));
    }
}

// Writes the cells of Ops::kLanes values at out + i * kStride (kStride: the width plus the
// separator) and returns the end of the first `count` of them. A value that does not fit its
// field (NaN, infinity, a number too wide) and every value after it in the block are then
// rewritten one by one by FormatFixed3, which also moves the cells after a wider one along.
template <typename Ops, int kStride>
inline char* WriteBlock(char* out, const float* values, int count, const CellFormat& format) {
    using V = typename Ops::V;
    using F = typename Ops::F;
    const V bits = Ops::Load(values);
    const V negative = Ops::template ShiftRightSigned<31>(bits);
    const V magnitude = Ops::And(bits, Ops::Splat(0x7FFFFFFF));
    // Below 2^27 the scaling below is exact. Other lanes, NaN among them, compute on zero, so
    // that no floating-point operation here ever sees a NaN or overflows.
    const V inRange = Ops::Greater(Ops::Splat(kFastLimitBits), magnitude);
    const F value = Ops::AsFloat(Ops::And(magnitude, inRange));

    // The whole part and the fraction, exactly: truncation ignores the rounding mode, the whole
    // part of a float is a float, and value - whole is exact (both are multiples of the value's
    // last bit). Every operation here is exact, so the rounding mode never matters.
    V whole = Ops::Truncate(value);
    const F fraction = Ops::SubF(value, Ops::ToFloat(whole));
    // The fraction in 32 bits of fixed point, F = high * 2^16 + low, taken 16 bits at a time so
    // that each piece converts exactly (a float has 24 bits). Exact from 2^-9 up, where the
    // value's last bit is 2^-32 or more; smaller values are handled below.
    const F highPart = Ops::MulF(fraction, 65536.0f);
    const F high = Ops::ToFloat(Ops::Truncate(highPart));
    const F low = Ops::MulF(Ops::SubF(highPart, high), 65536.0f);
    // F * 1000 / 2^32 = F * 125 / 2^29. high * 125 and low * 125 are below 2^23, exact as
    // floats, so F * 125 = a * 2^16 + b in integers without 64-bit lanes.
    const V a = Ops::Truncate(Ops::MulF(high, 125.0f));
    const V b = Ops::Truncate(Ops::MulF(low, 125.0f));
    const V carried = Ops::Add(a, Ops::template ShiftRight<16>(b));
    V thousandths = Ops::template ShiftRight<13>(carried);
    const V rest = Ops::Or(Ops::template ShiftLeft<16>(Ops::And(carried, Ops::Splat(0x1FFF))),
                           Ops::And(b, Ops::Splat(0xFFFF)));
    // Nearest, ties to even, on the exact rest (in units of 2^-29 thousandths, half is 2^28):
    // up when rest > half, or rest == half and the thousandths are odd, which is one compare of
    // rest | (thousandths & 1) with half.
    const V up =
        Ops::Greater(Ops::Or(rest, Ops::And(thousandths, Ops::Splat(1))), Ops::Splat(1 << 28));
    thousandths = Ops::Sub(thousandths, up);
    // 1000 thousandths carry into the whole part.
    const V carry = Ops::Equal(thousandths, Ops::Splat(1000));
    whole = Ops::Sub(whole, carry);
    thousandths = Ops::AndNot(carry, thousandths);
    // Below 2^-9 (the whole part is 0) the thousandths are 0, 1 or 2, decided by comparing the
    // bit patterns with the last floats below 0.0005 and 0.0015.
    const V tiny = Ops::Greater(Ops::Splat(kTinyBits), magnitude);
    const V tinyThousandths =
        Ops::Sub(Ops::Sub(Ops::Zero(), Ops::Greater(magnitude, Ops::Splat(kBelowHalfThousandth))),
                 Ops::Greater(magnitude, Ops::Splat(kBelowOneAndAHalfThousandths)));
    thousandths = Ops::Select(tiny, tinyThousandths, thousandths);
    const V slow = Ops::Or(Ops::AndNot(inRange, Ops::Splat(-1)),
                           Ops::Greater(whole, Ops::Splat(format.largest)));

    // whole < 10^8 as two halves of four digits. whole / 10^4 = whole * 0xD1B71759 >> 45 in
    // 64-bit products, taken for the even and the odd lanes apart.
    const V magic = Ops::Splat(static_cast<std::int32_t>(0xD1B71759u));
    const V evenQuotients = Ops::template ShiftRight64<45>(Ops::MulEven(whole, magic));
    const V oddQuotients =
        Ops::template ShiftRight<13>(Ops::MulEven(Ops::template ShiftRight64<32>(whole), magic));
    const V upper = Ops::OddEven(oddQuotients, evenQuotients);
    // upper < 2^15, so the signed 16-bit multiply-add gives upper * 10000.
    const V lower = Ops::Sub(whole, Ops::MulAdd16(upper, Ops::Splat(10000)));

    // The text of the widest field in 16 bytes (four words), before the separator:
    //   3 unused bytes, the leading byte, 8 digit slots | '.' and three decimals.
    // Narrower fields are its last bytes: their digits are the last slots, and the leading byte
    // of a narrower field is a slot that must hold a space or the sign anyway.
    const V upperDigits = FourDigits<Ops>(upper);
    const V lowerDigits = FourDigits<Ops>(lower);
    // thousandths < 1000, so the first of its four digits is 0: the place of the point.
    const V decimals = FourDigits<Ops>(thousandths);
    // Leading zeros of the whole part become spaces; the last slot always keeps its digit.
    const V upperLeading = LeadingZeroBytes<Ops>(upperDigits);
    const V lowerLeading =
        Ops::And(LeadingZeroBytes<Ops>(Ops::Or(lowerDigits, Ops::Splat(0x01000000))),
                 Ops::template ShiftRightSigned<31>(upperLeading));
    // The minus sign takes the last leading byte: a leading byte whose next byte is not
    // leading. For the leading byte of the widest field, the next byte is the first slot.
    const V sign = Ops::And(negative, Ops::Splat(0x0D0D0D0D));  // ' ' ^ 0x0D is '-'
    const V leadSign = Ops::AndNot(Ops::template ShiftLeft<24>(upperLeading), sign);
    const V upperSign = Ops::AndNot(Ops::Or(Ops::template ShiftRight<8>(upperLeading),
                                            Ops::template ShiftLeft<24>(lowerLeading)),
                                    Ops::And(upperLeading, sign));
    const V lowerSign =
        Ops::AndNot(Ops::template ShiftRight<8>(lowerLeading), Ops::And(lowerLeading, sign));
    // Digits become '0' to '9' by adding '0'; a leading '0' becomes ' ' by clearing 0x10.
    const V zeros = Ops::Splat(0x30303030);
    const V toSpace = Ops::Splat(0x10101010);
    const V text[4] = {
        Ops::Xor(Ops::Splat(0x20000000),
                 Ops::And(leadSign, Ops::Splat(static_cast<std::int32_t>(0xFF000000u)))),
        Ops::Xor(Ops::Xor(Ops::Add(upperDigits, zeros), Ops::And(upperLeading, toSpace)),
                 upperSign),
        Ops::Xor(Ops::Xor(Ops::Add(lowerDigits, zeros), Ops::And(lowerLeading, toSpace)),
                 lowerSign),
        Ops::Add(decimals, Ops::Splat(0x3030302E)),  // ".ddd"
    };

    // The cell starts kDrop bytes into those 16: at the separator's place when there is one.
    constexpr int kDrop = 16 - kStride;
    V words[4] = {DroppedWord<Ops, kDrop, 0>(text), DroppedWord<Ops, kDrop, 1>(text),
                  DroppedWord<Ops, kDrop, 2>(text), DroppedWord<Ops, kDrop, 3>(text)};
    if (format.separated) {
        words[0] = Ops::Or(Ops::And(words[0], Ops::Splat(~0xFF)),
                           Ops::Splat(static_cast<unsigned char>(format.separator)));
    }
    Ops::template StoreCells<kStride>(out, words);

    const unsigned slowLanes = Ops::SignBits(slow) & ((1u << count) - 1);
    if (slowLanes == 0) return out + count * kStride;
    const int first = std::countr_zero(slowLanes);
    char* p = out + first * kStride;
    for (int i = first; i < count; ++i) {
        if (format.separated) *p++ = format.separator;
        p = FormatFixed3(p, values[i], format.width);
    }
    return p;
}

// The cells of a row, a block at a time; the last, partial block is written through a buffer
// on the stack so that no store goes past the caller's room.
template <typename Ops, int kStride>
inline char* WriteRow(char* out, std::span<const float> values, const CellFormat& format) {
    constexpr auto kLanes = static_cast<std::size_t>(Ops::kLanes);
    std::size_t i = 0;
    for (; i + kLanes <= values.size(); i += kLanes) {
        out = WriteBlock<Ops, kStride>(out, values.data() + i, Ops::kLanes, format);
    }
    if (i < values.size()) {
        const auto count = static_cast<int>(values.size() - i);
        float padded[kLanes] = {};
        std::memcpy(padded, values.data() + i, static_cast<std::size_t>(count) * sizeof(float));
        char buffer[kLanes * kMaxFixed3Cell + 16];
        const char* end = WriteBlock<Ops, kStride>(buffer, padded, count, format);
        const auto length = static_cast<std::size_t>(end - buffer);
        std::memcpy(out, buffer, length);
        out += length;
    }
    return out;
}

template <typename Ops>
inline char* WriteCells(char* out, std::span<const float> values, int width,
                        const char* separator) {
    // Widths 6 to 13 hold 1 to 8 integer digits with room for a sign, the range of the fixed-
    // width cells; a single value (the depth cell) is cheaper without the block's set-up.
    if (width < 6 || width > 13 || values.size() < 2) {
        return detail::FormatFixed3CellsScalar(out, values, width, separator);
    }
    static constexpr std::int32_t kLargest[] = {9, 99, 999, 9999, 99999, 999999, 9999999, 99999999};
    const CellFormat format{width, separator != nullptr, separator != nullptr ? *separator : '\0',
                            kLargest[width - 6]};
    switch (width + (format.separated ? 1 : 0)) {
        case 6:
            return WriteRow<Ops, 6>(out, values, format);
        case 7:
            return WriteRow<Ops, 7>(out, values, format);
        case 8:
            return WriteRow<Ops, 8>(out, values, format);
        case 9:
            return WriteRow<Ops, 9>(out, values, format);
        case 10:
            return WriteRow<Ops, 10>(out, values, format);
        case 11:
            return WriteRow<Ops, 11>(out, values, format);
        case 12:
            return WriteRow<Ops, 12>(out, values, format);
        case 13:
            return WriteRow<Ops, 13>(out, values, format);
        default:
            return WriteRow<Ops, 14>(out, values, format);
    }
}

char* WriteCellsSse2(char* out, std::span<const float> values, int width, const char* separator) {
    return WriteCells<Sse2Ops>(out, values, width, separator);
}

// flatten inlines the whole kernel here, where AVX2 is allowed.
__attribute__((target("avx2"), flatten)) char* WriteCellsAvx2(char* out,
                                                              std::span<const float> values,
                                                              int width, const char* separator) {
    return WriteCells<Avx2Ops>(out, values, width, separator);
}

__attribute__((target("avx512f,avx512bw,avx512dq"), flatten)) char* WriteCellsAvx512(
    char* out, std::span<const float> values, int width, const char* separator) {
    return WriteCells<Avx512Ops>(out, values, width, separator);
}

#endif  // BW_CELLS_SIMD

struct PathList {
    detail::CellPath paths[4];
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
#endif
        default:
            return FormatFixed3CellsScalar(out, values, width, separator);
    }
}

}  // namespace bw
