// SPDX-License-Identifier: MIT
#include "archive/zip_records.h"

#include <algorithm>

#include <QDate>
#include <QTime>

namespace zip_records {
namespace {

constexpr std::uint32_t localHeaderSignature = 0x04034B50;
constexpr std::uint32_t centralHeaderSignature = 0x02014B50;
constexpr std::uint32_t endRecordSignature = 0x06054B50;
constexpr std::uint16_t versionNeeded = 20;
// Without this flag readers decode a name as code page 437, so a UTF-8 name outside ASCII would
// come out garbled.
constexpr std::uint16_t utf8NameFlag = 0x0800;
// Upper byte 0 (MS-DOS). Info-ZIP's unzip as Debian ships it translates every name of an entry
// made on MS-DOS from code page 437, the flag above notwithstanding; an entry whose name needs
// the flag therefore says it was made on Unix (upper byte 3), whose names are taken as they are.
// Made on Unix, an entry also has its mode restored by unzip and 7-Zip, which take the mode of an
// MS-DOS entry only in part (unzip drops the executable bits) or not at all (7-Zip).
constexpr std::uint16_t versionMadeBy = 20;
constexpr std::uint16_t versionMadeOnUnix = (3 << 8) | 20;
constexpr std::uint16_t methodStored = 0;
constexpr std::uint16_t methodDeflate = 8;
// The MS-DOS attribute a folder carries beside its Unix mode, as the archivers of Info-ZIP and
// Python's zipfile write it: readers that go by the DOS attributes then see a folder too.
constexpr std::uint32_t msDosDirectory = 0x10;

void add16(QByteArray &out, std::uint16_t v)
{
    out.append(char(v & 0xFF)).append(char(v >> 8));
}

void add32(QByteArray &out, std::uint32_t v)
{
    add16(out, std::uint16_t(v & 0xFFFF));
    add16(out, std::uint16_t(v >> 16));
}

void addSizes(QByteArray &out, const Entry &entry)
{
    add32(out, entry.crc);
    add32(out, std::uint32_t(entry.compressedSize));
    add32(out, std::uint32_t(entry.size));
}

// The run of fields a local header and a central directory entry share, from the version needed
// to the extra field's length.
void addSharedFields(QByteArray &out, const Entry &entry, DosStamp stamp, bool sizesKnown)
{
    add16(out, versionNeeded);
    add16(out, entry.flags);
    add16(out, entry.directory ? methodStored : methodDeflate);
    add16(out, stamp.time);
    add16(out, stamp.date);
    if (sizesKnown)
        addSizes(out, entry);
    else
        out.append(12, '\0');
    add16(out, std::uint16_t(entry.name.size()));
    add16(out, 0); // extra field length
}

} // namespace

// DOS time stamps count years from 1980 in seven bits; a clock outside that range is pinned to the
// nearest representable moment rather than wrapped into a wrong date.
DosStamp dosStamp(const QDateTime &moment)
{
    QDate date = moment.date();
    QTime time = moment.time();
    if (!date.isValid() || date.year() < 1980) {
        date = QDate(1980, 1, 1);
        time = QTime(0, 0, 0);
    } else if (date.year() > 2107) {
        date = QDate(2107, 12, 31);
        time = QTime(23, 59, 58);
    }
    DosStamp stamp;
    stamp.time = std::uint16_t(time.hour() * 2048 + time.minute() * 32 + time.second() / 2);
    stamp.date = std::uint16_t((date.year() - 1980) * 512 + date.month() * 32 + date.day());
    return stamp;
}

std::uint16_t nameFlags(const QByteArray &name)
{
    const bool ascii = std::all_of(name.begin(), name.end(),
                                   [](char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; });
    return ascii ? std::uint16_t(0) : utf8NameFlag;
}

QByteArray localHeader(const Entry &entry, DosStamp stamp, bool known)
{
    QByteArray out;
    add32(out, localHeaderSignature);
    addSharedFields(out, entry, stamp, known);
    out.append(entry.name);
    return out;
}

QByteArray localSizes(const Entry &entry)
{
    QByteArray out;
    addSizes(out, entry);
    return out;
}

void appendCentralEntry(QByteArray &directory, const Entry &entry, DosStamp stamp)
{
    add32(directory, centralHeaderSignature);
    add16(directory, entry.unixHost || (entry.flags & utf8NameFlag) != 0 ? versionMadeOnUnix : versionMadeBy);
    addSharedFields(directory, entry, stamp, true);
    add16(directory, 0); // comment length
    add16(directory, 0); // disk number start
    add16(directory, 0); // internal attributes
    add32(directory, entry.mode << 16 | (entry.directory ? msDosDirectory : 0));
    add32(directory, std::uint32_t(entry.offset));
    directory.append(entry.name);
}

void appendEndRecord(QByteArray &directory, std::uint64_t count, std::uint64_t centralSize,
                     std::uint64_t centralOffset)
{
    add32(directory, endRecordSignature);
    add16(directory, 0); // number of this disk
    add16(directory, 0); // disk where the central directory starts
    add16(directory, std::uint16_t(count));
    add16(directory, std::uint16_t(count));
    add32(directory, std::uint32_t(centralSize));
    add32(directory, std::uint32_t(centralOffset));
    add16(directory, 0); // comment length
}

} // namespace zip_records
