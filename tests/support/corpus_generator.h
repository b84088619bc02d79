// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include <QList>
#include <QString>

#include "support/archive_readers.h"

//! A file to archive and the entry it must become.
struct CorpusFile
{
    QString path;
    ExpectedEntry entry;
};

//! Writes a reproducible, randomly shaped set of files to archive: empty files, text, compressible
//! and incompressible binaries up to several MB, thousands of small files, duplicate base names from
//! different folders, the same file listed twice, and names with spaces, punctuation, quotes,
//! back-slashes, leading dots and dashes, non-ASCII letters and emoji, up to the file system's limit.
//! The same seed and bounds give the same files; every third seed gives many small files.
class CorpusGenerator final
{
public:
    CorpusGenerator(std::uint64_t seed, int maxFiles, qint64 maxBytes);

    //! Creates the files under `folder` and returns them in the order to archive them.
    [[nodiscard]] QList<CorpusFile> generate(const QString &folder);

private:
    std::uint64_t m_seed;
    int m_maxFiles;
    qint64 m_maxBytes;
};
