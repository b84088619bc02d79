// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

namespace quick_support {

//! A share state the test sets by hand, with the FileNotifier's properties and signals, that
//! records the runs the screen asks for instead of starting them.
class FakeShareState final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool zipping READ zipping NOTIFY zippingChanged)
    Q_PROPERTY(QString link READ link NOTIFY linkChanged)
    Q_PROPERTY(bool hasLink READ hasLink NOTIFY linkChanged)
    Q_PROPERTY(QString fileName READ fileName NOTIFY fileNameChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(bool privateRepository READ privateRepository NOTIFY privateRepositoryChanged)

public:
    // The stages setPhase can put the object in. They are not stored: a phase exists only as the
    // combination of loading, zipping, file name and link that it sets.
    enum class Phase
    {
        Idle,
        Processing,
        Uploading,
        Done,
    };

    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] bool zipping() const { return m_zipping; }
    // Without a link this gives an empty string, so hasLink is what tells "no link" from a link
    // that is set but empty.
    [[nodiscard]] QString link() const { return m_link.value_or(QString()); }
    [[nodiscard]] bool hasLink() const { return m_link.has_value(); }
    [[nodiscard]] QString fileName() const { return m_fileName; }
    [[nodiscard]] double progress() const { return m_progress; }
    [[nodiscard]] bool privateRepository() const { return m_privateRepository; }

    void setProgress(double progress)
    {
        // exchange stores the new value and returns the old one, so the signal goes out only on a
        // real change and getters already give the new value in its handlers.
        if (std::exchange(m_progress, progress) != progress)
            emit progressChanged();
    }
    void setPrivateRepository(bool isPrivate)
    {
        if (std::exchange(m_privateRepository, isPrivate) != isPrivate)
            emit privateRepositoryChanged();
    }

    //! Puts the fields where a run leaves them in `phase`.
    void setPhase(Phase phase, const QString &fileName = QStringLiteral("report_pdf_AbCdEfGhIjKlMnO.zip"),
                  const QString &link = QStringLiteral("https://short.example/AbC12"))
    {
        // The file name is used from Uploading on and the link in Done alone; other phases ignore
        // those arguments, so going back to Idle clears both. Progress and privateRepository keep
        // their values in every phase.
        switch (phase) {
        case Phase::Idle:
            set(false, false, QString(), std::nullopt);
            break;
        case Phase::Processing:
            set(true, true, QString(), std::nullopt);
            break;
        case Phase::Uploading:
            set(true, false, fileName, std::nullopt);
            break;
        case Phase::Done:
            set(false, false, fileName, link);
            break;
        }
    }

    // Fields change one at a time, each followed by its own signal. From Uploading to Done with
    // the same file name, loadingChanged comes first, while the link is still unset, then
    // linkChanged; zipping and the file name send nothing.
    void set(bool loading, bool zipping, const QString &fileName, std::optional<QString> link)
    {
        if (std::exchange(m_loading, loading) != loading)
            emit loadingChanged();
        if (std::exchange(m_zipping, zipping) != zipping)
            emit zippingChanged();
        if (std::exchange(m_fileName, fileName) != fileName)
            emit fileNameChanged();
        // The optionals are compared, not their text: going from no link to an empty one still
        // emits, because hasLink flips although link reads the same.
        if (std::exchange(m_link, link) != link)
            emit linkChanged();
    }

    // These three only record the call. The visible state stays as it was until the setters change
    // it.
    Q_INVOKABLE void getLinkFromFilePicker() { ++pickerRuns; }
    // The whole list goes in as one entry, so a drop of two files followed by a drop of one leaves
    // two entries, of lengths 2 and 1.
    Q_INVOKABLE void getLinkFromDroppedFiles(const QList<QUrl> &items) { droppedRuns << items; }
    Q_INVOKABLE void cancel() { ++cancels; }

    int pickerRuns = 0;
    QList<QList<QUrl>> droppedRuns;
    int cancels = 0;

signals:
    void loadingChanged();
    void zippingChanged();
    void linkChanged();
    void fileNameChanged();
    void progressChanged();
    void privateRepositoryChanged();
    // No method of this class emits these last three, not even cancel(). Signals are public, so
    // code outside can emit them.
    void notified();
    void failed(const QString &reason);
    void cancelled();

private:
    bool m_loading = false;
    bool m_zipping = false;
    std::optional<QString> m_link;
    QString m_fileName;
    // Starts below zero, so even a first setProgress(0) counts as a change and emits.
    double m_progress = -1;
    bool m_privateRepository = false;
};

} // namespace quick_support
