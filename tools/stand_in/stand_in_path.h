// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QStringList>

//! Turns names into the percent-encoded paths of addresses and back, a segment at a time.
class StandInPath final
{
public:
    [[nodiscard]] static QByteArray encode(const QStringList &segments);
    //! Percent-decodes each segment on its own, so an encoded "/" could never split a name.
    [[nodiscard]] static QStringList decode(const QByteArray &encodedPath);
};
