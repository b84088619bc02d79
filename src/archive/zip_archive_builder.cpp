// SPDX-License-Identifier: MIT
#include "archive/zip_archive_builder.h"

#include <utility>
#include <vector>

#include <QDir>

#include <libdeflate.h>

#include "archive/compression_pipeline.h"
#include "archive/owner_only_file.h"
#include "archive/zip_records.h"

namespace {

void checkFits(std::uint64_t value, const ZipLimits &limits, const QString &path)
{
    if (value > limits.maxArchiveSize) {
        throw ArchiveTooLargeError(QStringLiteral("Cannot add \"%1\": the archive would pass 4 GiB, which "
                                                  "needs ZIP64, which Velmo does not write.")
                                       .arg(QDir::toNativeSeparators(path)));
    }
}

} // namespace

ZipArchiveBuilder::ZipArchiveBuilder(ZipBuildOptions options) : m_options(std::move(options)) {}

QByteArray ZipArchiveBuilder::entryName(const QString &path)
{
    return archive_inputs::entryName(path);
}

ZipArchiveBuilder::Built ZipArchiveBuilder::build(const QString &archivePath, const QStringList &files) const
{
    archive_inputs::Checked checked = archive_inputs::check(files, m_options.limits);

    OwnerOnlyFile archive(archivePath);
    try {
        write(archive, std::move(checked.inputs), files);
    } catch (...) {
        archive.discard();
        throw;
    }
    return Built{std::move(checked.folderFiles), checked.leftOut};
}

void ZipArchiveBuilder::write(OwnerOnlyFile &archive, std::vector<archive_inputs::Input> inputs,
                              const QStringList &files) const
{
    const ZipLimits &limits = m_options.limits;
    const size_t count = inputs.size();
    const zip_records::DosStamp stamp = zip_records::dosStamp(m_options.clock());
    const auto stopIfCancelled = [this] {
        if (m_options.cancelled && m_options.cancelled())
            throw CancelledError(QStringLiteral("Sharing cancelled."));
    };

    std::vector<zip_records::Entry> central;
    central.reserve(count);
    {
        // Its end, on failure too, stops the helpers before the archive is closed.
        CompressionPipeline pipeline(std::move(inputs), m_options);
        const std::vector<CompressionPipeline::Piece> &pieces = pipeline.pieces();
        zip_records::Entry entry;
        for (size_t k = 0; k < pieces.size(); ++k) {
            stopIfCancelled();
            CompressionPipeline::Compressed c = pipeline.take(k);
            const CompressionPipeline::Piece &piece = pieces[k];
            const archive_inputs::Input &input = pipeline.inputs()[piece.input];
            if (piece.first) {
                checkFits(archive.position(), limits, input.path);
                entry.name = input.name;
                entry.flags = zip_records::nameFlags(input.name);
                entry.mode = c.mode;
                entry.directory = input.directory;
                entry.unixHost = input.inTree;
                entry.offset = archive.position();
            }
            if (c.size > 0)
                entry.crc = libdeflate_crc32(entry.crc, c.content.get(), size_t(c.size));
            entry.size += c.size;
            entry.compressedSize += c.compressedSize;
            // A file that grew after the check could still push a field past 32 bits.
            checkFits(entry.size, limits, input.path);
            checkFits(entry.compressedSize, limits, input.path);

            // A file of several pieces gets its CRC-32 and sizes once its last piece is written.
            if (piece.first)
                archive.write(zip_records::localHeader(entry, stamp, piece.last));
            if (c.compressedSize > 0)
                archive.write(c.data.get(), c.compressedSize);
            c = CompressionPipeline::Compressed();
            pipeline.release(k);

            if (piece.last) {
                if (!piece.first)
                    archive.patch(entry.offset + zip_records::localSizesOffset,
                                  zip_records::localSizes(entry));
                central.push_back(std::move(entry));
                entry = zip_records::Entry();
            }
        }
    }

    const std::uint64_t centralOffset = archive.position();
    checkFits(centralOffset, limits, files.last());
    QByteArray directory;
    for (const zip_records::Entry &entry : central)
        zip_records::appendCentralEntry(directory, entry, stamp);
    const std::uint64_t centralSize = std::uint64_t(directory.size());
    checkFits(centralSize, limits, files.last());
    zip_records::appendEndRecord(directory, count, centralSize, centralOffset);
    archive.write(directory);
    archive.close();
}
