// SPDX-License-Identifier: MIT
#include "services/share_lifetime.h"

#include <algorithm>
#include <iterator>

#include <QRegularExpression>

namespace {

using std::chrono::minutes;

constexpr minutes kHour{60};
constexpr minutes kDay{24 * 60};

struct Unit
{
    minutes length;
    QChar letter;
    const char *one;
    const char *many;
};

// Largest first: a lifetime is written in the largest unit that divides it.
constexpr Unit kUnits[] = {
    {kDay, u'd', "day", "days"},
    {kHour, u'h', "hour", "hours"},
    {minutes(1), u'm', "minute", "minutes"},
};

const Unit &largestDividing(minutes lifetime)
{
    for (const Unit &unit : kUnits) {
        if (lifetime.count() % unit.length.count() == 0)
            return unit;
    }
    Q_UNREACHABLE();
}

} // namespace

QList<ShareLifetime::Value> ShareLifetime::choices()
{
    return {minutes(30), byDefault, 7 * kDay, std::nullopt};
}

std::optional<ShareLifetime::Value> ShareLifetime::parse(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QLatin1String("never"), Qt::CaseInsensitive) == 0)
        return Value();
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,6})([mhd])$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(trimmed);
    if (!match.hasMatch())
        return std::nullopt;
    const QChar letter = match.captured(2).at(0).toLower();
    const auto unit = std::find_if(std::begin(kUnits), std::end(kUnits),
                                   [letter](const Unit &candidate) { return candidate.letter == letter; });
    const minutes lifetime = match.captured(1).toLongLong() * unit->length;
    if (lifetime < shortest || lifetime > longest)
        return std::nullopt;
    return Value(lifetime);
}

QString ShareLifetime::text(Value lifetime)
{
    if (!lifetime)
        return QStringLiteral("never");
    const Unit &unit = largestDividing(*lifetime);
    return QString::number(lifetime->count() / unit.length.count()) + unit.letter;
}

QString ShareLifetime::words(Value lifetime)
{
    if (!lifetime)
        return QStringLiteral("never");
    const Unit &unit = largestDividing(*lifetime);
    const qint64 count = lifetime->count() / unit.length.count();
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? unit.one : unit.many));
}

QString ShareLifetime::timeLeft(std::chrono::seconds left)
{
    using std::chrono::seconds;
    if (left <= seconds(0))
        return QStringLiteral("expired");
    const qint64 secs = left.count();
    const qint64 minutesLeft = (secs + 59) / 60;
    if (minutesLeft < 60)
        return QStringLiteral("expires in %1 min").arg(minutesLeft);
    const qint64 hoursLeft = (secs + 1800) / 3600;
    if (secs < 48 * 3600)
        return QStringLiteral("expires in %1 h").arg(hoursLeft);
    return QStringLiteral("expires in %1 days").arg((secs + 43200) / 86400);
}
