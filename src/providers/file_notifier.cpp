// SPDX-License-Identifier: MIT
#include "providers/file_notifier.h"

#include <QPointer>

#include "errors/errors.h"
#include "providers/guarded_run.h"
#include "services/file_service.h"
#include "services/locator.h"
#include "services/logger.h"

namespace {

// A free coroutine with its parameters by value: nothing it holds can dangle while it waits. A
// cancel is the person's own choice, announced but never handed to the error handler.
QCoro::Task<void> notifyWhenFinished(QPointer<FileNotifier> notifier, QCoro::Task<void> run)
{
    try {
        co_await std::move(run);
    } catch (const CancelledError &) {
        logger().debug(QStringLiteral("Sharing cancelled"));
        if (notifier)
            emit notifier->cancelled();
        co_return;
    }
    if (notifier)
        emit notifier->notified();
}

} // namespace

FileNotifier::FileNotifier(QObject *parent) : QObject(parent), m_fileService(locator().get<FileService>())
{
    connect(&m_fileService, &FileService::loadingChanged, this, &FileNotifier::loadingChanged);
    connect(&m_fileService, &FileService::zippingChanged, this, &FileNotifier::zippingChanged);
    connect(&m_fileService, &FileService::linkChanged, this, &FileNotifier::linkChanged);
    connect(&m_fileService, &FileService::fileNameChanged, this, &FileNotifier::fileNameChanged);
    connect(&m_fileService, &FileService::progressChanged, this, &FileNotifier::progressChanged);
    connect(&m_fileService, &FileService::privateRepositoryChanged, this,
            &FileNotifier::privateRepositoryChanged);
}

bool FileNotifier::loading() const
{
    return m_fileService.loading();
}

bool FileNotifier::zipping() const
{
    return m_fileService.zipping();
}

QString FileNotifier::link() const
{
    return m_fileService.link().value_or(QString());
}

bool FileNotifier::hasLink() const
{
    return m_fileService.link().has_value();
}

QString FileNotifier::fileName() const
{
    return m_fileService.fileName();
}

double FileNotifier::progress() const
{
    return m_fileService.progress();
}

bool FileNotifier::privateRepository() const
{
    return m_fileService.privateRepository();
}

void FileNotifier::cancel()
{
    m_fileService.cancel();
}

void FileNotifier::getLinkFromFilePicker()
{
    startRun(m_fileService.getLinkFromFilePicker());
}

void FileNotifier::getLinkFromDroppedFiles(const QList<QUrl> &items)
{
    startRun(m_fileService.getLinkFromDroppedFiles(items));
}

void FileNotifier::startRun(QCoro::Task<void> run)
{
    const QPointer<FileNotifier> self(this);
    startGuarded(notifyWhenFinished(self, std::move(run)), [self](const QString &reason) {
        if (self)
            emit self->failed(reason);
    });
}
