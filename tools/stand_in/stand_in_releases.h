// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "stand_in_account.h"

class QJsonObject;

//! The releases of the stand-in's repositories and their assets: finding a release by its tag,
//! making one, uploading an asset to the uploads origin, downloading it again and deleting it.
class StandInReleases final
{
    Q_DISABLE_COPY_MOVE(StandInReleases)

public:
    explicit StandInReleases(StandInAccount &account) : m_account(account) {}

    //! Adds its routes: the API's, the uploads origin's, and the download addresses'.
    void addRoutes(StandInGitHubRoutes &routes);

    void setUploadsOrigin(const QUrl &origin) { m_uploadsOrigin = origin; }
    void setAssetLimit(qint64 bytes) { m_assetLimit = bytes; }
    //! Where GET /releases/assets/{id} for the bytes redirects to.
    void setObjectsOrigin(const QUrl &origin) { m_objectsOrigin = origin; }
    //! Whether that GET redirects (as GitHub does today) or answers with the bytes itself (as its
    //! documentation allows).
    void setAssetDownloadsRedirect(bool redirect) { m_assetDownloadsRedirect = redirect; }
    //! Puts `bytes` in place of the asset's: a file changed where GitHub keeps it.
    bool replaceAssetBytes(const QString &owner, const QString &repo, const QString &name,
                           const QByteArray &bytes);

    [[nodiscard]] std::optional<QByteArray> storedAsset(const QString &owner, const QString &repo,
                                                        const QString &name) const;
    [[nodiscard]] std::optional<QString> assetLabel(const QString &owner, const QString &repo,
                                                    const QString &name) const;
    //! "owner/repo/tag/name" of every asset, in the order they were uploaded; a deleted one is gone.
    [[nodiscard]] const QStringList &storedAssets() const { return m_assetOrder; }
    //! "owner/repo/tag" of every release, in the order they were created.
    [[nodiscard]] const QStringList &releases() const { return m_releaseOrder; }

    //! GitHub's rule for asset names: anything but letters, digits and "-_.+" becomes ".", and
    //! no name starts or ends with ".".
    [[nodiscard]] static QString assetNameFor(const QString &requested);

private:
    using RepositoryCall = StandInAccount::RepositoryCall;

    struct Asset
    {
        qint64 id = 0;
        QString name;
        QString label;
        QByteArray contentType;
        QByteArray bytes;
    };
    struct Release
    {
        qint64 id = 0;
        QString owner;
        QString repo;
        QString tag;
        QString name;
        QString body;
        bool draft = false;
        bool prerelease = false;
        QList<Asset> assets;
    };

    [[nodiscard]] StandInAnswer getByTag(const RepositoryCall &call);
    [[nodiscard]] StandInAnswer create(const RepositoryCall &call);
    [[nodiscard]] StandInAnswer uploadAsset(const RepositoryCall &call);
    [[nodiscard]] StandInAnswer listAssets(const RepositoryCall &call);
    [[nodiscard]] StandInAnswer download(const StandInRequest &request, const QByteArrayList &captures,
                                         const std::optional<StandInFault> &fault) const;
    [[nodiscard]] StandInAnswer deleteAsset(const RepositoryCall &call);
    [[nodiscard]] StandInAnswer getAsset(const StandInRequest &request, const QByteArrayList &captures,
                                         const std::optional<StandInFault> &fault) const;
    [[nodiscard]] StandInAnswer serveObject(const StandInRequest &request, const QByteArrayList &captures,
                                            const std::optional<StandInFault> &fault) const;
    [[nodiscard]] const Asset *assetById(const QString &repositoryKey, qint64 id,
                                         const Release **release) const;

    [[nodiscard]] QJsonObject releaseJson(const Release &release,
                                          const std::optional<StandInFault> &fault) const;
    [[nodiscard]] QJsonObject assetJson(const Release &release, const Asset &asset) const;
    [[nodiscard]] Release *releaseOf(const QString &repositoryKey, const QString &tag);

    StandInAccount &m_account;
    QUrl m_uploadsOrigin;
    QUrl m_objectsOrigin;
    bool m_assetDownloadsRedirect = true;
    qint64 m_assetLimit = qint64(2) << 30;
    //! By repository key, in the order they were created.
    QHash<QString, QList<Release>> m_releases;
    QStringList m_releaseOrder;
    QStringList m_assetOrder;
    qint64 m_nextId = 5000;
};
