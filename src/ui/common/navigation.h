// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

//! Which page the window shows, as `Navigation` in QML: the home screen, the setup page with the
//! reasons the settings cannot work yet, or the history of shares. One per view, made with its engine.
class Navigation final : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_DISABLE_COPY_MOVE(Navigation)
    Q_PROPERTY(Page page READ page NOTIFY pageChanged)
    Q_PROPERTY(QStringList settingsProblems READ settingsProblems NOTIFY settingsProblemsChanged)

public:
    enum class Page
    {
        Home,
        Setup,
        History
    };
    Q_ENUM(Page)

    //! Not default-constructible, so that QML makes it through create() (Qt 6.4 prefers a default
    //! constructor to a singleton's factory).
    explicit Navigation(QObject *parent);

    //! The view's one page switcher, for QML and for the start-up alike.
    [[nodiscard]] static Navigation *create(QQmlEngine *engine, QJSEngine *scriptEngine);

    [[nodiscard]] Page page() const { return m_page; }
    //! Why the settings cannot work as they are, each reason naming the file or its line; empty
    //! when they can.
    [[nodiscard]] const QStringList &settingsProblems() const { return m_settingsProblems; }

    //! Shows `page`.
    Q_INVOKABLE void open(Page page);
    //! Keeps the reasons the settings cannot work; with any, the setup page shows them.
    Q_INVOKABLE void setSettingsProblems(const QStringList &problems);

signals:
    void pageChanged();
    void settingsProblemsChanged();

private:
    Page m_page = Page::Home;
    QStringList m_settingsProblems;
};
