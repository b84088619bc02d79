// SPDX-License-Identifier: MIT
#pragma once

#include <QEventLoop>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPair>
#include <QTimer>
#include <QUrl>

namespace testing {

//! What came back for one request sent with httpRequest().
struct HttpResult
{
    int status = 0;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QUrl finalUrl;
    QList<QPair<QByteArray, QByteArray>> headers;
    bool timedOut = false;

    [[nodiscard]] QByteArray header(const QByteArray &name) const
    {
        for (const auto &[key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return {};
    }
};

//! Sends one request with a client of its own and waits for the answer (or `waitMs`), turning the
//! event loop meanwhile so an in-process server can answer. Redirects are not followed unless asked.
inline HttpResult
httpRequest(const QByteArray &method, const QUrl &url, const QByteArray &body = {},
            const QList<QPair<QByteArray, QByteArray>> &headers = {},
            QNetworkRequest::RedirectPolicy redirects = QNetworkRequest::ManualRedirectPolicy,
            int waitMs = 10000)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, redirects);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    QNetworkReply *reply = manager.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
    loop.exec();

    HttpResult result;
    if (!reply->isFinished()) {
        result.timedOut = true;
        reply->abort();
    } else {
        result.body = reply->readAll();
    }
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.error = reply->error();
    result.finalUrl = reply->url();
    result.headers = reply->rawHeaderPairs();
    delete reply;
    return result;
}

} // namespace testing
