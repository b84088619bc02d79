// SPDX-License-Identifier: MIT
#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

class RandomService;
class TransferControl;

//! Packs the files of one share into a single ZIP archive in the temporary directory.
class ZipService final
{
public:
    ZipService();
    explicit ZipService(RandomService &randomService);

    //! Writes the archive of `files` (in their order) off the UI thread and gives its path: the
    //! temporary directory, the first file's base name with every "." made "_", "_", 15 random
    //! characters, ".zip" (the part from the file's name shortened so that the whole fits in 255
    //! bytes). Fails with a FileSystemError naming the file that could not be added,
    //! an ArchiveTooLargeError when the archive would need ZIP64, or a CancelledError once
    //! `control` is cancelled; an archive that was not finished is removed.
    [[nodiscard]] QCoro::Task<QString> zipFile(QStringList files, TransferControl *control = nullptr);

private:
    RandomService &m_randomService;
};
