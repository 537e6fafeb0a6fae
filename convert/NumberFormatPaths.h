#pragma once

// The ways FormatFixed3Cells can run, for the formatter's own files, its tests, the exhaustive
// checker and the benchmark. Every path writes the same bytes; they differ only in speed and in
// the instructions they need.

#include <span>

namespace bw::detail {

/// A way of writing a block of cells: plain 64-bit integer code, or SIMD of some width. The
/// AVX-512 VBMI path has a kernel of its own (NumberFormatVbmi.cpp).
enum class CellPath { Scalar, Sse2, Avx2, Avx512, Avx512Vbmi };

/// The paths this processor can run, the scalar one first and the fastest last (the one that
/// FormatFixed3Cells takes).
std::span<const CellPath> AvailableCellPaths();

/// A short name of `path` for labels and messages: "scalar", "sse2", "avx2", "avx512" or
/// "avx512vbmi".
const char* CellPathName(CellPath path);

/// FormatFixed3Cells on the given path, which must be one of AvailableCellPaths().
char* FormatFixed3CellsOn(CellPath path, char* out, std::span<const float> values, int width,
                          const char* separator);

/// The scalar path of FormatFixed3Cells (NumberFormat.cpp); the SIMD paths take it for widths
/// they do not cover.
char* FormatFixed3CellsScalar(char* out, std::span<const float> values, int width,
                              const char* separator);

/// Whether this processor runs the AVX-512 VBMI path.
bool VbmiCellsSupported();

/// The AVX-512 VBMI path of FormatFixed3Cells; only where VbmiCellsSupported().
char* FormatFixed3CellsVbmi(char* out, std::span<const float> values, int width,
                            const char* separator);

}  // namespace bw::detail
