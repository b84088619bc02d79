// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

class GithubApi;
class TransferControl;

//! The recipient's page of sealed shares, as Velmo publishes it to the repository's GitHub Pages
//! site: static files under "s/" on the `gh-pages` branch, written once per version of the page
//! (its files and the API address they name), and Pages turned on for that branch where the token
//! may.
class SealedPage final
{
public:
    SealedPage() = delete;

    //! The branch the page goes to, and the folder it is served from.
    static const QString branch;
    static const QString folder;

    struct File
    {
        //! Inside the branch: "s/index.html".
        QString path;
        QByteArray bytes;
    };

    //! The page's files for the repository OWNER/REPO of the API at `apiBase`: the page names the
    //! API's address and the repository, and its Content-Security-Policy lets it reach the API and
    //! where GitHub keeps release assets, nothing else.
    [[nodiscard]] static QList<File> files(const QUrl &apiBase, const QString &owner, const QString &repo);
    //! What the page may connect to: the API's origin and, for GitHub's own API, the hosts its asset
    //! downloads redirect to; for any other API, any port of its host.
    [[nodiscard]] static QString connectSources(const QUrl &apiBase);
    //! A short digest of the files: the branch's commit names it, so a page that is already there is
    //! not written again.
    [[nodiscard]] static QString fingerprint(const QList<File> &files);
    //! The commit message of a page with `fingerprint`.
    [[nodiscard]] static QString commitMessage(const QString &fingerprint);

    //! Makes sure the page is on the branch and Pages serves it, and gives the page's address
    //! ("https://OWNER.github.io/REPO/s/"). Writes the files (one tree, one commit on top of the
    //! branch, whose other files stay) only when the branch's newest commit is not this page's; turns
    //! Pages on for the branch when it is off. Fails with words that say what the person can do when
    //! the token may not turn Pages on, or Pages serves another branch.
    [[nodiscard]] static QCoro::Task<QUrl> publish(const GithubApi *api, TransferControl *control = nullptr);

    //! The words for a repository whose Pages site the token may not turn on.
    [[nodiscard]] static QString pagesOffWords(const QString &repository);
};
