// SPDX-License-Identifier: MIT
// The stand-in as a program of its own, for the demo and the benchmarks: it listens on the loopback
// interface only and prints where, first as one machine-readable line.
#include <cstdio>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QUrlQuery>

#include "stand_in_server.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmo_stand_in"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A loopback stand-in for GitHub's API (the token's user, repositories, contents, releases, release "
        "assets on an\n"
        "uploads origin of its own) and the link shorteners (classic, is.gd, TinyURL).\n"
        "Faults: --fault 'service=github&status=401' (services: github, uploads, shortener; keys: status,\n"
        "body, message, header, retry-after, rate-limit, delay, trickle, hang, close, malformed, redirect,\n"
        "drop-reply, upload-origin, throttle, request, times), also at run time through\n"
        "POST /_stand_in/fault?service=...&... and DELETE /_stand_in/fault."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port to listen on (0: any free one)."),
                                        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption tokenOption(
        QStringLiteral("token"),
        QStringLiteral("The token the GitHub side accepts (default: the "
                       "environment variable VELMO_STAND_IN_TOKEN, or stand-in-token)."),
        QStringLiteral("token"), QStringLiteral("stand-in-token"));
    const QCommandLineOption loginOption(QStringLiteral("login"),
                                         QStringLiteral("The login of the account the token belongs to."),
                                         QStringLiteral("login"), QStringLiteral("velmo-demo"));
    const QCommandLineOption ownerOption(QStringLiteral("owner"), QStringLiteral("Owner of the repository."),
                                         QStringLiteral("owner"), QStringLiteral("velmo-demo"));
    const QCommandLineOption repoOption(QStringLiteral("repo"), QStringLiteral("Name of the repository."),
                                        QStringLiteral("repo"), QStringLiteral("shared-files"));
    const QCommandLineOption faultOption(
        QStringLiteral("fault"),
        QStringLiteral("A fault as query text, with service=github or service=shortener."),
        QStringLiteral("query"));
    const QCommandLineOption recordOption(QStringLiteral("record-bodies"),
                                          QStringLiteral("Keep request bodies in the request log."));
    const QCommandLineOption privateOption(QStringLiteral("private"),
                                           QStringLiteral("Make the repository private."));
    const QCommandLineOption readOnlyOption(QStringLiteral("read-only"),
                                            QStringLiteral("Let the token read the repository only."));
    const QCommandLineOption emptyOption(QStringLiteral("empty"),
                                         QStringLiteral("Start the repository without any commit."));
    const QCommandLineOption noWorkflowsOption(
        QStringLiteral("no-workflows"),
        QStringLiteral("Refuse the token's writes under .github/workflows/ (as GitHub does without the "
                       "Workflows permission)."));
    const QCommandLineOption classicScopesOption(
        QStringLiteral("classic-scopes"),
        QStringLiteral("Play a classic token with these scopes, named in X-OAuth-Scopes (e.g. \"repo, "
                       "workflow\")."),
        QStringLiteral("scopes"));
    parser.addOptions({portOption, tokenOption, loginOption, ownerOption, repoOption, faultOption,
                       recordOption, privateOption, readOnlyOption, emptyOption, noWorkflowsOption,
                       classicScopesOption});
    parser.process(app);

    StandInServer server;
    // From the environment, a token stays out of the process list that every local user can read.
    const QString tokenFromEnvironment = qEnvironmentVariable("VELMO_STAND_IN_TOKEN");
    server.setToken(parser.isSet(tokenOption) || tokenFromEnvironment.isEmpty() ? parser.value(tokenOption)
                                                                                : tokenFromEnvironment);
    server.setLogin(parser.value(loginOption));
    server.addRepository(parser.value(ownerOption), parser.value(repoOption),
                         StandInRepository{parser.isSet(privateOption), !parser.isSet(readOnlyOption),
                                           parser.isSet(emptyOption), !parser.isSet(noWorkflowsOption)});
    if (parser.isSet(classicScopesOption)) {
        QStringList scopes;
        for (const QString &scope : parser.value(classicScopesOption).split(u','))
            scopes << scope.trimmed();
        scopes.removeAll(QString());
        server.setClassicScopes(scopes);
    }
    server.setRecordBodies(parser.isSet(recordOption));
    for (const QString &text : parser.values(faultOption)) {
        const QUrlQuery query(text);
        const auto service = StandInFaults::serviceNamed(query.queryItemValue(QStringLiteral("service")));
        QString problem;
        const auto fault = StandInFault::fromQuery(query, &problem);
        if (!fault || !service) {
            std::fprintf(stderr, "velmo_stand_in: bad --fault \"%s\": %s\n", qPrintable(text),
                         problem.isEmpty() ? "service must be github, uploads or shortener"
                                           : qPrintable(problem));
            return 2;
        }
        server.setFault(*service, *fault);
    }

    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port > 65535 || !server.start(quint16(port))) {
        std::fprintf(stderr, "velmo_stand_in: cannot listen on 127.0.0.1:%s\n",
                     qPrintable(parser.value(portOption)));
        return 1;
    }

    std::printf("port=%u github_api_base_url=%s shortener_base_url=%s uploads_origin=%s pages_origin=%s\n",
                server.port(), server.githubApiBaseUrl().toEncoded().constData(),
                server.shortenerBaseUrl().toEncoded().constData(),
                server.uploadsOrigin().toEncoded().constData(), server.pagesOrigin().toEncoded().constData());
    std::printf("Stand-in for GitHub and the link shortener on %s (loopback only).\n"
                "Repository %s/%s; uploads are kept in memory until the stand-in stops.\n",
                server.origin().toEncoded().constData(), qPrintable(parser.value(ownerOption)),
                qPrintable(parser.value(repoOption)));
    std::fflush(stdout);
    return QCoreApplication::exec();
}
