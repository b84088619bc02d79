// SPDX-License-Identifier: MIT
#include "archive/compression_pipeline.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <utility>

#include <QFile>
#include <QThread>
#include <QThreadPool>

#include <libdeflate.h>

#include "archive/deflate_stream.h"
#include "archive/thread_compressor.h"

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

using archive_inputs::Input;
using Piece = CompressionPipeline::Piece;
using Compressed = CompressionPipeline::Compressed;

Compressed compressPiece(const Input &input, const Piece &piece)
{
    // A folder's own entry holds nothing; its mode was taken when it was found.
    if (input.directory) {
        Compressed folder;
        folder.mode = input.mode;
        return folder;
    }
    QFile file(input.path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        archive_inputs::failToRead(input.path, file.errorString());
    Compressed out;
    if (piece.first)
        out.mode = archive_inputs::fileMode(file);
    const bool whole = piece.first && piece.last;
    if (!whole && piece.offset > 0 && !file.seek(qint64(piece.offset)))
        archive_inputs::failToRead(input.path, file.errorString());

    // The stretch planned when the files were checked: the whole file, or one piece of it.
    const std::uint64_t expected = piece.length;
    std::unique_ptr<std::uint8_t[]> content(new std::uint8_t[std::max<std::uint64_t>(expected, 1)]);
    std::uint64_t got = 0;
    while (got < expected) {
        const qint64 n = file.read(reinterpret_cast<char *>(content.get() + got), qint64(expected - got));
        if (n < 0)
            archive_inputs::failToRead(input.path, file.errorString());
        if (n == 0)
            break;
        got += std::uint64_t(n);
    }
    // A file written to, cut short, grown or replaced since its check would give an entry of parts
    // of two files, or of a file cut off, that no one could tell from the real one.
    if (got != expected || archive_inputs::stampOf(file) != input.stamp)
        archive_inputs::failChanged(input.path);
    out.size = got;

    libdeflate_compressor *compressor = thread_compressor::compressor();
    const size_t bound = libdeflate_deflate_compress_bound(compressor, size_t(got));
    out.data.reset(new std::uint8_t[bound + deflate_stream::joinSlack]);
    out.compressedSize =
        libdeflate_deflate_compress(compressor, content.get(), size_t(got), out.data.get(), bound);
    if (out.compressedSize == 0)
        throw std::runtime_error("libdeflate could not compress within its own bound");
    // Every piece but the last is followed by the next one's stream.
    if (!piece.last)
        out.compressedSize = deflate_stream::makeJoinable(out.data.get(), size_t(out.compressedSize));
    out.content = std::move(content);
    return out;
}

// Large files become several pieces; the plan depends on the sizes and the chunk size only, never
// on the threads, so an archive's bytes do not either.
std::vector<Piece> planPieces(const std::vector<Input> &inputs, std::uint64_t chunkSize)
{
    std::vector<Piece> pieces;
    pieces.reserve(inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
        const std::uint64_t size = inputs[i].size;
        if (chunkSize == 0 || size <= chunkSize) {
            pieces.push_back(Piece{i, 0, size, true, true});
            continue;
        }
        for (std::uint64_t offset = 0; offset < size; offset += chunkSize) {
            const std::uint64_t length = std::min(chunkSize, size - offset);
            pieces.push_back(Piece{i, offset, length, offset == 0, offset + length == size});
        }
    }
    return pieces;
}

// Only upwards, once per thread. On Linux a thread's nice value is its own, and QThread's
// priorities do nothing for ordinary threads there.
void lowerThisThreadsPriority()
{
    thread_local bool lowered = false;
    if (lowered)
        return;
    lowered = true;
#ifdef Q_OS_LINUX
    ::setpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)), 10);
#else
    QThread::currentThread()->setPriority(QThread::LowPriority);
#endif
}

} // namespace

// Shared by the thread that writes and the helpers that compress ahead of it, which may outlive the
// pipeline on a pool that is not its own. Pieces are claimed in order; the memory held by claimed
// but unwritten pieces is bounded by the budget, except that one piece is always allowed so a
// single large piece still goes through.
struct CompressionPipeline::State
{
    struct Slot
    {
        bool done = false;
        Compressed result;
        std::exception_ptr failure;
    };

    State(std::vector<Input> inputs_, std::uint64_t chunkSize, std::int64_t budget_, bool writerCompresses_)
        : inputs(std::move(inputs_)), pieces(planPieces(inputs, chunkSize)), ready(pieces.size()),
          costs(pieces.size()), budget(budget_), writerCompresses(writerCompresses_)
    {
        // The piece's content plus room for its compressed form.
        for (size_t i = 0; i < pieces.size(); ++i)
            costs[i] =
                std::int64_t(pieces[i].length) + std::int64_t(thread_compressor::bound(pieces[i].length));
    }

