// SPDX-License-Identifier: MIT
#include "services/github_errors.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>

#include "platform/network_errors.h"
#include "services/http_client.h"
#include "services/settings.h"

namespace {

QString repositoryNotFound(const QString &repository)
{
    return QStringLiteral("Repository %1 not found: check %2 and %3, and that %4 can see it.")
        .arg(repository, setting::githubUsername.name, setting::githubRepoName.name,
             setting::githubToken.name);
}

QString rateLimited(const GithubReply &reply)
{
    bool isNumber = false;
    const qint64 seconds = reply.header("retry-after").trimmed().toLongLong(&isNumber);
    if (isNumber && seconds >= 0)
        return QStringLiteral("GitHub's rate limit: try again in %1 s.").arg(seconds);
    const qint64 reset = reply.header("x-ratelimit-reset").trimmed().toLongLong(&isNumber);
    if (isNumber && reset > 0) {
        const QString at =
            QDateTime::fromSecsSinceEpoch(reset).toLocalTime().toString(QStringLiteral("HH:mm"));
        return QStringLiteral("GitHub's rate limit: try again after %1.").arg(at);
    }
    return QStringLiteral("GitHub's rate limit: try again later.");
}

QString tooLarge(const GithubErrors::Context &context)
{
    const QString size =
        context.size >= 0 ? GithubErrors::formatSize(context.size) : QStringLiteral("the archive");
    switch (context.route) {
    case GithubErrors::Route::Contents:
        return QStringLiteral(
                   "Too large for GitHub: %1 refused (limit %2, less in practice); lower %3 to send "
                   "it as a release asset.")
            .arg(size, GithubErrors::formatSize(GithubErrors::contentsLimit),
                 setting::githubContentsMaxBytes.name);
    case GithubErrors::Route::ReleaseAsset:
        return GithubErrors::tooLargeForAsset(context.size);
    case GithubErrors::Route::Repository:
        break;
    }
    return QStringLiteral("Too large for GitHub: %1 refused.").arg(size);
}

QString withoutAnswer(const GithubReply &reply)
{
    const QString host = reply.url.host();
    switch (reply.failure) {
    case GithubReply::Failure::TimedOut:
        if (reply.limit == GithubReply::Limit::Answer)
            return QStringLiteral("GitHub took longer than %1 to answer: check the network and try again.")
                .arg(describeTimeout(reply.timeout));
        return QStringLiteral("GitHub did not answer for %1: check the network and try again.")
            .arg(describeTimeout(reply.timeout));
    case GithubReply::Failure::RedirectLoop:
        return QStringLiteral("GitHub's redirects went round in a loop; the request was given up: try "
                              "again later.");
    case GithubReply::Failure::RedirectRefused:
        if (reply.networkError == QNetworkReply::TooManyRedirectsError)
            return QStringLiteral("GitHub redirected the request more than %1 times; it was given up: try "
                                  "again later.")
                .arg(HttpClient::maxRedirects);
        return QStringLiteral("GitHub sent the request to another address; it was not followed, so the "
                              "token stayed with GitHub.");
    case GithubReply::Failure::NoConnection:
    case GithubReply::Failure::CutOff:
    case GithubReply::Failure::Cancelled:
    case GithubReply::Failure::None:
        break;
    }
    if (GithubErrors::isConnectionDropped(reply))
        return QStringLiteral("The connection to GitHub dropped: check the network and try again.");
    switch (reply.networkError) {
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("GitHub's address %1 was not found: check the network and %2.")
            .arg(host, setting::githubApiBaseUrl.name);
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("GitHub could not be reached at %1: check the network and %2.")
            .arg(host, setting::githubApiBaseUrl.name);
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("No secure connection to %1: check the network (a proxy or a wrong system "
                              "clock can cause this).")
            .arg(host);
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return QStringLiteral("The proxy did not take the request to GitHub: check the system's proxy "
                              "settings (%1).")
            .arg(reply.networkErrorText);
    default:
        break;
    }
    return QStringLiteral("The network failed on the way to GitHub: check the network and try again (%1).")
        .arg(reply.networkErrorText);
}

QString fromStatus(const GithubReply &reply, const GithubErrors::Context &context)
{
    const int status = reply.status;
    const QString message = GithubErrors::messageOf(reply.body);
    if (status == 401)
        return QStringLiteral("GitHub does not accept the token: check %1.").arg(setting::githubToken.name);
    if ((status == 403 || status == 429) && GithubErrors::isRateLimit(reply))
        return rateLimited(reply);
    if (GithubErrors::isTooLarge(reply))
        return tooLarge(context);
    if (status == 403 && !context.repository.isEmpty()) {
        QString text = GithubErrors::tokenCannotWrite(context.repository);
        if (!message.isEmpty())
            text += QStringLiteral(" GitHub says: ") + message;
        return text;
    }
    if (status == 404 && !context.repository.isEmpty())
        return repositoryNotFound(context.repository);
    if (status == 409 || status == 422) {
        return QStringLiteral("GitHub says: ") +
               (message.isEmpty() ? QStringLiteral("the request cannot be done (%1).").arg(status) : message);
    }
    if (status >= 500)
        return QStringLiteral("GitHub is having trouble (%1): try again in a while.").arg(status);
    if (message.isEmpty())
        return QStringLiteral("GitHub refused the request (%1).").arg(status);
    return QStringLiteral("GitHub refused the request (%1): %2").arg(status).arg(message);
}

} // namespace

