// SPDX-License-Identifier: MIT
#include "stand_in_actions.h"

#include <QCryptographicHash>
#include <QJsonObject>
#include <QRegularExpression>

#include "stand_in_contents.h"

namespace {

const QString kFolder = QStringLiteral(".github/workflows/");
const QString kStamp = QStringLiteral("2024-01-01T00:00:00Z");

//! The workflow's "name:" as GitHub shows it, or its path when the file names none.
QString nameIn(const QByteArray &file, const QString &path)
{
    static const QRegularExpression name(QStringLiteral("^name:\\s*(.+?)\\s*$"),
                                         QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = name.match(QString::fromUtf8(file));
    if (!match.hasMatch())
        return path;
    QString text = match.captured(1);
    if (text.size() >= 2 && (text.startsWith(u'"') || text.startsWith(u'\'')) && text.back() == text.front())
        text = text.mid(1, text.size() - 2);
    return text;
}

} // namespace

void StandInActions::addRoutes(StandInGitHubRoutes &routes)
{
    using Access = StandInAccount::Access;
    routes.api.add("GET", "/repos/{}/{}/actions/workflows/{}",
                   m_account.repositoryRoute(Access::Read, this, &StandInActions::get));
    routes.api.add("PUT", "/repos/{}/{}/actions/workflows/{}/enable",
                   m_account.repositoryRoute(Access::Write, this, &StandInActions::enable));
    routes.api.add("PUT", "/repos/{}/{}/actions/workflows/{}/disable",
                   m_account.repositoryRoute(Access::Write, this, &StandInActions::disable));
}

void StandInActions::setState(const QString &owner, const QString &repo, const QString &fileName,
                              const QString &state)
{
    m_states.insert(StandInAccount::repositoryKey(owner, repo) + u'/' + fileName, state);
}

QString StandInActions::state(const QString &owner, const QString &repo, const QString &fileName) const
{
    return m_states.value(StandInAccount::repositoryKey(owner, repo) + u'/' + fileName,
                          QStringLiteral("active"));
}

qint64 StandInActions::idOf(const QString &key, const QString &fileName)
{
    // Stable for a file, as GitHub's id is for a workflow.
    const QByteArray hash =
        QCryptographicHash::hash((key + u'/' + fileName).toUtf8(), QCryptographicHash::Sha1);
    return 100000 + qint64(quint16(hash.at(0)) << 8 | quint8(hash.at(1)));
}

std::optional<QString> StandInActions::workflowFile(const RepositoryCall &call) const
{
    const QString given = QUrl::fromPercentEncoding(call.captures.at(0));
    // The contents keep "owner/repo/path" under the repository's key, which is in lower case.
    const QString prefix = call.key + u'/' + kFolder;
    for (const QString &stored : m_contents.storedPaths()) {
        if (!stored.startsWith(prefix))
            continue;
        const QString fileName = stored.mid(prefix.size());
        // Either the file name or the numeric id; GitHub runs no workflow from a subfolder.
        if (!fileName.contains(u'/') &&
            (fileName == given || QString::number(idOf(call.key, fileName)) == given))
            return fileName;
    }
    return std::nullopt;
}

StandInAnswer StandInActions::get(const RepositoryCall &call) const
{
    const std::optional<QString> fileName = workflowFile(call);
    if (!fileName)
        return StandInAccount::notFound();
    const StandInAccount::Repository &repository = call.repository;
    const QString path = kFolder + *fileName;
    const qint64 id = idOf(call.key, *fileName);
    const QString api = m_account.apiUrlOf(repository.owner, repository.name);
    const QString html = m_account.origin().toString() + u'/' + repository.owner + u'/' + repository.name;
    return StandInAnswer::json(
        200, QJsonObject{
                 {"id", id},
                 {"node_id", QStringLiteral("W_%1").arg(id)},
                 {"name", nameIn(*m_contents.storedFile(repository.owner, repository.name, path), path)},
                 {"path", path},
                 {"state", state(repository.owner, repository.name, *fileName)},
                 {"created_at", kStamp},
                 {"updated_at", kStamp},
                 {"url", api + QStringLiteral("/actions/workflows/%1").arg(id)},
                 {"html_url", html + QStringLiteral("/blob/main/") + path},
                 {"badge_url", html + QStringLiteral("/workflows/%1/badge.svg").arg(*fileName)},
             });
}

StandInAnswer StandInActions::setStateBy(const RepositoryCall &call, const QString &newState)
{
    if (!call.repository.looks.canWriteActions)
        return StandInAccount::error(403, QStringLiteral("Resource not accessible by personal access token"));
    const std::optional<QString> fileName = workflowFile(call);
    if (!fileName)
        return StandInAccount::notFound();
    setState(call.repository.owner, call.repository.name, *fileName, newState);
    return StandInAnswer{204};
}

StandInAnswer StandInActions::enable(const RepositoryCall &call)
{
    return setStateBy(call, QStringLiteral("active"));
}

StandInAnswer StandInActions::disable(const RepositoryCall &call)
{
    return setStateBy(call, QStringLiteral("disabled_manually"));
}
