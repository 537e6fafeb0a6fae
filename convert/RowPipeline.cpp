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

// Cells (depth and values) per block. Large enough that handing a block over costs nothing
// next to formatting it, small enough that the blocks in flight stay about a MiB.
constexpr std::size_t kBlockCells = std::size_t{1} << 14;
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
          valueLimit(rows * values),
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
          maxBlocks_(PipelineBlocks(shape.threads)) {}

    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    // Whether the pass ended or failed, no worker outlives the pipeline; a worker finishes at
    // most the block it is formatting.
    ~Pipeline() override { StopWorkers(); }

    void Row(float depth, std::span<const float> values) override {
        Filling().Add(RowHead{.depth = depth}, values);
    }

    void GridRow(std::uint64_t index, double depth, std::span<const float> values) override {
        Filling().Add(RowHead{.gridDepth = depth, .gridIndex = index, .grid = true}, values);
    }

    // Formats and writes every row gathered so far, in order, and ends the workers.
    void Finish() {
        // A pass of one block is formatted here: a thread would cost more than it gives.
        if (queue_.empty()) started_ = true;
        if (filling_ != nullptr && !filling_->heads.empty()) Submit();
        while (!queue_.empty()) WriteFront();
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
            block->state = BlockState::Ready;
            queue_.push_back(block);
        }
        work_.notify_one();
        if (!started_) StartWorkers();
        // Whatever is ready in order goes out now, so that blocks come back for new rows early.
        for (;;) {
            {
                const std::lock_guard lock(mutex_);
                if (queue_.empty() || queue_.front()->state != BlockState::Formatted) break;
            }
            WriteFront();
        }
    }

    Block* TakeFree() {
        for (;;) {
            if (!free_.empty()) {
                Block* block = free_.back();
                free_.pop_back();
                return block;
            }
            if (blocks_.size() < maxBlocks_) {
                blocks_.push_back(std::make_unique<Block>(rows_, values_, makeWriter_));
                return blocks_.back().get();
            }
            WriteFront();
        }
    }

    // Writes the oldest block once it is formatted. While a worker still formats it, the
    // calling thread formats the newest block no one has taken, so that a pass whose formatting
    // outweighs its reading keeps both threads busy; it waits only when there is none.
    void WriteFront() {
        std::unique_lock lock(mutex_);
        Block* front = queue_.front();
        while (front->state != BlockState::Formatted) {
            Block* ready = nullptr;
            for (auto it = queue_.rbegin(); it != queue_.rend(); ++it) {
                if ((*it)->state == BlockState::Ready) {
                    ready = *it;
                    break;
                }
            }
            if (ready == nullptr) {
                done_.wait(lock, [front] { return front->state == BlockState::Formatted; });
                break;
            }
            FormatTaken(*ready, lock);
        }
        queue_.pop_front();
        lock.unlock();
        front->WriteTo(out_);
        free_.push_back(front);
    }

    // Formats a block found ready under `lock`, which is released meanwhile so that the other
    // threads go on.
    static void FormatTaken(Block& block, std::unique_lock<std::mutex>& lock) {
        block.state = BlockState::Formatting;
        lock.unlock();
        block.Format();
        lock.lock();
        block.state = BlockState::Formatted;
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
        work_.notify_all();
        for (std::thread& t : threads_) t.join();
        threads_.clear();
    }

    // A worker formats the oldest block no one has taken until the pipeline stops.
    void Work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            Block* ready = nullptr;
            work_.wait(lock, [&] {
                if (stopping_) return true;
                for (Block* b : queue_) {
                    if (b->state == BlockState::Ready) {
                        ready = b;
                        return true;
                    }
                }
                return false;
            });
            if (stopping_) return;
            FormatTaken(*ready, lock);
            done_.notify_all();
        }
    }

    OutputBuffer& out_;
    const RowWriterMaker& makeWriter_;
    std::size_t values_;
    std::size_t rows_;
    unsigned workers_;
    std::size_t maxBlocks_;

    std::vector<std::unique_ptr<Block>> blocks_;
    std::vector<Block*> free_;
    Block* filling_ = nullptr;
    bool started_ = false;

    // Guards the queue and the blocks' states.
    std::mutex mutex_;
    std::condition_variable work_;  // a block became ready, or the pipeline stops
    std::condition_variable done_;  // a block was formatted
    std::deque<Block*> queue_;      // blocks handed over and not yet written, oldest first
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
