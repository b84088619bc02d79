// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <optional>

#include <QObject>
#include <QString>

//! The share state the screen shows: what the newest busy run is doing (once it ends, the next
//! newest still busy, if any) and what the last run shown left behind. Its owner alone writes it
//! (FileService), on the UI thread only; each field announces its changes, and a write of the value
//! it holds announces nothing.
class ShareState : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShareState)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool zipping READ zipping NOTIFY zippingChanged)
    Q_PROPERTY(QString link READ linkText NOTIFY linkChanged)
    Q_PROPERTY(bool hasLink READ hasLink NOTIFY linkChanged)
    Q_PROPERTY(QString fileName READ fileName NOTIFY fileNameChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(bool privateRepository READ privateRepository NOTIFY privateRepositoryChanged)
    Q_PROPERTY(bool sealNext READ sealNext NOTIFY sealNextChanged)
    Q_PROPERTY(bool sealed READ sealed NOTIFY sealedChanged)
    Q_PROPERTY(bool sealedLinkKept READ sealedLinkKept NOTIFY sealedChanged)
    //! Whether the newest finished share is to be deleted, and after how long ("15 hours").
    Q_PROPERTY(bool expires READ expires NOTIFY lifetimeChanged)
    Q_PROPERTY(QString lifetimeWords READ lifetimeWords NOTIFY lifetimeChanged)

public:
    explicit ShareState(QObject *parent = nullptr);

    //! True from the moment a run has accepted its files until the upload step of every run has
    //! returned.
    [[nodiscard]] bool loading() const { return m_loading; }
    //! True while the shown run's archive is being built.
    [[nodiscard]] bool zipping() const { return m_zipping; }
    //! The link of the last shown run that finished; absent from the start of every run.
    [[nodiscard]] const std::optional<QString> &link() const { return m_link; }
    //! The link as QML reads it: "" while there is none (see hasLink).
    [[nodiscard]] QString linkText() const { return m_link.value_or(QString()); }
    [[nodiscard]] bool hasLink() const { return m_link.has_value(); }
    //! The archive's base name once it exists; "" while a run builds it; kept after the run.
    [[nodiscard]] const QString &fileName() const { return m_fileName; }
    //! The part of the shown run's archive sent so far, 0 to 1; -1 while nothing measures it
    //! (the archive being built, the requests before and after the upload).
    [[nodiscard]] double progress() const { return m_progress; }
    //! Whether the repository is private, once a share has read it: its links stop working for
    //! others within minutes.
    [[nodiscard]] bool privateRepository() const { return m_privateRepository; }
    //! Whether the next shares are sealed, as the person chose.
    [[nodiscard]] bool sealNext() const { return m_sealNext; }
    //! Whether the link shown is a sealed share's, and whether the history keeps it whole.
    [[nodiscard]] bool sealed() const { return m_sealed; }
    [[nodiscard]] bool sealedLinkKept() const { return m_sealedLinkKept; }
    //! How long the newest finished share stays before it is deleted; nothing for never, and
    //! before any share.
    [[nodiscard]] const std::optional<std::chrono::minutes> &lifetime() const { return m_lifetime; }
    [[nodiscard]] bool expires() const { return m_lifetime.has_value(); }
    //! The lifetime as a sentence says it (ShareLifetime::words).
    [[nodiscard]] QString lifetimeWords() const;

    void setLoading(bool loading);
    void setZipping(bool zipping);
    void setLink(std::optional<QString> link);
    void setFileName(const QString &fileName);
    void setProgress(double progress);
    void setPrivateRepository(bool isPrivate);
    void setSealNext(bool sealNext);
    void setSealed(bool sealed, bool linkKept = false);
    void setLifetime(std::optional<std::chrono::minutes> lifetime);

signals:
    void loadingChanged();
    void zippingChanged();
    void linkChanged();
    void fileNameChanged();
    void progressChanged();
    void privateRepositoryChanged();
    void sealNextChanged();
    void sealedChanged();
    void lifetimeChanged();

private:
    bool m_loading = false;
    bool m_zipping = false;
    std::optional<QString> m_link;
    QString m_fileName;
    double m_progress = -1;
    bool m_privateRepository = false;
    bool m_sealNext = false;
    bool m_sealed = false;
    bool m_sealedLinkKept = false;
    std::optional<std::chrono::minutes> m_lifetime;
};
