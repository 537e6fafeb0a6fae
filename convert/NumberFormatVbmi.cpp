// The AVX-512 VBMI path of FormatFixed3Cells: 16 cells at a time, with the arithmetic in
// double precision and the cells laid out by byte permutes.
//
// Two things make it cheaper than the generic SIMD kernel:
// - The thousandths, the whole part, its two halves of four digits and the decimals come from
//   a handful of fused multiply-adds with rounding fixed in the instruction itself (not taken
//   from MXCSR, and raising no flags). Each result is an integer n carried as the double
//   2^52 + n, whose low 32 bits are n itself, so no conversion to integers is needed.
// - The text of a cell is built in three registers (eight digit slots per cell in two, ".ddd"
//   per cell in a third) and each 64 bytes of output are gathered from them by one two-table
//   byte permute, one masked permute and one masked move, then stored whole: no transposition,
//   no store per cell.

#include <bit>
#include <cstdint>
#include <span>

#include "NumberFormat.h"
#include "NumberFormatPaths.h"
#include "SimdIntrinsics.h"

#if BW_X86_INTRINSICS && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define BW_CELLS_VBMI 1
#else
#define BW_CELLS_VBMI 0
#endif

namespace bw {

#if BW_CELLS_VBMI

namespace {

constexpr int kLanes = 16;

// Where each byte of a block's output comes from, for one field width and separator. The
// output of 16 cells (16 times the stride, at most 224 bytes) is cut into 64-byte chunks.
struct ChunkPlan {
    // Byte of the two digit registers: cell c's eight slots are bytes 8c to 8c + 7 of 128.
    std::uint8_t digitIndex[64];
    // Byte of the tail register: cell c's ".ddd" is bytes 4c to 4c + 3.
    std::uint8_t tailIndex[64];
    // Bytes taken from the tail register.
    std::uint64_t tailMask;
    // Bytes that are the separator.
    std::uint64_t separatorMask;
    // Bytes that are the same for every value: the separators, and the leading byte of the
    // widest field, which lies before the eight slots and is always a space there.
    std::uint64_t fixedMask;
};

struct BlockPlan {
    ChunkPlan chunks[4];
    int chunkCount;
};

// The plan for fields of `slots` integer digit slots (1 to 8; the width is slots + 5), each
// after a separator byte when `separated`.
constexpr BlockPlan MakePlan(int slots, bool separated) {
    BlockPlan plan{};
    const int stride = slots + 5 + (separated ? 1 : 0);
    plan.chunkCount = (kLanes * stride + 63) / 64;
    for (int at = 0; at < kLanes * stride; ++at) {
        ChunkPlan& chunk = plan.chunks[at / 64];
        const int byte = at % 64;
        const std::uint64_t bit = std::uint64_t{1} << byte;
        const int cell = at / stride;
        int place = at % stride;
        if (separated) {
            if (place == 0) {
                chunk.separatorMask |= bit;
                chunk.fixedMask |= bit;
                continue;
            }
            --place;
        }
        if (place <= slots) {
            // The leading byte (place 0) is the slot before the field's first digit slot; it
            // is a space or the minus sign, as the slots before the first digit are.
            const int slot = 8 - slots + place - 1;
            if (slot < 0) {
                chunk.fixedMask |= bit;
            } else {
                chunk.digitIndex[byte] = static_cast<std::uint8_t>(8 * cell + slot);
            }
        } else {
            chunk.tailMask |= bit;
            chunk.tailIndex[byte] = static_cast<std::uint8_t>(4 * cell + place - slots - 1);
        }
    }
    return plan;
}

template <int kSlots, bool kSeparated>
inline constexpr BlockPlan kPlan = MakePlan(kSlots, kSeparated);

#define BW_VBMI __attribute__((target("avx512f,avx512bw,avx512dq,avx512vbmi")))

// Fixed rounding in the instruction, no flags raised.
constexpr int kNearest = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;
constexpr int kDown = _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC;

// 2^52: a double in [2^52, 2^53) holds an integer n < 2^52 as 2^52 + n, in its low bits.
constexpr double kBias = 4503599627370496.0;
// Whether x * c + 2^52, rounded down, is 2^52 + floor(x / n) for every whole x below
// 2^kBits: c must be at least 1/n, and its excess times x must stay below 1/n, the least gap
// between x / n and the next integer. Worked out exactly: c = m * 2^-k, so the conditions are
// m * n >= 2^k and (m * n - 2^k) * 2^kBits < 2^k.
__extension__ typedef unsigned __int128 Wide;
constexpr bool FloorsQuotient(double c, unsigned n, int kBits) {
    const auto bits = std::bit_cast<std::uint64_t>(c);
    const auto m =
        static_cast<Wide>((bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52));
    const int k = 1075 - static_cast<int>(bits >> 52);
    if (k < 0 || k > 120 || kBits + 20 > k) return false;
    const Wide scaled = m * n;
    const Wide one = Wide{1} << k;
    return scaled >= one && ((scaled - one) << kBits) < one;
}

// The doubles nearest 1/1000 and 1/10000 are both just above them, and close enough for the
// thousandths of any float below 2^27 (t < 2^37) and its whole part (below 2^28).
constexpr double kThousandth = 0.001;
constexpr double kTenThousandth = 0.0001;
static_assert(FloorsQuotient(kThousandth, 1000, 37));
static_assert(FloorsQuotient(kTenThousandth, 10000, 28));

// The four decimal digits of x < 10^4 in each 32-bit lane, as byte values 0 to 9 with the most
// significant digit in the lowest byte (the first in memory): 100s by multiply-high, then 10s
// on 16-bit lanes, as DigitLanes.h does for one number.
BW_VBMI inline __m512i FourDigits(__m512i x) {
    // x * 5243 >> 19 is x / 100 for x below 43699.
    const __m512i hundreds = _mm512_srli_epi16(_mm512_mulhi_epu16(x, _mm512_set1_epi32(5243)), 3);
    const __m512i rest = _mm512_sub_epi32(x, _mm512_madd_epi16(hundreds, _mm512_set1_epi32(100)));
    const __m512i pairs = _mm512_or_si512(hundreds, _mm512_slli_epi32(rest, 16));
    // y * 6554 >> 16 is y / 10 for y below 100, and the low 16 bits of that product, times 10,
    // >> 16, are y % 10.
    const __m512i tens = _mm512_mulhi_epu16(pairs, _mm512_set1_epi16(6554));
    const __m512i ones = _mm512_mulhi_epu16(_mm512_mullo_epi16(pairs, _mm512_set1_epi16(6554)),
                                            _mm512_set1_epi16(10));
    return _mm512_or_si512(tens, _mm512_slli_epi32(ones, 8));
}

// What one half of a block (8 cells, one double per lane) gives.
struct HalfBlock {
    __m512i slots;     // each cell's eight integer slots, as text
    __m512d decimals;  // 2^52 + the thousandths below 1000
    __mmask8 slow;     // cells the fixed-width path cannot write
};

// The cells of 8 values; `negative` holds their sign bits.
template <int kSlots>
BW_VBMI inline HalfBlock WriteHalf(__m256 values, __mmask8 negative) {
    const __m512d bias = _mm512_set1_pd(kBias);
    // A float widens to double exactly, and times 1000 it needs 34 bits of the 53: the sum
    // with 2^52 is the one rounding, to a whole number of thousandths, nearest and ties to
    // even, whatever the rounding mode. NaN and infinity run through as they are, raising
    // nothing, and fail the width check below, as do magnitudes too wide for any field.
    const __m512d value = _mm512_abs_pd(_mm512_cvt_roundps_pd(values, _MM_FROUND_NO_EXC));
    const __m512d thousandths =
        _mm512_fmadd_round_pd(value, _mm512_set1_pd(1000.0), bias, kNearest);
    const __m512d t = _mm512_sub_round_pd(thousandths, bias, kNearest);  // exact
    // floor(t / 1000) for t < 2^37: t * kThousandth lies in [t / 1000, t / 1000 + 3e-9], so it
    // never reaches the next integer, and rounding down its sum with 2^52 takes the floor.
    // Larger t are too wide for any field, and so are their quotients.
    const __m512d whole = _mm512_fmadd_round_pd(t, _mm512_set1_pd(kThousandth), bias, kDown);
    const __m512d w = _mm512_sub_round_pd(whole, bias, kNearest);  // exact
    const __m512d decimals =
        _mm512_fnmadd_round_pd(w, _mm512_set1_pd(1000.0), thousandths, kNearest);  // exact
    // The whole part as two halves of four digits, the same way: the first four in a cell's
    // low 32 bits, the last four in its high 32 bits (above them, 2^52 leaves bits that the
    // digit steps ignore).
    const __m512d upper = _mm512_fmadd_round_pd(w, _mm512_set1_pd(kTenThousandth), bias, kDown);
    const __m512d u = _mm512_sub_round_pd(upper, bias, kNearest);
    const __m512d lower = _mm512_fnmadd_round_pd(u, _mm512_set1_pd(10000.0), w, kNearest);
    const __m512d halves =
        _mm512_fmadd_round_pd(lower, _mm512_set1_pd(4294967296.0), upper, kNearest);
    const __m512i digits = FourDigits(_mm512_castpd_si512(halves));

    // Leading zeros become spaces, and a minus sign takes the last of them. (x - 1) & ~x sets
    // the bits below the lowest set bit, so the bytes before the first nonzero digit become
    // 0xFF and that digit's byte stays below 0x08; the last slot always keeps its digit.
    const __m512i below =
        _mm512_andnot_si512(digits, _mm512_add_epi64(digits, _mm512_set1_epi64(-1)));
    const __mmask64 leading =
        _mm512_mask_cmpeq_epi8_mask(0x7F7F7F7F7F7F7F7FULL, below, _mm512_set1_epi8(-1));
    const __mmask64 lastLeading = _kandn_mask64(_kshiftri_mask64(leading, 1), leading);
    __m512i text = _mm512_or_si512(digits, _mm512_set1_epi8('0'));
    text = _mm512_mask_sub_epi8(text, leading, text, _mm512_set1_epi8('0' - ' '));
    text = _mm512_mask_add_epi8(text, lastLeading, text,
                                _mm512_maskz_mov_epi64(negative, _mm512_set1_epi8('-' - ' ')));

    // Too wide for the field (NaN included: the compares are unordered ones); and in the
    // widest field a negative number of eight digits, whose sign belongs in the leading byte
    // outside the slots.
    constexpr double kLargest = kBias + (kSlots == 8   ? 99999999.0
                                         : kSlots == 7 ? 9999999.0
                                         : kSlots == 6 ? 999999.0
                                         : kSlots == 5 ? 99999.0
                                         : kSlots == 4 ? 9999.0
                                         : kSlots == 3 ? 999.0
                                         : kSlots == 2 ? 99.0
                                                       : 9.0);
    __mmask8 slow =
        _mm512_cmp_round_pd_mask(whole, _mm512_set1_pd(kLargest), _CMP_NLE_UQ, _MM_FROUND_NO_EXC);
    if constexpr (kSlots == 8) {
        slow |= _mm512_mask_cmp_round_pd_mask(negative, whole, _mm512_set1_pd(kBias + 9999999.0),
                                              _CMP_NLE_UQ, _MM_FROUND_NO_EXC);
    }
    return {text, decimals, slow};
}

// Writes the cells of 16 values at out + i * stride and returns the end of the first `count`.
// A value that does not fit its field (NaN, infinity, a number too wide) and every value after
// it in the block are then rewritten one by one by FormatFixed3, which moves later cells along.
// A partial block (fewer than 16 values, the end of a row) reads only its `count` values and
// writes only their cells, by masked loads and stores; a whole one may write past its cells,
// within the room of the rest of the row.
template <int kSlots, bool kSeparated, bool kPartial>
BW_VBMI inline char* WriteBlock(char* out, const float* values, int count, const __m512i* fixed,
                                char separator) {
    constexpr int kWidth = kSlots + 5;
    constexpr int kStride = kWidth + (kSeparated ? 1 : 0);
    const BlockPlan& plan = kPlan<kSlots, kSeparated>;

    __mmask16 negative;
    __m256 lowValues;
    __m256 highValues;
    if constexpr (kPartial) {
        // Lanes past `count` read as zeros, and their cells are never stored.
        const __m512 v = _mm512_maskz_loadu_ps(static_cast<__mmask16>((1u << count) - 1), values);
        negative = _mm512_movepi32_mask(_mm512_castps_si512(v));
        lowValues = _mm512_castps512_ps256(v);
        highValues = _mm512_extractf32x8_ps(v, 1);
    } else {
        negative = _mm512_movepi32_mask(_mm512_loadu_si512(values));
        lowValues = _mm256_loadu_ps(values);
        highValues = _mm256_loadu_ps(values + 8);
    }
    const HalfBlock low = WriteHalf<kSlots>(lowValues, static_cast<__mmask8>(negative));
    const HalfBlock high = WriteHalf<kSlots>(highValues, static_cast<__mmask8>(negative >> 8));
    // ".ddd": the decimals' low 32 bits side by side; below 1000 their first digit is 0, which
    // plus '.' is the point.
    const __m512i decimalIndex =
        _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    const __m512i tail = _mm512_add_epi32(
        FourDigits(_mm512_permutex2var_epi32(_mm512_castpd_si512(low.decimals), decimalIndex,
                                             _mm512_castpd_si512(high.decimals))),
        _mm512_set1_epi32(0x3030302E));

    const int length = count * kStride;
    for (int c = 0; c < plan.chunkCount; ++c) {
        if constexpr (kPartial) {
            if (64 * c >= length) break;
        }
        const ChunkPlan& chunk = plan.chunks[c];
        __m512i bytes =
            _mm512_permutex2var_epi8(low.slots, _mm512_loadu_si512(chunk.digitIndex), high.slots);
        bytes = _mm512_mask_permutexvar_epi8(bytes, chunk.tailMask,
                                             _mm512_loadu_si512(chunk.tailIndex), tail);
        bytes = _mm512_mask_mov_epi8(bytes, chunk.fixedMask, fixed[c]);
        if constexpr (kPartial) {
            const int keep = length - 64 * c;
            _mm512_mask_storeu_epi8(out + 64 * c,
                                    keep >= 64 ? ~__mmask64{0} : (__mmask64{1} << keep) - 1, bytes);
        } else {
            _mm512_storeu_si512(out + 64 * c, bytes);
        }
    }

    const unsigned slowLanes =
        (static_cast<unsigned>(low.slow) | static_cast<unsigned>(high.slow) << 8) &
        ((1u << count) - 1);
    if (slowLanes == 0) return out + length;
    const int first = std::countr_zero(slowLanes);
    char* p = out + first * kStride;
    for (int i = first; i < count; ++i) {
        if constexpr (kSeparated) *p++ = separator;
        p = FormatFixed3(p, values[i], kWidth);
    }
    return p;
}

// The cells of a row, a block at a time, the last one partial.
template <int kSlots, bool kSeparated>
BW_VBMI char* WriteRow(char* out, std::span<const float> values, char separator) {
    const BlockPlan& plan = kPlan<kSlots, kSeparated>;
    // The separators and fixed spaces of each chunk, the same for every block.
    __m512i fixed[4];
    for (int c = 0; c < plan.chunkCount; ++c) {
        fixed[c] = _mm512_mask_mov_epi8(_mm512_set1_epi8(' '), plan.chunks[c].separatorMask,
                                        _mm512_set1_epi8(separator));
    }
    std::size_t i = 0;
    for (; i + kLanes <= values.size(); i += kLanes) {
        out =
            WriteBlock<kSlots, kSeparated, false>(out, values.data() + i, kLanes, fixed, separator);
    }
    if (i < values.size()) {
        out = WriteBlock<kSlots, kSeparated, true>(
            out, values.data() + i, static_cast<int>(values.size() - i), fixed, separator);
    }
    return out;
}

template <bool kSeparated>
BW_VBMI char* WriteRowOfWidth(char* out, std::span<const float> values, int width, char separator) {
    switch (width) {
        case 6:
            return WriteRow<1, kSeparated>(out, values, separator);
        case 7:
            return WriteRow<2, kSeparated>(out, values, separator);
        case 8:
            return WriteRow<3, kSeparated>(out, values, separator);
        case 9:
            return WriteRow<4, kSeparated>(out, values, separator);
        case 10:
            return WriteRow<5, kSeparated>(out, values, separator);
        case 11:
            return WriteRow<6, kSeparated>(out, values, separator);
        case 12:
            return WriteRow<7, kSeparated>(out, values, separator);
        default:
            return WriteRow<8, kSeparated>(out, values, separator);
    }
}

}  // namespace

bool detail::VbmiCellsSupported() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vbmi");
}

char* detail::FormatFixed3CellsVbmi(char* out, std::span<const float> values, int width,
                                    const char* separator) {
    // Widths 6 to 13 hold 1 to 8 integer digits with room for a sign, the range of the fixed-
    // width cells; one or two values (the depth cell) cost less without the block's set-up.
    if (width < 6 || width > 13 || values.size() < 3) {
        return FormatFixed3CellsScalar(out, values, width, separator);
    }
    return separator != nullptr ? WriteRowOfWidth<true>(out, values, width, *separator)
                                : WriteRowOfWidth<false>(out, values, width, '\0');
}

#else

bool detail::VbmiCellsSupported() {
    return false;
}

char* detail::FormatFixed3CellsVbmi(char* out, std::span<const float> values, int width,
                                    const char* separator) {
    return FormatFixed3CellsScalar(out, values, width, separator);
}

#endif  // BW_CELLS_VBMI

}  // namespace bw
