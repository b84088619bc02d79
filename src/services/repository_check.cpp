// SPDX-License-Identifier: MIT
#include "services/repository_check.h"

#include <variant>

#include <QJsonDocument>
#include <QJsonObject>

#include "platform/network_errors.h"
#include "services/github_api.h"
#include "services/github_errors.h"

namespace {

using Outcome = RepositoryCheck::Outcome;
using Verdict = RepositoryCheck::Verdict;

// The token's account, or the verdict that ends the check.
QCoro::Task<std::variant<QString, Verdict>> loginOf(const GithubApi &api)
{
    GithubRequest request;
    request.url = api.apiUrl({QStringLiteral("user")});
    request.headers = GithubApi::recommendedHeaders();
    const GithubReply reply = co_await api.send(std::move(request));
    if (reply.status == 401)
        co_return Verdict{Outcome::Bad, QStringLiteral("GitHub does not accept this token: it is not valid "
                                                       "(mistyped, expired or revoked).")};
    if (reply.status != 200)
        co_return Verdict{Outcome::Bad,
                          GithubErrors::describe(reply, api.context(GithubErrors::Route::Repository))};
    const QString login =
        QJsonDocument::fromJson(reply.body).object().value(QLatin1String("login")).toString();
    co_return login.isEmpty() ? QStringLiteral("an account GitHub does not name") : login;
}

} // namespace

QCoro::Task<RepositoryCheck::Verdict> RepositoryCheck::run(Settings settings)
{
    try {
        // Each value that goes into a request, before anything is sent.
        settings.check(setting::githubToken, setting::githubUsername, setting::githubRepoName,
                       setting::githubApiBaseUrl);
        const GithubApi api(std::move(settings));
        const QString repository = api.repository();
        const std::variant<QString, Verdict> user = co_await loginOf(api);
        if (const auto *ended = std::get_if<Verdict>(&user))
            co_return *ended;
        const QString login = std::get<QString>(user);

        RepositoryInfo info;
        try {
            info = co_await api.readRepository();
        } catch (const ReplyError &error) {
            if (error.status() != 404)
                throw;
            co_return Verdict{Outcome::Bad,
                              QStringLiteral("The repository %1 does not exist, or this token cannot see it: "
                                             "check the owner and the name, and the repositories the token "
                                             "may use.")
                                  .arg(repository)};
        }
        if (info.canPush == false) {
            co_return Verdict{Outcome::Bad,
                              QStringLiteral("The token belongs to %1 but cannot write to %2: give "
                                             "it \u201cContents: read and write\u201d on it.")
                                  .arg(login, repository)};
        }
        if (info.isPrivate) {
            co_return Verdict{Outcome::Warning,
                              QStringLiteral("%1 is private: links to what you share will stop working for "
                                             "others. The token belongs to %2 and can write to it.")
                                  .arg(repository, login)};
        }
        co_return Verdict{Outcome::Good,
                          QStringLiteral("All is well: the token belongs to %1 and can write to %2.")
                              .arg(login, repository)};
    } catch (const VelmoError &error) {
        co_return Verdict{Outcome::Bad, error.message()};
    }
}
