// SPDX-License-Identifier: MIT
#include "platform/off_thread.h"

#include <algorithm>

#include <QCoreApplication>
#include <QThread>

namespace platform {

QThreadPool &makeLongLivedPool(int maxThreads, int expiryTimeoutMs)
{
    // Never deleted: a pool destroyed at exit would wait for threads the process is leaving behind.
    auto *pool = new QThreadPool;
    pool->setMaxThreadCount(std::max(1, maxThreads));
    if (expiryTimeoutMs >= 0)
        pool->setExpiryTimeout(expiryTimeoutMs);
    if (QCoreApplication *app = QCoreApplication::instance())
        pool->moveToThread(app->thread());
    return *pool;
}

QThreadPool &workPool()
{
    static QThreadPool &pool = makeLongLivedPool(QThread::idealThreadCount());
    return pool;
}

} // namespace platform
