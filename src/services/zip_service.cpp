// SPDX-License-Identifier: MIT
#include "services/zip_service.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <QThreadPool>

#include "archive/zip_archive_builder.h"
#include "platform/off_thread.h"
#include "platform/transfer_control.h"
#include "services/locator.h"
#include "services/logger.h"
#include "services/random_service.h"

namespace {

// One name may hold 255 bytes on the usual file systems (ext4, APFS; NTFS counts UTF-16 units,
// never more than UTF-8 bytes). A file whose own name is near that limit would otherwise give an
// archive name that cannot be created, so the part taken from it is shortened, never inside a
// character.
constexpr qsizetype kMaxNameBytes = 255;

QString fittingStem(QString stem, qsizetype reservedBytes)
{
    while (!stem.isEmpty() && stem.toUtf8().size() + reservedBytes > kMaxNameBytes) {
        const bool pair =
            stem.size() >= 2 && stem.back().isLowSurrogate() && stem.at(stem.size() - 2).isHighSurrogate();
        stem.chop(pair ? 2 : 1);
    }
    return stem;
}

// Apart from the work pool, which runs the builders themselves: there the helpers could queue
// behind builders and start only once those are done. Threads that have lowered their priority
// stay in a pool of their own, as they cannot raise it again.
QThreadPool &compressionPool()
{
    static QThreadPool &pool = platform::makeLongLivedPool(QThread::idealThreadCount());
    return pool;
}

} // namespace

ZipService::ZipService() : ZipService(locator().get<RandomService>()) {}

ZipService::ZipService(RandomService &randomService) : m_randomService(randomService) {}

QCoro::Task<ZipService::Packed> ZipService::pack(QStringList files, TransferControl *control)
{
    logger().debug(QStringLiteral("Started Zipping Files"));
    if (files.isEmpty())
        throw FileSystemError(QStringLiteral("There are no files to put into the archive."));

    const QString ending = u'_' + m_randomService.getRandomString() + QStringLiteral(".zip");
    // A folder's path may end in a separator, after which its name would be empty.
    const QString first = QFileInfo(QDir::cleanPath(files.first())).fileName();
    const QString name = fittingStem(QString(first).replace(u'.', u'_'), ending.toUtf8().size()) + ending;
    const QString archivePath =
        QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation)).filePath(name);

    // Reading, compressing and writing all happen on worker threads: the UI loop never waits on them.
    auto build = [archivePath, files, control] {
        // The window keeps drawing while the archive is built; compression gives way to it.
        ZipBuildOptions options;
        options.lowPriority = true;
        options.helperPool = &compressionPool();
        if (control)
            options.cancelled = [control] {
                return control->isCancelled();
            };
        return ZipArchiveBuilder(std::move(options)).build(archivePath, files);
    };
    auto work = platform::runOffThread(std::move(build));
    ZipArchiveBuilder::Built built = co_await work;

    logger().debug(QStringLiteral("Finished Zipping Files"));
    co_return Packed{archivePath, std::move(built)};
}

QCoro::Task<QString> ZipService::zipFile(QStringList files, TransferControl *control)
{
    auto packing = pack(std::move(files), control);
    const Packed packed = co_await packing;
    co_return packed.path;
}

QString ZipService::leftOutNotice(const folder_tree::LeftOut &leftOut)
{
    QStringList parts;
    int counted = 0;
    const auto add = [&](int count, const QString &one, const QString &many) {
        if (count == 0)
            return;
        parts << (count == 1 ? one : many.arg(count));
        counted += count;
    };
    add(leftOut.linksOutside, QStringLiteral("1 link that points outside the folder"),
        QStringLiteral("%1 links that point outside the folder"));
    add(leftOut.linksNowhere, QStringLiteral("1 link that points nowhere"),
        QStringLiteral("%1 links that point nowhere"));
    add(leftOut.linksInLoops, QStringLiteral("1 link that goes round in a loop"),
        QStringLiteral("%1 links that go round in a loop"));
    add(leftOut.pipes, QStringLiteral("1 pipe"), QStringLiteral("%1 pipes"));
    add(leftOut.sockets, QStringLiteral("1 socket"), QStringLiteral("%1 sockets"));
    add(leftOut.devices, QStringLiteral("1 device"), QStringLiteral("%1 devices"));
    add(leftOut.gitFolders, QStringLiteral("the folder's .git folder"), QStringLiteral("%1 .git folders"));
    if (parts.isEmpty())
        return {};
    QString text = parts.size() == 1 ? parts.first()
                                     : parts.mid(0, parts.size() - 1).join(QStringLiteral(", ")) +
                                           QStringLiteral(" and ") + parts.last();
    text[0] = text[0].toUpper();
    return text + (counted == 1 ? QStringLiteral(" was left out.") : QStringLiteral(" were left out."));
}
