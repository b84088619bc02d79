// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include <QByteArray>
#include <QDateTime>

//! The byte layout of the records of a ZIP archive without ZIP64: the local header before each
//! entry's data, the central directory's entry, the end record, all little-endian, and the DOS time
//! stamp they carry.
namespace zip_records {

inline constexpr std::uint64_t localHeaderSize = 30;
inline constexpr std::uint64_t centralHeaderSize = 46;
//! Where the CRC-32 and the two sizes stand in a local header.
inline constexpr std::uint64_t localSizesOffset = 14;

//! A moment as ZIP records carry it: MS-DOS date and time fields.
struct DosStamp
{
    std::uint16_t time = 0;
    std::uint16_t date = 0;
};

//! `moment` in DOS form, to two seconds; moments before 1980 or after 2107 are pinned to the
//! nearest one DOS can hold.
[[nodiscard]] DosStamp dosStamp(const QDateTime &moment);

//! One entry as the central directory describes it.
struct Entry
{
    QByteArray name;
    std::uint16_t flags = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;
    //! The file's mode bits, as POSIX has them.
    std::uint32_t mode = 0;
    //! Where the entry's local header starts.
    std::uint64_t offset = 0;
    //! A folder's own entry: no data, stored rather than compressed, and marked as a folder for
    //! MS-DOS too.
    bool directory = false;
    //! Says the entry was made on Unix, which has readers restore its mode; otherwise only an
    //! entry whose name needs the UTF-8 flag does.
    bool unixHost = false;
};

//! The general purpose flags an entry called `name` needs.
[[nodiscard]] std::uint16_t nameFlags(const QByteArray &name);

//! The local header of `entry`; without `known` its CRC-32 and sizes are left zero, to be patched
//! with localSizes() once the data is written.
[[nodiscard]] QByteArray localHeader(const Entry &entry, DosStamp stamp, bool known);

//! The CRC-32 and sizes of `entry`, as they stand at localSizesOffset in its local header.
[[nodiscard]] QByteArray localSizes(const Entry &entry);

void appendCentralEntry(QByteArray &directory, const Entry &entry, DosStamp stamp);

//! Ends a central directory of `count` entries and `centralSize` bytes that starts at `centralOffset`.
void appendEndRecord(QByteArray &directory, std::uint64_t count, std::uint64_t centralSize,
                     std::uint64_t centralOffset);

} // namespace zip_records
