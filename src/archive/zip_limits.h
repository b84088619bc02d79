// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "errors/errors.h"

//! The archive would need ZIP64 records (an entry of 4 GiB or more, more than 65,535 entries,
//! offsets beyond 32 bits), which Velmo does not write.
class ArchiveTooLargeError final : public VelmoError
{
public:
    using VelmoError::VelmoError;
};

//! What a ZIP archive without ZIP64 records can hold. Each 32-bit field keeps its all-ones value
//! free, because readers take that value as a pointer to a ZIP64 record.
struct ZipLimits
{
    std::uint64_t maxEntries = 65535;
    std::uint64_t maxEntrySize = 0xFFFFFFFEu;
    //! Bound on every offset and on the central directory's size.
    std::uint64_t maxArchiveSize = 0xFFFFFFFEu;
};
