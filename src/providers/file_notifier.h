// SPDX-License-Identifier: MIT
#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include "services/share_state.h"

class ShareFlow;

//! The share state as the screen watches it: hands the flow's state to the screen, starts the
//! share runs the screen asks for, cancels them, and announces the end of each run: finished,
//! failed or cancelled.
class FileNotifier final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileNotifier)
    Q_PROPERTY(ShareState *state READ state CONSTANT)
    //! The lifetime of the next shares as the settings write it ("30m", "15h", "7d", "never"); ""
    //! for the settings' own. Chosen on the screen, it lasts as long as the notifier (the window).
    Q_PROPERTY(QString lifetime READ lifetime WRITE setLifetime NOTIFY lifetimeChanged)

public:
    //! Watches the registry's FileService.
    explicit FileNotifier(QObject *parent = nullptr);
    //! Watches `flow`, which outlives the notifier.
    explicit FileNotifier(ShareFlow &flow, QObject *parent = nullptr);

    //! The flow's state: the same object for as long as the notifier lives.
    [[nodiscard]] ShareState *state() const { return &m_state; }

    //! Starts a run from the file dialog without waiting for it. A failure is logged by the
    //! top-level handler and announced through failed(); a cancel through cancelled().
    Q_INVOKABLE void getLinkFromFilePicker();
    //! Starts a run with the dropped items without waiting for it; failures as above.
    Q_INVOKABLE void getLinkFromDroppedFiles(const QList<QUrl> &items);
    //! Cancels every busy run of this window's flow: the one the screen shows and any older one.
    Q_INVOKABLE void cancel();
    //! Seals the shares started from now on, or stops sealing them. Turned on, it readies the page
    //! of sealed shares at once; a reason it cannot be had is announced through failed().
    Q_INVOKABLE void setSealed(bool sealed);
    //! Keeps the sealed link on screen in the history, key and all.
    Q_INVOKABLE void keepSealedLink();

    [[nodiscard]] const QString &lifetime() const { return m_lifetime; }
    //! A text that is no lifetime (ShareLifetime::parse) counts as "".
    void setLifetime(const QString &lifetime);

signals:
    //! Sent once when a run has finished (a cancelled dialog and an empty drop included).
    void notified();
    //! Sent once when a run has failed, with a short reason a user can read.
    void failed(const QString &reason);
    //! Sent once when the person cancelled a run; nothing is logged as an error.
    void cancelled();
    void lifetimeChanged();

private:
    void startRun(QCoro::Task<void> run);
    void chooseLifetime();

    ShareFlow &m_flow;
    ShareState &m_state;
    QString m_lifetime;
};