QString GithubErrors::describe(const GithubReply &reply, const Context &context)
{
    if (!reply.answered())
        return withoutAnswer(reply);
    return fromStatus(reply, context);
}

void GithubErrors::raise(const GithubReply &reply, const Context &context)
{
    if (!reply.answered())
        throw NetworkError(describe(reply, context));
    throw ReplyError(describe(reply, context), reply.status);
}

QString GithubErrors::messageOf(const QByteArray &body)
{
    // A server's words reach a toast of one paragraph: a control character (a NUL among them)
    // becomes a space.
    const auto readable = [](QString text) {
        for (QChar &c : text) {
            if (c.category() == QChar::Other_Control)
                c = u' ';
        }
        return text.simplified();
    };
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    const QJsonValue message = object.value(QLatin1String("message"));
    QString text = message.isString() ? readable(message.toString()) : QString();
    QStringList details;
    for (const QJsonValue &value : object.value(QLatin1String("errors")).toArray()) {
        const QJsonObject error = value.toObject();
        const QString said = readable(error.value(QLatin1String("message")).toString());
        const QString code = readable(error.value(QLatin1String("code")).toString());
        const QString field = readable(error.value(QLatin1String("field")).toString());
        if (!said.isEmpty())
            details << said;
        else if (!code.isEmpty())
            details << (field.isEmpty() ? code : field + u' ' + code);
        else if (value.isString())
            details << readable(value.toString());
    }
    if (!details.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + u'(' +
                details.join(QStringLiteral("; ")) + u')';
    return text;
}

bool GithubErrors::isRateLimit(const GithubReply &reply)
{
    if (reply.status == 429)
        return true;
    return reply.status == 403 &&
           (!reply.header("retry-after").isEmpty() || reply.header("x-ratelimit-remaining").trimmed() == "0");
}

bool GithubErrors::isConnectionDropped(const GithubReply &reply)
{
    // Qt 6.4 at times reports a connection closed under an upload as an unknown error.
    return (reply.failure == GithubReply::Failure::NoConnection ||
            reply.failure == GithubReply::Failure::CutOff) &&
           (reply.networkError == QNetworkReply::RemoteHostClosedError ||
            reply.networkError == QNetworkReply::UnknownNetworkError);
}

bool GithubErrors::isTooLarge(const GithubReply &reply)
{
    if (reply.status == 413)
        return true;
    if (reply.status != 400 && reply.status != 422)
        return false;
    static const QRegularExpression words(QStringLiteral("too (large|big)|body.*(exceeds|limit)"),
                                          QRegularExpression::CaseInsensitiveOption);
    return words.match(messageOf(reply.body)).hasMatch();
}

QString GithubErrors::tokenCannotWrite(const QString &repository)
{
    return QStringLiteral("The token cannot write to %1: check %2's access to it.")
        .arg(repository, setting::githubToken.name);
}

QString GithubErrors::tooLargeForAsset(qint64 size, qint64 limit)
{
    return QStringLiteral("Too large for GitHub: %1 (limit %2 per release asset).")
        .arg(formatSize(size), formatSize(limit));
}

QString GithubErrors::formatSize(qint64 bytes)
{
    QString text = QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeIecFormat);
    // "2 GiB" rather than "2.0 GiB".
    text.replace(QStringLiteral(".0 "), QStringLiteral(" "));
    return text;
}
