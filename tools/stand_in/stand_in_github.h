// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <optional>
#include <variant>

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "stand_in_answer.h"
#include "stand_in_fault.h"
#include "stand_in_repository.h"
#include "stand_in_request.h"
#include "stand_in_routes.h"

class QJsonObject;
class StandInReleases;

//! The part of GitHub Velmo talks to: repositories, the contents API that commits files to them and
//! deletes them again, their releases and release assets, and the download addresses that serve
//! what is stored.
class StandInGitHub final
{
    Q_DISABLE_COPY_MOVE(StandInGitHub)

public:
    //! A repository as the stand-in keeps it.
    struct Repository
    {
        QString owner;
        QString name;
        StandInRepository looks;
        qint64 id = 0;
    };

    StandInGitHub();
    ~StandInGitHub();

    //! Where the addresses in answers point.
    void setOrigin(const QUrl &origin) { m_origin = origin; }
    [[nodiscard]] const QUrl &origin() const { return m_origin; }
    //! Where release assets are uploaded: an origin of its own, as GitHub's uploads host.
    void setUploadsOrigin(const QUrl &origin);
    //! The largest release asset taken (GitHub's 2 GiB unless a test lowers it).
    void setAssetLimit(qint64 bytes);
    //! The token the API accepts ("token T" or "Bearer T").
    void setToken(const QString &token) { m_token = token; }
    [[nodiscard]] const QString &token() const { return m_token; }
    //! The login of the account the token belongs to, as GET /user tells it.
    void setLogin(const QString &login) { m_login = login; }
    //! Makes a repository exist, or changes how it looks; owner and repository names compare
    //! without regard to case, as on GitHub.
    void addRepository(const QString &owner, const QString &name, const StandInRepository &looks = {});

    //! The bytes stored at `path` (percent-decoded, without leading slash) of a repository.
    [[nodiscard]] std::optional<QByteArray> storedFile(const QString &owner, const QString &repo,
                                                       const QString &path) const;
    //! "owner/repo/path" of every stored file, in the order they were created; a deleted one is gone.
    [[nodiscard]] const QStringList &storedPaths() const { return m_storedOrder; }
    //! The bytes of the release asset `name` of a repository.
    [[nodiscard]] std::optional<QByteArray> storedAsset(const QString &owner, const QString &repo,
                                                        const QString &name) const;
    //! "owner/repo/tag/name" of every stored release asset, in the order they were uploaded; a
    //! deleted one is gone.
    [[nodiscard]] QStringList storedAssets() const;
    //! "owner/repo/tag" of every release, in the order they were created.
    [[nodiscard]] QStringList releases() const;

    //! Whether a request is for the API, whose faults the stand-in plays.
    [[nodiscard]] bool isApiRequest(const StandInRequest &request) const;
    //! Answers an API request, playing `fault` where it says how the answer looks.
    [[nodiscard]] StandInAnswer answerApi(const StandInRequest &request,
                                          const std::optional<StandInFault> &fault);
    //! Answers a request that reached the uploads origin.
    [[nodiscard]] StandInAnswer answerUpload(const StandInRequest &request,
                                             const std::optional<StandInFault> &fault);
    //! Answers a request for one of the addresses it handed out; nothing for any other.
    [[nodiscard]] std::optional<StandInAnswer> answerLink(const StandInRequest &request) const;

    //! An error object as the API sends it.
    [[nodiscard]] static StandInAnswer error(int status, const QString &message);
    //! A "Validation Failed" error listing one error object.
    [[nodiscard]] static StandInAnswer validationFailed(const QJsonObject &error);

    //! Why the API turns a request away before looking at what it asks, if it does.
    [[nodiscard]] std::optional<StandInAnswer> refusal(const StandInRequest &request) const;
    //! Whether a request writes to the repository it names: without push permission it is refused.
    enum class Access
    {
        Read,
        Write
    };
    //! The repository a request's owner and name captures name, or the answer that turns it away:
    //! a missing or wrong token, no such repository, a write without push permission.
    [[nodiscard]] std::variant<Repository *, StandInAnswer>
    repositoryFor(const StandInRequest &request, const QByteArrayList &captures, Access access);
    //! The repository a request's owner and name captures name, if it exists.
    [[nodiscard]] Repository *repositoryOf(const QByteArrayList &captures);
    [[nodiscard]] const Repository *repositoryOf(const QString &owner, const QString &repo) const;
    //! base + "/repos/OWNER/REPO".
    [[nodiscard]] QString apiUrlOf(const QString &owner, const QString &repo) const;
    [[nodiscard]] static QString repositoryKey(const QString &owner, const QString &repo);

private:
    struct StoredFile
    {
        QByteArray bytes;
        QByteArray sha;
        //! The token a private repository's download address carries.
        QByteArray downloadToken;
    };

    [[nodiscard]] StandInAnswer getUser(const StandInRequest &request, const QByteArrayList &captures,
                                        const std::optional<StandInFault> &fault);
    [[nodiscard]] StandInAnswer getRepository(const StandInRequest &request, const QByteArrayList &captures,
                                              const std::optional<StandInFault> &fault);
    [[nodiscard]] StandInAnswer putContents(const StandInRequest &request, const QByteArrayList &captures,
                                            const std::optional<StandInFault> &fault);
    [[nodiscard]] StandInAnswer getContents(const StandInRequest &request, const QByteArrayList &captures,
                                            const std::optional<StandInFault> &fault);
    [[nodiscard]] StandInAnswer deleteContents(const StandInRequest &request, const QByteArrayList &captures,
                                               const std::optional<StandInFault> &fault);
    [[nodiscard]] StandInAnswer download(const StandInRequest &request, const QByteArrayList &captures,
                                         const std::optional<StandInFault> &fault) const;

    [[nodiscard]] QJsonObject contentOf(const QString &owner, const QString &repo,
                                        const QStringList &segments, const StoredFile &file) const;
    [[nodiscard]] QJsonObject commitOf(const QString &owner, const QString &repo, const QByteArray &commitSha,
                                       const QString &message) const;
    [[nodiscard]] QString downloadUrlOf(const QString &owner, const QString &repo, const QString &path,
                                        const QByteArray &token) const;

    QUrl m_origin;
    QString m_token = QStringLiteral("stand-in-token");
    QString m_login = QStringLiteral("velmo-demo");
    QHash<QString, Repository> m_repositories;
    QHash<QString, StoredFile> m_files;
    QStringList m_storedOrder;
    std::unique_ptr<StandInReleases> m_releases;
    StandInRoutes m_api;
    StandInRoutes m_uploads;
    StandInRoutes m_links;
};
