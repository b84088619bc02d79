// SPDX-License-Identifier: MIT
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include "services/settings.h"

//! What the setup page reads and does: the owner and repository saved so far and whether a token is
//! saved (never the token itself), the check of a token and a repository against GitHub with its
//! verdict in words, and the save of the values into the settings file, after which the services
//! run on them. With the deletion of expired shares while Velmo is closed, the check also tells
//! what it can of the token's permission for Velmo's workflow, and the save puts the workflow into
//! the repository (or takes it out when the choice was turned off).
class SetupForm : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(SetupForm)
    Q_PROPERTY(QString savedOwner READ savedOwner NOTIFY savedChanged)
    Q_PROPERTY(QString savedRepo READ savedRepo NOTIFY savedChanged)
    Q_PROPERTY(bool hasSavedToken READ hasSavedToken NOTIFY savedChanged)
    //! How long shares stay (SHARE_LIFETIME) as the settings write it: the saved text, or the
    //! default's ("15h") when none is saved.
    Q_PROPERTY(QString savedLifetime READ savedLifetime NOTIFY savedChanged)
    Q_PROPERTY(QString settingsPath READ settingsPath CONSTANT)
    Q_PROPERTY(bool checking READ checking NOTIFY checkingChanged)
    Q_PROPERTY(QString verdict READ verdict NOTIFY verdictChanged)
    Q_PROPERTY(Verdict verdictKind READ verdictKind NOTIFY verdictChanged)
    //! The choice on the page (EXPIRY_WORKFLOW), the saved one until it is changed.
    Q_PROPERTY(bool expiryWorkflow READ expiryWorkflow WRITE setExpiryWorkflow NOTIFY expiryWorkflowChanged)

public:
    //! How the last check or save went: the colour and icon of its words.
    enum class Verdict
    {
        None,
        Good,
        Warning,
        Bad
    };
    Q_ENUM(Verdict)

    explicit SetupForm(QObject *parent = nullptr);

    [[nodiscard]] QString savedOwner() const;
    [[nodiscard]] QString savedRepo() const;
    [[nodiscard]] bool hasSavedToken() const;
    [[nodiscard]] QString savedLifetime() const;
    [[nodiscard]] QString settingsPath() const;
    [[nodiscard]] bool checking() const { return m_checking; }
    [[nodiscard]] const QString &verdict() const { return m_verdict; }
    [[nodiscard]] Verdict verdictKind() const { return m_verdictKind; }
    [[nodiscard]] bool expiryWorkflow() const { return m_expiryWorkflow; }
    void setExpiryWorkflow(bool on);

    //! Asks GitHub who the token belongs to and what it may do with the repository, and says in
    //! words what it found. An empty token means the saved one.
    Q_INVOKABLE void check(const QString &token, const QString &owner, const QString &repo);

    //! Writes the four values and the choice into the settings file (an empty token keeps the saved
    //! one; the lifetime as the settings write it, "2h" for "120m"; the choice is written once it
    //! differs from the default or the file names it), loads the file again and hands it to the
    //! services; then announces saved() with the reasons the settings still cannot work. Settings that
    //! work then place Velmo's workflow when the choice is on, or take it out when it was just turned
    //! off: checking() meanwhile, then finished() when all went well, or the verdict says what did
    //! not. A value that cannot be saved or cannot work (a token, owner or repository GitHub would not
    //! take), or a file that cannot be written, is told through the verdict instead, and nothing is
    //! written.
    Q_INVOKABLE void save(const QString &token, const QString &owner, const QString &repo,
                          const QString &lifetime);

signals:
    void savedChanged();
    void checkingChanged();
    void verdictChanged();
    void expiryWorkflowChanged();
    //! The file has been written and loaded; `problems` is empty when the settings can work.
    void saved(const QStringList &problems);
    //! What a save had to do with GitHub is done, and went well (or there was nothing to do).
    void finished();

private:
    //! The token to use: `typed`, or the saved one when nothing was typed; "" when there is neither.
    [[nodiscard]] QString tokenOrSaved(const QString &typed) const;
    //! Why the fields cannot be used yet, or "".
    [[nodiscard]] QString missingField(const QString &token, const QString &owner, const QString &repo) const;
    //! Runs the check and shows its verdict on `form`, if the page is still there when GitHub answers.
    [[nodiscard]] static QCoro::Task<void> checkAndShow(QPointer<SetupForm> form, Settings settings,
                                                        bool expiryWorkflow);
    //! Places or removes the workflow after a save and shows how that went on `form`.
    [[nodiscard]] static QCoro::Task<void> settleWorkflow(QPointer<SetupForm> form, Settings settings,
                                                          bool on);
    void setVerdict(Verdict kind, const QString &text);
    void setChecking(bool checking);

    bool m_checking = false;
    QString m_verdict;
    Verdict m_verdictKind = Verdict::None;
    bool m_expiryWorkflow = false;
};
