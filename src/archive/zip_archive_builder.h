// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "archive/archive_inputs.h"
#include "archive/zip_build_options.h"
#include "archive/zip_limits.h"

class OwnerOnlyFile;

//! Writes one ZIP archive from a list of files and folders, blocking the calling thread: each file
//! becomes one raw-Deflate entry named after its base name, each folder the entries of its tree
//! (folder_tree), in the list's order, all with one time stamp. The entries, and the pieces of
//! large files, are compressed on several threads and written in order. Needs no registry, so
//! tests and benchmarks drive it directly.
class ZipArchiveBuilder final
{
public:
    //! What a finished archive holds beyond its files' names.
    struct Built
    {
        //! For each item given, in order: the files of its tree for a folder, -1 for a plain file.
        std::vector<std::int64_t> folderFiles;
        //! What the folders held that the archive leaves out.
        folder_tree::LeftOut leftOut;
    };

    explicit ZipArchiveBuilder(ZipBuildOptions options = {});

    //! Checks every input and the limits first; then creates `archivePath` readable and writable
    //! by its owner only and writes the archive. Throws FileSystemError naming the file that
    //! failed, ArchiveTooLargeError, or CancelledError when the options' check says so; an archive
    //! that is not finished is removed, as no reader could use it.
    Built build(const QString &archivePath, const QStringList &files) const;

    //! The entry name of `path`: its base name as UTF-8, back-slashes made "/", and any empty, "."
    //! or ".." part made "_" so that no entry escapes the folder it is extracted into.
    [[nodiscard]] static QByteArray entryName(const QString &path);

private:
    void write(OwnerOnlyFile &archive, std::vector<archive_inputs::Input> inputs,
               const QStringList &files) const;

    ZipBuildOptions m_options;
};
