// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>

#include <QDateTime>

#include "archive/zip_limits.h"

class QThreadPool;

//! How ZipArchiveBuilder builds an archive: its limits, its time stamp, and the threads and memory
//! it compresses with.
struct ZipBuildOptions
{
    ZipLimits limits;
    //! Read once, when the archive file has been created: the one time stamp of every entry.
    std::function<QDateTime()> clock = [] {
        return QDateTime::currentDateTime();
    };
    //! Threads that compress entries of one archive; 0 means one per core.
    int threads = 0;
    //! Bytes of input and compressed output held at once, beyond the one piece always allowed.
    std::int64_t memoryBudget = std::int64_t(64) << 20;
    //! A file larger than this is read and compressed in pieces of this size, on several threads,
    //! joined into one Deflate stream: a large file then costs a few pieces of memory, not its size
    //! twice over, and keeps every core busy. Smaller files are one piece; 0 never
    //! splits a file.
    std::uint64_t chunkSize = std::uint64_t(2) << 20;
    //! Compress only on helper threads of lower priority, the calling thread only writing: a
    //! window drawn meanwhile then gets the cores first whenever it needs them.
    bool lowPriority = false;
    //! The pool the helper threads run on, which must outlive the build; null gives the build a
    //! pool of its own that ends with it. With lowPriority the helpers lower the priority of the
    //! pool's threads for good, so such a pool serves low-priority work only. A build called on one
    //! of the pool's own threads compresses on that thread too, so it never waits for helpers
    //! queued behind it.
    QThreadPool *helperPool = nullptr;
    //! Asked between pieces from any of the build's threads: true stops the build, which then
    //! throws CancelledError (and, like any failed build, leaves no archive behind).
    std::function<bool()> cancelled;
};
