#pragma once

#include <cstddef>
#include <functional>

#include "OutputBuffer.h"
#include "OutputWriter.h"
#include "Resampler.h"
#include "RowSink.h"

namespace bw {

/// How a pipelined pass shares its work.
struct PipelineShape {
    unsigned threads = 2;       ///< threads of the pass, the calling one included
    std::size_t blockRows = 0;  ///< rows per block; 0 for DefaultBlockRows
    /// Any thread may write a formatted block, not only the calling one. Only for a sink whose
    /// writes never wait for a reader (a regular file): a write to a pipe that no one reads
    /// must stay on the calling thread, where a stop request can end it.
    bool writeOnAnyThread = false;
};

/// Rows per block for rows of `values` values: a few thousand for narrow rows, fewer for wide
/// ones, so that a block's values and text stay within a few hundred KiB.
std::size_t DefaultBlockRows(std::size_t values);

/// Blocks a pipelined pass keeps at most, for `threads` threads: the memory it holds is this
/// many blocks' values and text, whatever the size of the log.
std::size_t PipelineBlocks(unsigned threads);

/// Runs `pass` on the calling thread with a RowSink that gathers its rows (`values` values
/// each, as a rule) into blocks, while `shape.threads - 1` worker threads format the blocks
/// with row writers from `makeWriter`; the calling thread formats a block too when the workers
/// are behind. The bytes reach `out` in row order, one block at a time (from the calling thread
/// only, unless `shape.writeOnAnyThread`), so they are exactly those of the rows handed to one
/// writer in turn, and everything `pass` does itself
/// (progress, warnings) stays on the calling thread in its order. Workers start when the first
/// block is full: a pass of one block starts none.
/// Returns what `pass` returns. An exception from `pass`, from `out`'s sink or from a row
/// writer (at its block's turn) ends the pass on the calling thread with the workers joined.
PassResult RunPipelinedPass(OutputBuffer& out, const RowWriterMaker& makeWriter, std::size_t values,
                            const PipelineShape& shape,
                            const std::function<PassResult(RowSink& rows)>& pass);

}  // namespace bw
