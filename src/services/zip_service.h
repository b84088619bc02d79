// SPDX-License-Identifier: MIT
#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include "archive/zip_archive_builder.h"

class RandomService;
class TransferControl;

//! Packs the files and folders of one share into a single ZIP archive in the temporary directory.
class ZipService final
{
public:
    //! An archive written: where it is, and what its folders gave and left out.
    struct Packed
    {
        QString path;
        ZipArchiveBuilder::Built built;
    };

    ZipService();
    explicit ZipService(RandomService &randomService);

    //! Writes the archive of `files`, files and folders in their order, off the UI thread: the
    //! temporary directory, the first item's base name with every "." made "_", "_", 15 random
    //! characters, ".zip" (the part from the item's name shortened so that the whole fits in 255
    //! bytes). Fails with a FileSystemError naming the file that could not be added, an
    //! ArchiveTooLargeError when the archive would need ZIP64, or a CancelledError once `control`
    //! is cancelled; an archive that was not finished is removed.
    [[nodiscard]] QCoro::Task<Packed> pack(QStringList files, TransferControl *control = nullptr);

    //! As pack(), giving the archive's path only.
    [[nodiscard]] QCoro::Task<QString> zipFile(QStringList files, TransferControl *control = nullptr);

    //! The words that tell the person what the folders of a share held that its archive leaves
    //! out ("2 links that point outside the folder were left out."); empty when nothing was.
    [[nodiscard]] static QString leftOutNotice(const folder_tree::LeftOut &leftOut);

private:
    RandomService &m_randomService;
};
