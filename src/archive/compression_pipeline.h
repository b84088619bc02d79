// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "archive/archive_inputs.h"
#include "archive/zip_build_options.h"

class QThreadPool;

//! Compresses the files of one archive ahead of the thread that writes it: each file is one piece,
//! a large one several, compressed on helper threads (and on the writing thread too, unless only
//! helpers of low priority compress) and handed over in order, the memory of pieces compressed but
//! not yet written kept within a budget.
class CompressionPipeline final
{
public:
    //! One piece of one file: the whole file, or for a large file a stretch of it.
    struct Piece
    {
        std::size_t input = 0;
        std::uint64_t offset = 0;
        std::uint64_t length = 0;
        bool first = true;
        bool last = true;
    };

    //! A piece compressed, waiting for its turn to be written.
    struct Compressed
    {
        //! The piece's content stays until it is written: its CRC-32 is taken there, in file order.
        std::unique_ptr<std::uint8_t[]> content;
        std::uint64_t size = 0;
        //! Raw Deflate; every piece but a file's last ends so that the next piece's stream can follow.
        std::unique_ptr<std::uint8_t[]> data;
        std::uint64_t compressedSize = 0;
        //! Read from the file with its first piece.
        std::uint32_t mode = 0;
        //! The buffers are a full piece's, to be used again for a later piece once this one is written.
        bool reusable = false;
    };

    //! Plans the pieces and starts the helpers on `options.helperPool`, or on a pool of its own.
    CompressionPipeline(std::vector<archive_inputs::Input> inputs, const ZipBuildOptions &options);
    //! Stops the helpers and waits for those still running.
    ~CompressionPipeline();
    CompressionPipeline(const CompressionPipeline &) = delete;
    CompressionPipeline &operator=(const CompressionPipeline &) = delete;

    [[nodiscard]] const std::vector<archive_inputs::Input> &inputs() const;
    //! In the order they are written: the files' order, each file's pieces from its start.
    [[nodiscard]] const std::vector<Piece> &pieces() const;

    //! Waits for piece `i`, taken in order, and hands it over; rethrows what compressing it threw.
    [[nodiscard]] Compressed take(std::size_t i);
    //! Piece `i` is written and its memory given back: helpers may claim more, and the buffers of
    //! `written` (the piece as take() gave it) serve a later piece.
    void release(std::size_t i, Compressed written);

private:
    struct State;

    std::shared_ptr<State> m_state;
    std::unique_ptr<QThreadPool> m_ownPool;
};
