// SPDX-License-Identifier: MIT
#include "services/repository_check.h"

#include <algorithm>
#include <variant>

#include <QJsonDocument>
#include <QJsonObject>

#include "platform/network_errors.h"
#include "services/github_api.h"
#include "services/github_errors.h"
#include "services/sealed_page.h"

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

// What sealed shares will meet in the repository's Pages site, in one more line of the verdict.
// Plain shares do not need Pages, and Velmo may turn it on itself, so the worst this does to the
// verdict is a warning: it never stands in the way of saving the setup.
QCoro::Task<Verdict> withPages(const GithubApi &api, Verdict verdict)
{
    const QString repository = api.repository();
    const SealedPage::Pages pages = co_await SealedPage::readPages(&api);
    QString line;
    switch (pages.state) {
    case SealedPage::Pages::State::Serving:
        line = QStringLiteral("Sealed links will work: GitHub Pages of %1 serves the branch %2.")
                   .arg(repository, SealedPage::branch);
        break;
    case SealedPage::Pages::State::Off:
        // Whether the token may turn Pages on shows only when it tries, which a check never does: a
        // warning, since a sealed link opens nothing until Pages is on.
        line =
            QStringLiteral("Sealed links need GitHub Pages, which is off for %1. Velmo turns it on once you "
                           "choose \u201cSeal this share\u201d, if the token has %2; or turn it on "
                           "yourself: %3.")
                .arg(repository, SealedPage::pagesPermission(), SealedPage::pagesSettingsWords());
        verdict.outcome = std::max(verdict.outcome, Outcome::Warning);
        break;
    case SealedPage::Pages::State::Elsewhere:
        line = pages.words;
        verdict.outcome = std::max(verdict.outcome, Outcome::Warning);
        break;
    case SealedPage::Pages::State::Unknown:
        line = QStringLiteral("Velmo could not tell whether sealed links will work. ") + pages.words;
        verdict.outcome = std::max(verdict.outcome, Outcome::Warning);
        break;
    }
    verdict.text += u'\n' + line;
    co_return verdict;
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
            // Sealed shares are refused in a private repository, whatever Pages does.
            co_return Verdict{Outcome::Warning,
                              QStringLiteral("%1 is private: links to what you share will stop working for "
                                             "others. The token belongs to %2 and can write to it.")
                                      .arg(repository, login) +
                                  u'\n' + SealedPage::privateRepositoryWords(repository)};
        }
        // Named before the co_await: GCC destroys a temporary inside a co_await's full-expression twice.
        Verdict good{Outcome::Good,
                     QStringLiteral("All is well: the token belongs to %1 and can write to %2.")
                         .arg(login, repository)};
        const Verdict verdict = co_await withPages(api, std::move(good));
        co_return verdict;
    } catch (const VelmoError &error) {
        co_return Verdict{Outcome::Bad, error.message()};
    }
}
