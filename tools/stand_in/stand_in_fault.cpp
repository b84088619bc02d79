// SPDX-License-Identifier: MIT
#include "stand_in_fault.h"

#include <QDateTime>

namespace {

// Reads a fault from query text and decides what it does to a request. fromQuery checks each key
// and stops at the first bad one, so a caller gets either a complete fault or an error text.
// appliesTo then tells whether the fault concerns a request, and answerInstead gives the reply
// that replaces the normal one, or nothing. Headers, delays, hanging and the other settings are
// only stored here; answerInstead does not act on them.
bool readInt(const QString &text, int minimum, int *value)
{
    bool ok = false;
    const int number = text.toInt(&ok);
    // Empty text and numbers too large for an int fail here too, and *value keeps what it had.
    if (!ok || number < minimum)
        return false;
    *value = number;
    return true;
}

bool readFlag(const QString &text)
{
    // A key without a value counts as on, so "hang" and "hang=1" mean the same, while "hang=0" or
    // any other word is off.
    return text.isEmpty() || text == u"1" || text.compare(u"true", Qt::CaseInsensitive) == 0;
}

bool isSuccess(int status)
{
    return status >= 200 && status < 300;
}

} // namespace

std::optional<StandInFault> StandInFault::fromQuery(const QUrlQuery &query, QString *error)
{
    StandInFault fault;
    const auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return std::optional<StandInFault>();
    };
    // Items come in the order written: a repeated key overwrites the earlier value, except that
    // headers add up. Percent codes are decoded, but a + stays a plus sign and is not read as a
    // space.
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded)) {
        int number = 0;
        if (key == u"service") {
            continue;
        } else if (key == u"status") {
            if (!readInt(value, 100, &number) || number > 599)
                return fail(QStringLiteral("status must be a number from 100 to 599"));
            fault.status = number;
        } else if (key == u"body") {
            fault.body = value.toUtf8();
        } else if (key == u"message") {
            fault.message = value;
        } else if (key == u"header") {
            const qsizetype colon = value.indexOf(u':');
            // Rejects a missing colon and an empty name. Only the first colon splits, so "X-Note:
            // a:b" gives the value "a:b".
            if (colon <= 0)
                return fail(QStringLiteral("header must read \"Name: value\""));
            fault.headers.append(
                {value.left(colon).trimmed().toUtf8(), value.mid(colon + 1).trimmed().toUtf8()});
        } else if (key == u"retry-after") {
            if (!readInt(value, 0, &number))
                return fail(QStringLiteral("retry-after must be a number of seconds"));
            fault.headers.append({"Retry-After", QByteArray::number(number)});
        } else if (key == u"rate-limit") {
            if (!readFlag(value))
                continue;
            // The reset time is in seconds since the epoch, one hour from now, and is fixed when
            // the fault is read, not when it is used.
            const qint64 reset = QDateTime::currentSecsSinceEpoch() + 3600;
            fault.headers.append(qMakePair(QByteArray("X-RateLimit-Limit"), QByteArray("60")));
            fault.headers.append(qMakePair(QByteArray("X-RateLimit-Remaining"), QByteArray("0")));
            fault.headers.append({"X-RateLimit-Reset", QByteArray::number(reset)});
            // Keeps a message given earlier in the query; one given later overwrites this text, so
            // the order of the two keys doesn't matter.
            if (fault.message.isEmpty())
                fault.message = QStringLiteral("API rate limit exceeded for 127.0.0.1.");
        } else if (key == u"delay") {
            if (!readInt(value, 0, &number))
                return fail(QStringLiteral("delay must be a number of milliseconds"));
            fault.delayMs = number;
        } else if (key == u"trickle") {
            if (!readInt(value, 1, &number))
                return fail(QStringLiteral("trickle must be a positive number of milliseconds"));
            fault.trickleMs = number;
        } else if (key == u"hang") {
            fault.hang = readFlag(value);
        } else if (key == u"close") {
            fault.closeConnection = readFlag(value);
        } else if (key == u"malformed") {
            if (value == u"not-json")
                fault.malformed = Malformed::NotJson;
            else if (value == u"json-list")
                fault.malformed = Malformed::JsonList;
            else if (value == u"content-wrong-type")
                fault.malformed = Malformed::ContentWrongType;
            else if (value == u"missing-download-url")
                fault.malformed = Malformed::MissingDownloadUrl;
            else if (value == u"no-result")
                fault.malformed = Malformed::NoResult;
            else
                return fail(QStringLiteral("unknown malformed reply \"%1\"").arg(value));
        } else if (key == u"redirect") {
            const QUrl target(value, QUrl::StrictMode);
            if (!target.isValid() || target.scheme().isEmpty() || target.host().isEmpty())
                return fail(QStringLiteral("redirect must be an absolute address"));
            fault.redirectTo = target;
        } else if (key == u"drop-reply") {
            fault.dropReply = readFlag(value);
        } else if (key == u"upload-origin") {
            const QUrl origin(value, QUrl::StrictMode);
            if (!origin.isValid() || origin.scheme().isEmpty() || origin.host().isEmpty())
                return fail(QStringLiteral("upload-origin must be an absolute address"));
            fault.uploadOrigin = origin.adjusted(QUrl::RemovePath | QUrl::RemoveQuery);
        } else if (key == u"throttle") {
            if (!readInt(value, 1, &number))
                return fail(QStringLiteral("throttle must be a positive number of KiB per second"));
            // Widened before multiplying, as an int would overflow from 2097152 KiB on. A throttle
            // of 64 gives 65536 bytes per second.
            fault.throttleBytesPerSecond = qint64(number) * 1024;
        } else if (key == u"request") {
            if (value.isEmpty())
                return fail(QStringLiteral("request must name a method or a path"));
            fault.requestFilter = value.toUtf8();
        } else if (key == u"times") {
            if (!readInt(value, 1, &number))
                return fail(QStringLiteral("times must be a positive number"));
            fault.times = number;
        } else {
            return fail(QStringLiteral("unknown fault key \"%1\"").arg(key));
        }
    }
    return fault;
}

bool StandInFault::appliesTo(const StandInRequest &request) const
{
    // The filter is a plain, case-sensitive piece of "METHOD path": "PUT /repos" picks one method,
    // "/repos" takes them all. The query is not part of the text.
    return requestFilter.isEmpty() || (request.method + ' ' + request.path).contains(requestFilter);
}

std::optional<StandInAnswer> StandInFault::answerInstead(const StandInRequest &request,
                                                         const ErrorMaker &errorOf) const
{
    // A redirect comes first, so a status or body set beside it is not used here.
    if (!redirectTo.isEmpty()) {
        QByteArray location = redirectTo.adjusted(QUrl::RemovePath | QUrl::RemoveQuery).toEncoded();
        location += request.path;
        if (!request.query.isEmpty())
            location += '?' + request.query;
        // 307 tells the client to repeat the same method and body, which an upload needs.
        return StandInAnswer{307, {}, {}, {{"Location", location}}};
    }
    if (status && !isSuccess(*status)) {
        if (body)
            return StandInAnswer{*status, *body};
        // The error's shape is left to errorOf, supplied by the caller; a fixed body above
        // bypasses it and goes out as given.
        return errorOf(*status, message.isEmpty() ? QString::fromLatin1(StandInAnswer::reasonPhrase(*status))
                                                  : message);
    }
    if (status && body)
        return StandInAnswer{*status, *body};
    // Reached without a status, or with a 2xx status and no body: there is no reply to put in
    // place of the normal one.
    return std::nullopt;
}
