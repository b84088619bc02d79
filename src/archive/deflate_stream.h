// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

//! Joining raw Deflate streams (RFC 1951) that were compressed separately into one stream, so the
//! pieces of one large file can be compressed on several threads and still form a single entry.
//! libdeflate compresses a whole buffer into a complete stream whose last block is marked final;
//! every piece but the last loses that mark and is brought to a byte boundary by an empty stored
//! block (the marker a zlib sync flush writes), so the next piece can follow it byte for byte.
namespace deflate_stream {

//! Where the final block of a complete stream starts and where it ends, in bits from the start.
struct FinalBlock
{
    std::uint64_t headerBit = 0;
    std::uint64_t endBit = 0;
    //! A stored block ends on a byte boundary of its own.
    bool stored = false;
};

//! Walks the blocks of a complete stream (decoding the Huffman codes, producing no output) to its
//! final block. Throws std::runtime_error on a stream that is not valid Deflate or ends early.
[[nodiscard]] FinalBlock findFinalBlock(const std::uint8_t *data, std::size_t size);

//! Bytes makeJoinable() may add after the stream: room the buffer must have beyond `size`.
inline constexpr std::size_t joinSlack = 5;

//! Turns the complete stream in data[0, size) into a stream that another stream can follow: clears
//! the final mark and, unless the last block was stored, appends an empty stored block. Returns
//! the new size, at most size + joinSlack. Throws as findFinalBlock() does.
[[nodiscard]] std::size_t makeJoinable(std::uint8_t *data, std::size_t size);

} // namespace deflate_stream
