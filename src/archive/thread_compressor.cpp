// SPDX-License-Identifier: MIT
#include "archive/thread_compressor.h"

#include <cstddef>
#include <memory>
#include <new>

#include <libdeflate.h>

namespace thread_compressor {
namespace {

struct CompressorDeleter
{
    void operator()(libdeflate_compressor *c) const { libdeflate_free_compressor(c); }
};

} // namespace

libdeflate_compressor *compressor()
{
    thread_local std::unique_ptr<libdeflate_compressor, CompressorDeleter> mine(
        libdeflate_alloc_compressor(level));
    if (!mine)
        throw std::bad_alloc();
    return mine.get();
}

std::uint64_t bound(std::uint64_t size)
{
    return libdeflate_deflate_compress_bound(compressor(), std::size_t(size));
}

} // namespace thread_compressor
