// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

struct libdeflate_compressor;

//! The calling thread's libdeflate compressor, at the level every entry is compressed with. A
//! compressor holds a few hundred KiB of tables and is not thread-safe: one per thread, kept for
//! the thread's life.
namespace thread_compressor {

inline constexpr int level = 6;

//! Throws std::bad_alloc when libdeflate cannot allocate one.
[[nodiscard]] libdeflate_compressor *compressor();

//! The most bytes raw Deflate may turn `size` bytes into.
[[nodiscard]] std::uint64_t bound(std::uint64_t size);

} // namespace thread_compressor