    bool canClaim() const
    {
        return next < pieces.size() && !aborted && (held == 0 || held + costs[next] <= budget);
    }
    size_t claim()
    {
        held += costs[next];
        return next++;
    }
    // Runs without the lock.
    void compress(size_t i)
    {
        Slot slot;
        try {
            slot.result = compressPiece(inputs[pieces[i].input], pieces[i]);
        } catch (...) {
            slot.failure = std::current_exception();
        }
        slot.done = true;
        const std::lock_guard lock(mutex);
        ready[i] = std::move(slot);
        changed.notify_all();
    }

    // A helper waits only for the writer of its own archive to give memory back, never for another
    // task of its pool, so a helper that has started always finishes.
    void help()
    {
        std::unique_lock lock(mutex);
        ++runningHelpers;
        for (;;) {
            changed.wait(lock, [this] { return canClaim() || aborted || next >= pieces.size(); });
            if (aborted || next >= pieces.size())
                break;
            const size_t i = claim();
            lock.unlock();
            compress(i);
            lock.lock();
        }
        --runningHelpers;
        changed.notify_all();
    }

    // Waits for piece `i`, compressing pieces itself meanwhile when the budget allows, so the
    // archive is finished even when no helper thread ever gets to run.
    Slot take(size_t i)
    {
        std::unique_lock lock(mutex);
        while (!ready[i].done) {
            if (writerCompresses && canClaim()) {
                const size_t mine = claim();
                lock.unlock();
                compress(mine);
                lock.lock();
            } else {
                changed.wait(lock);
            }
        }
        return std::move(ready[i]);
    }

    void release(size_t i)
    {
        const std::lock_guard lock(mutex);
        held -= costs[i];
        changed.notify_all();
    }

    // Helpers still queued find nothing left to do once they start.
    void stop()
    {
        std::unique_lock lock(mutex);
        aborted = true;
        changed.notify_all();
        changed.wait(lock, [this] { return runningHelpers == 0; });
    }

    const std::vector<Input> inputs;
    const std::vector<Piece> pieces;
    std::vector<Slot> ready;
    std::vector<std::int64_t> costs;
    const std::int64_t budget;
    const bool writerCompresses;
    std::mutex mutex;
    std::condition_variable changed;
    size_t next = 0;
    std::int64_t held = 0;
    bool aborted = false;
    int runningHelpers = 0;
};

CompressionPipeline::CompressionPipeline(std::vector<Input> inputs, const ZipBuildOptions &options)
{
    const bool lowPriority = options.lowPriority;
    QThreadPool *pool = options.helperPool;
    // A writer that holds a thread of the helpers' pool compresses as well: were it only to wait,
    // builds filling the pool would wait for helpers queued behind them, for ever. It then runs at
    // the pool's priority.
    const bool writerOnPool = pool && pool->contains(QThread::currentThread());
    const bool writerCompresses = !lowPriority || writerOnPool;
    if (lowPriority && writerOnPool)
        lowerThisThreadsPriority();
    m_state =
        std::make_shared<State>(std::move(inputs), options.chunkSize, options.memoryBudget, writerCompresses);

    const int threads = options.threads > 0 ? options.threads : QThread::idealThreadCount();
    const size_t compressing = size_t(std::max(threads, 1));
    const size_t pieceCount = m_state->pieces.size();
    const int helpers =
        int(writerCompresses ? std::min(compressing - 1, pieceCount - 1) : std::min(compressing, pieceCount));
    if (helpers > 0 && !pool) {
        m_ownPool = std::make_unique<QThreadPool>();
        m_ownPool->setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
        pool = m_ownPool.get();
    }
    try {
        for (int h = 0; h < helpers; ++h) {
            pool->start([state = m_state, lowPriority] {
                if (lowPriority)
                    lowerThisThreadsPriority();
                state->help();
            });
        }
    } catch (...) {
        // Helpers already started would otherwise wait for a writer that never comes.
        m_state->stop();
        throw;
    }
}

CompressionPipeline::~CompressionPipeline()
{
    m_state->stop();
    // Runs the helpers still queued, which stop at once, and ends the pool's threads.
    m_ownPool.reset();
}

const std::vector<Input> &CompressionPipeline::inputs() const
{
    return m_state->inputs;
}

const std::vector<Piece> &CompressionPipeline::pieces() const
{
    return m_state->pieces;
}

Compressed CompressionPipeline::take(std::size_t i)
{
    State::Slot slot = m_state->take(i);
    if (slot.failure)
        std::rethrow_exception(slot.failure);
    return std::move(slot.result);
}

void CompressionPipeline::release(std::size_t i)
{
    m_state->release(i);
}
