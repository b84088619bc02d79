// SPDX-License-Identifier: MIT
#include "services/expiry_workflow.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "platform/network_errors.h"
#include "services/github_api.h"
#include "services/github_errors.h"

namespace {

using Outcome = ExpiryWorkflow::Outcome;
using Report = ExpiryWorkflow::Report;

const QString kHeredoc = QStringLiteral("VELMO_EXPIRE_PY");

QStringList contentsSegments()
{
    QStringList segments{QStringLiteral("contents")};
    segments << ExpiryWorkflow::path.split(u'/');
    return segments;
}

//! The workflow file as the repository holds it.
struct Found
{
    //! Whether there is one, and its text and blob sha.
    bool exists = false;
    QString text;
    QString sha;
    //! The classic token's scopes, when GitHub named them.
    std::optional<QStringList> scopes;
};

std::optional<QStringList> scopesOf(const GithubReply &reply)
{
    for (const auto &[name, value] : reply.headers) {
        if (name.compare("X-OAuth-Scopes", Qt::CaseInsensitive) != 0)
            continue;
        QStringList scopes;
        for (const QString &scope : QString::fromUtf8(value).split(u','))
            scopes << scope.trimmed();
        scopes.removeAll(QString());
        return scopes;
    }
    return std::nullopt;
}

QCoro::Task<Found> findWorkflow(const GithubApi &api)
{
    GithubRequest request;
    request.url = api.repositoryUrl(contentsSegments());
    request.headers = GithubApi::recommendedHeaders();
    const GithubReply reply = co_await api.send(std::move(request));
    Found found;
    found.scopes = scopesOf(reply);
    if (reply.status == 404)
        co_return found;
    if (reply.status != 200)
        GithubErrors::raise(reply, api.context(GithubErrors::Route::Repository));
    const QJsonObject file = QJsonDocument::fromJson(reply.body).object();
    found.exists = true;
    found.sha = file.value(QLatin1String("sha")).toString();
    // GitHub breaks the Base64 text into lines, which the decoding skips.
    found.text =
        QString::fromUtf8(QByteArray::fromBase64(file.value(QLatin1String("content")).toString().toLatin1()));
    co_return found;
}

//! The words for a write under .github/workflows/ that GitHub refused.
QString workflowWriteRefused(int status, const QString &repository)
{
    return QStringLiteral("GitHub refused Velmo's workflow file in %1 (%2): a fine-grained token needs "
                          "\u201cWorkflows: read and write\u201d on it, a classic one the workflow scope, to "
                          "write under .github/workflows/.")
        .arg(repository)
        .arg(status);
}

QString stateWarning(const QString &state, const QString &repository)
{
    if (state == u"disabled_manually") {
        return QStringLiteral("Someone disabled Velmo's workflow in %1, so expired shares are deleted only "
                              "while Velmo runs: enable it on the repository's Actions tab, or turn this "
                              "off.")
            .arg(repository);
    }
    return QStringLiteral("GitHub does not run Velmo's workflow in %1 (its state is %2), so expired shares "
                          "are deleted only while Velmo runs: see the repository's Actions tab.")
        .arg(repository, state);
}

//! What GitHub makes of the workflow: runs it, has disabled it, or does not say.
QCoro::Task<Report> stateOf(const GithubApi &api, bool enableIfPaused, bool justWritten)
{
    const QString repository = api.repository();
    const QString running =
        QStringLiteral("About every hour GitHub deletes the shares of %1 whose time is up, "
                       "even while Velmo is closed.")
            .arg(repository);
    GithubRequest get;
    get.url =
        api.repositoryUrl({QStringLiteral("actions"), QStringLiteral("workflows"), ExpiryWorkflow::fileName});
    get.headers = GithubApi::recommendedHeaders();
    const GithubReply reply = co_await api.send(std::move(get));
    if (reply.status == 404 && justWritten) {
        // GitHub takes a pushed workflow in a moment after the commit.
        co_return Report{Outcome::Good, running};
    }
    if (reply.status == 404 || reply.status == 403) {
        co_return Report{Outcome::Warning,
                         QStringLiteral("GitHub does not show Velmo's workflow in %1 to this token, so Velmo "
                                        "cannot tell whether it runs: check that Actions are allowed in the "
                                        "repository's settings.")
                             .arg(repository)};
    }
    if (reply.status != 200) {
        co_return Report{Outcome::Warning,
                         GithubErrors::describe(reply, api.context(GithubErrors::Route::Repository))};
    }
    const QString state =
        QJsonDocument::fromJson(reply.body).object().value(QLatin1String("state")).toString();
    if (state == u"active")
        co_return Report{Outcome::Good, running};
    if (state != u"disabled_inactivity")
        co_return Report{Outcome::Warning, stateWarning(state, repository)};
    if (!enableIfPaused) {
        co_return Report{
            Outcome::Warning,
            QStringLiteral("GitHub paused Velmo's workflow in %1 after 60 days without activity: "
                           "Save enables it again.")
                .arg(repository)};
    }
    GithubRequest enable;
    enable.method = "PUT";
    enable.url = api.repositoryUrl({QStringLiteral("actions"), QStringLiteral("workflows"),
                                    ExpiryWorkflow::fileName, QStringLiteral("enable")});
    enable.headers = GithubApi::recommendedHeaders();
    const GithubReply enabled = co_await api.send(std::move(enable));
    if (enabled.succeeded()) {
        co_return Report{Outcome::Good,
                         QStringLiteral("GitHub had paused Velmo's workflow after 60 days without activity; "
                                        "Velmo enabled it again. ") +
                             running};
    }
    co_return Report{
        Outcome::Warning,
        QStringLiteral("GitHub paused Velmo's workflow in %1 after 60 days without activity, and "
                       "the token may not enable it again (it needs \u201cActions: read and "
                       "write\u201d): enable it on the repository's Actions tab.")
            .arg(repository)};
}

QCoro::Task<void> writeWorkflow(const GithubApi &api, QString text, QString sha, QString message)
{
    QJsonObject body{{QStringLiteral("message"), message},
                     {QStringLiteral("content"), QString::fromLatin1(text.toUtf8().toBase64())}};
    if (!sha.isEmpty())
        body.insert(QStringLiteral("sha"), sha);
    GithubRequest put;
    put.method = "PUT";
    put.url = api.repositoryUrl(contentsSegments());
    put.headers = GithubApi::recommendedHeaders();
    put.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    put.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    const GithubReply reply = co_await api.send(std::move(put));
    if (reply.succeeded())
        co_return;
    // GitHub answers 404 to a token without the workflows permission, as if the path were not there.
    if (reply.status == 404 || (reply.status == 403 && !GithubErrors::isRateLimit(reply)))
        throw ReplyError(workflowWriteRefused(reply.status, api.repository()), reply.status);
    GithubErrors::raise(reply, api.context(GithubErrors::Route::Repository));
}

//! The repository, read first, so that a missing one or one the token may not write to is told in
//! its own words rather than as a refused workflow.
QCoro::Task<void> requireWritable(const GithubApi &api)
{
    const RepositoryInfo info = co_await api.readRepository();
    if (info.canPush == false)
        throw ReplyError(GithubErrors::tokenCannotWrite(api.repository()), 403);
}

Outcome worse(Outcome a, Outcome b)
{
    return int(a) > int(b) ? a : b;
}

} // namespace

