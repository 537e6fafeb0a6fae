#include "RowPipeline.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "FloatEnvironment.h"

namespace bw {
namespace {

// Cells (depth and values) per block. Large enough that handing a block over (a thread woken,
// a lock taken) costs nothing next to formatting and writing it, which take under a
// millisecond together; small enough that the blocks in flight stay a few MiB.
constexpr std::size_t kBlockCells = std::size_t{1} << 16;
constexpr std::size_t kMaxBlockRows = 4096;
// Room per cell in a block's text buffer: a table cell is 13 bytes; wider ones spill.
constexpr std::size_t kCellBytes = 16;

// What a block's text buffer could not hold, in order: only cells far wider than usual (huge
// numbers) get here.
class SpillSink final : public ByteSink {
  public:
    void Write(const char* data, std::size_t size) override { bytes.append(data, size); }
    std::string bytes;
};

// One row as the pass handed it over; its values lie in the block's value store.
struct RowHead {
    double gridDepth = 0.0;
    std::uint64_t gridIndex = 0;
    float depth = 0.0f;
    std::uint32_t count = 0;
    bool grid = false;
};

enum class BlockState { Filling, Ready, Formatting, Formatted };

struct Block {
    Block(std::size_t rows, std::size_t values, const RowWriterMaker& makeWriter)
        : rowLimit(rows),
          // Rows of no values (a log without curves) fill a block by their count alone.
          valueLimit(rows * std::max<std::size_t>(values, 1)),
          text(spill, std::max(rows * (kCellBytes * (values + 1) + 2),
                               std::size_t{2} * OutputBuffer::kMaxReserve) +
                          2 * OutputBuffer::kMaxReserve),
          writer(makeWriter(text)) {
        heads.reserve(rows);
        store.reserve(valueLimit);
    }

    bool Full() const { return heads.size() >= rowLimit || store.size() >= valueLimit; }

    void Add(RowHead head, std::span<const float> values) {
        head.count = static_cast<std::uint32_t>(values.size());
        heads.push_back(head);
        store.insert(store.end(), values.begin(), values.end());
    }

    // Formats every row with the block's own writer; an error waits for the block's turn.
    void Format() noexcept {
        try {
            const FloatEnvironment env;
            const float* v = store.data();
            for (const RowHead& h : heads) {
                const std::span<const float> row(v, h.count);
                v += h.count;
                if (h.grid) {
                    writer->GridRow(h.gridIndex, h.gridDepth, row);
                } else {
                    writer->Row(h.depth, row);
                }
            }
        } catch (...) {
            error = std::current_exception();
        }
    }

    // Hands the formatted bytes to `out` and empties the block for new rows.
    void WriteTo(OutputBuffer& out) {
        if (error) std::rethrow_exception(error);
        if (!spill.bytes.empty()) out.AppendBlock(spill.bytes);
        out.AppendBlock(text.Buffered());
        text.Clear();
        spill.bytes.clear();
        heads.clear();
        store.clear();
        state = BlockState::Filling;
    }

    std::size_t rowLimit;
    std::size_t valueLimit;
    std::vector<RowHead> heads;
    std::vector<float> store;
    SpillSink spill;
    OutputBuffer text;
    std::unique_ptr<RowSink> writer;
    BlockState state = BlockState::Filling;
    std::exception_ptr error;
};

class Pipeline final : public RowSink {
  public:
    Pipeline(OutputBuffer& out, const RowWriterMaker& makeWriter, std::size_t values,
             const PipelineShape& shape)
        : out_(out),
          makeWriter_(makeWriter),
          values_(values),
          rows_(shape.blockRows > 0 ? shape.blockRows : DefaultBlockRows(values)),
          workers_(shape.threads > 1 ? shape.threads - 1 : 0),
          maxBlocks_(PipelineBlocks(shape.threads)),
          anyThreadWrites_(shape.writeOnAnyThread) {}

    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    // Whether the pass ended or failed, no worker outlives the pipeline; a worker finishes at
    // most the block it is formatting or writing.
    ~Pipeline() override { StopWorkers(); }

    void Row(float depth, std::span<const float> values) override {
        Filling().Add(RowHead{.depth = depth}, values);
    }

    void GridRow(std::uint64_t index, double depth, std::span<const float> values) override {
        Filling().Add(RowHead{.gridDepth = depth, .gridIndex = index, .grid = true}, values);
    }

    // Formats and writes every row gathered so far, in order, and ends the workers.
    void Finish() {
        // A pass of one block is formatted here: a thread would cost more than it gives. No
        // worker runs yet, so the queue is the calling thread's alone.
        if (!started_ && queue_.empty()) started_ = true;
        if (filling_ != nullptr && !filling_->heads.empty()) Submit();
        {
            std::unique_lock lock(mutex_);
            while (!queue_.empty() || writing_) {
                ThrowIfFailed();
                HelpOrWait(lock);
            }
            ThrowIfFailed();
        }
        StopWorkers();
    }

  private:
    // The block that takes the next row: the current one while it has room, else a free one.
    Block& Filling() {
        if (filling_ != nullptr && !filling_->Full()) return *filling_;
        if (filling_ != nullptr) Submit();
        filling_ = TakeFree();
        return *filling_;
    }

