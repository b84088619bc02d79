// SPDX-License-Identifier: MIT
#include "services/logger.h"

#include <QDebug>

void Logger::debug(const QString &message)
{
    qDebug().noquote() << message;
}

void Logger::error(const QString &message, const std::optional<QString> &error,
                   const std::optional<QString> &stackTrace)
{
    qCritical().noquote() << message << error.value_or(QStringLiteral("null")) << stackTrace.value_or(QString());
}

Logger &logger()
{
    static Logger instance;
    return instance;
}
