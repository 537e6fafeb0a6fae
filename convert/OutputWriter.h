#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ExactGrid.h"
#include "Resampler.h"
#include "RowSink.h"

namespace bw {

/// How the texts of a LAS file are written: printable ASCII (the LAS 2.0 rule), or the names and
/// titles as they are in UTF-8 or GB18030, which some readers accept but strict LAS 2.0 does not.
enum class LasEncoding { Ascii, Utf8, Gb18030 };

/// A user's mnemonics: curve name (UTF-8, without the blanks around it) to LAS mnemonic.
using MnemonicMap = std::map<std::string, std::string, std::less<>>;

/// What the rows of a LAS file need known before the first of them is written: how many there
/// are (STOP comes before them) and the longest text of their values (the fields share one
/// width). Measured by a pass of its own over the frames (MeasureLasRows), or taken on trust
/// (`provisional`): every point of the grid, each value in the narrowest field.
struct LasRowLayout {
    std::uint64_t rows = 0;
    /// The longest value text, where it is longer than the narrowest field (10 characters).
    std::size_t widestValue = 0;
    /// Rows that turn out otherwise throw LasLayoutMiss, not an error: the run measures them
    /// and writes the file again.
    bool provisional = false;
    bool operator==(const LasRowLayout&) const = default;
};

/// Thrown by a LAS writer whose provisional layout does not hold for the rows: a value wider
/// than the field, or another number of rows. What it wrote is to be dropped.
class LasLayoutMiss final : public std::exception {
  public:
    const char* what() const noexcept override {
        return "LAS output: the rows do not fit the layout taken before they were read";
    }
};

/// What a writer needs to know about the run besides the settings.
struct OutputContext {
    std::string logPath;             ///< the log, for messages
    std::string textA;               ///< raw header text
    std::string textB;               ///< raw header text
    std::vector<std::string> names;  ///< the name of every curve by index, raw bytes
    std::int16_t selectedCount = 0;  ///< the count the table prints
    bool csvByteOrderMark = true;    ///< CSV: start with the UTF-8 byte order mark
    bool csvMnemonics = false;       ///< CSV: the LAS mnemonics in the header row, not the names
    bool csvSafe = false;            ///< CSV: defuse text cells that begin a formula
    std::string lasDate;             ///< LAS: the DATE entry; empty for today's local date
    LasEncoding lasEncoding = LasEncoding::Ascii;  ///< LAS: how names and titles are written
    /// LAS and CSV mnemonics: the user's own, ahead of the built-in ones; may be null.
    std::shared_ptr<const MnemonicMap> mnemonics;
    /// LAS: the rows measured before the pass, so that the header is written first and every
    /// row goes straight out. Without it the rows are kept until Finish (the log is a stream
    /// that cannot be read twice).
    std::optional<LasRowLayout> lasRows;
    /// LAS without lasRows: the folder for the temporary row store; empty for $TMPDIR (or /tmp).
    std::string spoolDir;
    /// Told the percentage of the rows Finish has written, for writers that write their rows
    /// only after the pass (LAS); may be empty.
    ProgressFn finishProgress;
    /// LAS and CSV: the grid of the rows, which writes their depths.
    ExactGrid grid;
    /// LAS and CSV: decimals of each value, or kShortestDecimals for the shortest exact text.
    int valueDecimals = -1;
};

class OutputBuffer;

/// Makes a second row writer of the same rows, formatting into `out`: the writer's own row code
/// bound to another buffer, so that blocks of rows can be formatted apart (on other threads).
using RowWriterMaker = std::function<std::unique_ptr<RowSink>(OutputBuffer& out)>;

/// One whole output file: what precedes the rows, the rows, and what follows them. A run calls
/// Begin, hands the pass Rows(), then calls Finish with what the pass reports.
class OutputWriter {
  public:
    virtual ~OutputWriter() = default;
    /// Writes what precedes the rows.
    virtual void Begin() = 0;
    /// Where the resampler hands the rows.
    virtual RowSink& Rows() = 0;
    /// Completes the file once the pass has ended.
    virtual void Finish(const PassResult& pass) = 0;
    /// Row writers for blocks of rows formatted apart, each row alone; empty when a row's bytes
    /// depend on the rows before it or the rows are not written in order (a writer that keeps
    /// them back).
    virtual RowWriterMaker RowWriters() const { return {}; }
};

/// One column's wish for a name: `name` when `usable`, otherwise a name made from `index`.
/// Usable names of a lower `rank` are claimed before those of a higher one.
struct ColumnNameWish {
    std::string name;
    bool usable = false;
    int index = 0;
    int rank = 0;
};

/// Column names that differ from each other and from `reserved` without regard to ASCII case.
/// Usable names are kept by rank, then in order of appearance; a repeat gets "_2" (or the next free
/// number) appended, and an unusable name becomes "C" and the two-digit curve index ("C07"), with a
/// number appended too if that is taken. With a `maxLength`, a name made here is cut so that it
/// and its number fit in that many bytes (names are then ASCII).
std::vector<std::string> UniqueColumnNames(const std::vector<ColumnNameWish>& wishes,
                                           std::string_view reserved, std::size_t maxLength = 0);

/// `text` without the spaces at its start and end.
std::string_view TrimSpaces(std::string_view text);

}  // namespace bw