    void Submit() {
        Block* block = filling_;
        filling_ = nullptr;
        {
            const std::lock_guard lock(mutex_);
            ThrowIfFailed();
            block->state = BlockState::Ready;
            queue_.push_back(block);
        }
        changed_.notify_all();
        if (!started_) StartWorkers();
        if (anyThreadWrites_) return;
        // Only this thread writes: whatever is ready in order goes out now, so that blocks come
        // back for new rows early.
        std::unique_lock lock(mutex_);
        while (CanWrite()) WriteFront(lock);
        ThrowIfFailed();
    }

    Block* TakeFree() {
        std::unique_lock lock(mutex_);
        for (;;) {
            ThrowIfFailed();
            if (!free_.empty()) {
                Block* block = free_.back();
                free_.pop_back();
                return block;
            }
            if (blocks_.size() < maxBlocks_) {
                lock.unlock();
                blocks_.push_back(std::make_unique<Block>(rows_, values_, makeWriter_));
                return blocks_.back().get();
            }
            HelpOrWait(lock);
        }
    }

    // What the calling thread does while it waits for a block: it writes the oldest block when
    // that is formatted and no one is writing, which frees a block soonest; else it formats the
    // newest block no one has taken, so that a pass whose formatting outweighs its reading
    // keeps every thread busy; it waits only when there is neither.
    void HelpOrWait(std::unique_lock<std::mutex>& lock) {
        if (CanWrite()) {
            WriteFront(lock);
            return;
        }
        for (auto it = queue_.rbegin(); it != queue_.rend(); ++it) {
            if ((*it)->state == BlockState::Ready) {
                FormatTaken(**it, lock);
                return;
            }
        }
        changed_.wait(lock);
    }

    // Whether the oldest block may go out now. Called under the lock.
    bool CanWrite() const {
        return !writing_ && !failure_ && !queue_.empty() &&
               queue_.front()->state == BlockState::Formatted;
    }

    // Writes the oldest block, which CanWrite allowed, with the lock released meanwhile; one
    // thread writes at a time, so the bytes reach the file in row order. A failure is kept for
    // the calling thread, which ends the pass with it.
    void WriteFront(std::unique_lock<std::mutex>& lock) {
        Block* front = queue_.front();
        queue_.pop_front();
        writing_ = true;
        lock.unlock();
        std::exception_ptr error;
        try {
            front->WriteTo(out_);
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        writing_ = false;
        if (error) {
            if (!failure_) failure_ = error;
        } else {
            free_.push_back(front);
        }
        changed_.notify_all();
    }

    // Formats a block found ready under `lock`, which is released meanwhile so that the other
    // threads go on.
    void FormatTaken(Block& block, std::unique_lock<std::mutex>& lock) {
        block.state = BlockState::Formatting;
        lock.unlock();
        block.Format();
        lock.lock();
        block.state = BlockState::Formatted;
        changed_.notify_all();
    }

    // Called under the lock, on the calling thread only.
    void ThrowIfFailed() const {
        if (failure_) std::rethrow_exception(failure_);
    }

    void StartWorkers() {
        started_ = true;
        for (unsigned i = 0; i < workers_; ++i) {
            try {
                threads_.emplace_back([this] { Work(); });
            } catch (const std::system_error&) {
                break;  // no thread to be had: the calling thread formats what the others do not
            }
        }
    }

    void StopWorkers() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        for (std::thread& t : threads_) t.join();
        threads_.clear();
    }

    // A worker writes the oldest block when it may, and otherwise formats the oldest block no
    // one has taken, until the pipeline stops.
    void Work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            Block* ready = nullptr;
            bool write = false;
            changed_.wait(lock, [&] {
                if (stopping_) return true;
                write = anyThreadWrites_ && CanWrite();
                if (write) return true;
                for (Block* b : queue_) {
                    if (b->state == BlockState::Ready) {
                        ready = b;
                        return true;
                    }
                }
                return false;
            });
            if (stopping_) return;
            if (write) {
                WriteFront(lock);
            } else {
                FormatTaken(*ready, lock);
            }
        }
    }

    OutputBuffer& out_;
    const RowWriterMaker& makeWriter_;
    std::size_t values_;
    std::size_t rows_;
    unsigned workers_;
    std::size_t maxBlocks_;
    bool anyThreadWrites_;

    // The calling thread's alone.
    std::vector<std::unique_ptr<Block>> blocks_;
    Block* filling_ = nullptr;
    bool started_ = false;

    // Guards what follows and the states of the blocks handed over.
    std::mutex mutex_;
    // A block was handed over, formatted or written, or the pipeline stops.
    std::condition_variable changed_;
    std::deque<Block*> queue_;  // blocks handed over and not yet written, oldest first
    std::vector<Block*> free_;  // written blocks, ready for new rows
    bool writing_ = false;      // a thread is writing the oldest block
    std::exception_ptr failure_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace

std::size_t DefaultBlockRows(std::size_t values) {
    return std::clamp<std::size_t>(kBlockCells / (values + 1), 1, kMaxBlockRows);
}

std::size_t PipelineBlocks(unsigned threads) {
    // One filling, one being written, and one for each thread formatting.
    return 2 + static_cast<std::size_t>(std::max(threads, 1u));
}

PassResult RunPipelinedPass(OutputBuffer& out, const RowWriterMaker& makeWriter, std::size_t values,
                            const PipelineShape& shape,
                            const std::function<PassResult(RowSink& rows)>& pass) {
    Pipeline pipeline(out, makeWriter, values, shape);
    const PassResult result = pass(pipeline);
    pipeline.Finish();
    return result;
}

}  // namespace bw
