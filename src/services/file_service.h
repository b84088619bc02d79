// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QObject>
#include <QString>

class GithubService;
class ZipService;

//! Carries one share from the user's files to the link, and holds the share state the screen shows.
class FileService final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileService)

public:
    FileService();

    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] bool zipping() const { return m_zipping; }
    [[nodiscard]] const std::optional<QString> &link() const { return m_link; }
    [[nodiscard]] const QString &fileName() const { return m_fileName; }

private:
    bool m_loading = false;
    bool m_zipping = false;
    std::optional<QString> m_link;
    QString m_fileName;
    GithubService &m_githubService;
    ZipService &m_zipService;
};
