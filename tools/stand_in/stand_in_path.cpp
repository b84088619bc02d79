// SPDX-License-Identifier: MIT
#include "stand_in_path.h"

#include <QUrl>

// Percent-encodes segments one by one, so a "/" inside a name becomes "%2F" and only the joining
// slashes separate segments; decode() reverses this.
QByteArray StandInPath::encode(const QStringList &segments)
{
    QByteArrayList encoded;
    for (const QString &segment : segments)
        encoded << QUrl::toPercentEncoding(segment);
    return encoded.join('/');
}

QStringList StandInPath::decode(const QByteArray &encodedPath)
{
    QStringList segments;
    for (const QByteArray &segment : encodedPath.split('/'))
        segments << QUrl::fromPercentEncoding(segment);
    return segments;
}