const QString ExpiryWorkflow::fileName = QStringLiteral("velmo-expire.yml");
const QString ExpiryWorkflow::path = QStringLiteral(".github/workflows/") + ExpiryWorkflow::fileName;

int ExpiryWorkflow::cronMinute(const QString &repository)
{
    const QByteArray hash = QCryptographicHash::hash(repository.toLower().toUtf8(), QCryptographicHash::Sha1);
    return 2 * (quint8(hash.at(0)) % 30) + 1;
}

int ExpiryWorkflow::versionOf(const QString &text)
{
    static const QRegularExpression line(QStringLiteral("^# velmo-expire-version: (\\d+)\\s*$"),
                                         QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(text);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

QString ExpiryWorkflow::text(const QString &repository)
{
    QString run;
    for (const QString &line : script().split(u'\n')) {
        run += line.isEmpty() ? QStringLiteral("\n") : QStringLiteral("          ") + line + u'\n';
    }
    while (run.endsWith(QStringLiteral("\n\n")))
        run.chop(1);
    return QStringLiteral(
               "# Velmo's workflow: it deletes the shares whose time is up, even while Velmo is closed.\n"
               "# Velmo puts it here and writes it again when its own version of it changes.\n"
               "# velmo-expire-version: %1\n"
               "# GitHub starts scheduled runs when it can, often some minutes late: shares go about on "
               "time.\n"
               "name: Delete expired Velmo shares\n"
               "\"on\":\n"
               "  schedule:\n"
               "    - cron: \"%2 * * * *\"\n"
               "  workflow_dispatch:\n"
               "permissions:\n"
               "  contents: write\n"
               "concurrency:\n"
               "  group: velmo-expire\n"
               "  cancel-in-progress: false\n"
               "jobs:\n"
               "  expire:\n"
               "    runs-on: ubuntu-latest\n"
               "    timeout-minutes: 15\n"
               "    steps:\n"
               "      - name: Delete expired shares\n"
               "        env:\n"
               "          GITHUB_TOKEN: ${{ secrets.GITHUB_TOKEN }}\n"
               "        run: |\n"
               "          python3 - <<'%3'\n")
               .arg(version)
               .arg(cronMinute(repository))
               .arg(kHeredoc) +
           run + QStringLiteral("          ") + kHeredoc + u'\n';
}

QString ExpiryWorkflow::commitMessage(const QString &date)
{
    return QStringLiteral(u"\u23F3 -> '") + fileName + QStringLiteral("' | ") + date +
           QStringLiteral("\n\nVelmo's workflow: about every hour GitHub runs it to delete the shares whose "
                          "time is up, even while Velmo is closed.");
}

QCoro::Task<ExpiryWorkflow::Report> ExpiryWorkflow::place(Settings settings, QString date)
{
    try {
        const GithubApi api(std::move(settings));
        co_await requireWritable(api);
        const QString wanted = text(api.repository());
        const Found found = co_await findWorkflow(api);
        bool written = false;
        if (!found.exists || (found.text != wanted && versionOf(found.text) <= version)) {
            const QString message = commitMessage(date);
            co_await writeWorkflow(api, wanted, found.sha, message);
            written = true;
        }
        co_return co_await stateOf(api, true, written);
    } catch (const VelmoError &error) {
        co_return Report{Outcome::Bad, error.message()};
    }
}

QCoro::Task<ExpiryWorkflow::Report> ExpiryWorkflow::remove(Settings settings, QString date)
{
    try {
        const GithubApi api(std::move(settings));
        const QString repository = api.repository();
        const Found found = co_await findWorkflow(api);
        const QString stopped =
            QStringLiteral("Velmo's workflow is out of %1: expired shares are deleted only "
                           "while Velmo runs.")
                .arg(repository);
        if (!found.exists)
            co_return Report{Outcome::Good, stopped};
        GithubRequest request;
        request.method = "DELETE";
        request.url = api.repositoryUrl(contentsSegments());
        request.headers = GithubApi::recommendedHeaders();
        request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        const QString message =
            QStringLiteral(u"\U0001F5D1\uFE0F -> '") + fileName + QStringLiteral("' | ") + date +
            QStringLiteral("\n\nExpired shares are no longer deleted while Velmo is closed: "
                           "that was turned off in Velmo's settings.");
        request.body = QJsonDocument(QJsonObject{{QStringLiteral("message"), message},
                                                 {QStringLiteral("sha"), found.sha}})
                           .toJson(QJsonDocument::Compact);
        const GithubReply reply = co_await api.send(std::move(request));
        if (reply.succeeded())
            co_return Report{Outcome::Good, stopped};
        // A 404 here is GitHub's refusal of a token without the workflows permission.
        co_return Report{Outcome::Warning,
                         QStringLiteral("Velmo could not take its workflow out of %1 (%2), so GitHub goes on "
                                        "deleting expired shares: delete %3 there by hand, or give the token "
                                        "\u201cWorkflows: read and write\u201d and save again.")
                             .arg(repository)
                             .arg(reply.status)
                             .arg(path)};
    } catch (const VelmoError &error) {
        co_return Report{Outcome::Warning, error.message()};
    }
}

QCoro::Task<ExpiryWorkflow::Report> ExpiryWorkflow::check(Settings settings)
{
    try {
        const GithubApi api(std::move(settings));
        const QString repository = api.repository();
        const Found found = co_await findWorkflow(api);
        const bool current =
            found.exists && (found.text == text(repository) || versionOf(found.text) > version);
        Report report;
        const bool mayWrite = !found.scopes || found.scopes->contains(QStringLiteral("workflow"));
        if (!mayWrite && current) {
            report = {Outcome::Warning,
                      QStringLiteral("Velmo's workflow is in %1, but the token is a classic one without the "
                                     "workflow scope: GitHub would refuse a newer version of it.")
                          .arg(repository)};
        } else if (!mayWrite) {
            co_return Report{
                Outcome::Bad,
                QStringLiteral("The token is a classic one without the workflow scope, so GitHub "
                               "would refuse Velmo's workflow: add the scope, or use a "
                               "fine-grained token with \u201cWorkflows: read and write\u201d.")};
        } else if (found.scopes) {
            report = {Outcome::Good,
                      QStringLiteral("The token may write Velmo's workflow (its scopes include "
                                     "workflow).")};
        } else if (current) {
            report = {
                Outcome::Good,
                QStringLiteral("Velmo's workflow is in %1 already: nothing needs writing.").arg(repository)};
        } else {
            report = {
                Outcome::Warning,
                QStringLiteral("GitHub does not tell what a fine-grained token may do: give it "
                               "\u201cWorkflows: read and write\u201d on %1. Save puts Velmo's workflow "
                               "there and says whether GitHub took it.")
                    .arg(repository)};
        }
        if (found.exists) {
            const Report state = co_await stateOf(api, false, false);
            if (state.outcome != Outcome::Good)
                report = {worse(report.outcome, state.outcome), report.text + u' ' + state.text};
        }
        co_return report;
    } catch (const VelmoError &error) {
        co_return Report{Outcome::Bad, error.message()};
    }
}
