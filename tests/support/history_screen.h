// SPDX-License-Identifier: MIT
#pragma once

#include <QMetaObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QTest>

#include "quick_support/quick_items.h"
#include "support/home_screen.h"

namespace testing {

//! The history page as a person reads it off the window: its rows as laid out, the texts in a row,
//! and clicks on a row's buttons.
class HistoryScreen final
{
public:
    explicit HistoryScreen(HomeScreen &screen) : m_screen(screen) {}

    [[nodiscard]] QQuickItem *list() const { return m_screen.item(QStringLiteral("historyList")); }
    [[nodiscard]] int count() const { return list() ? list()->property("count").toInt() : -1; }

    //! The delegate showing row `row`, laid out; null when there is none.
    [[nodiscard]] QQuickItem *row(int row) const
    {
        (void)m_screen.window()->grabWindow();
        QQuickItem *delegate = nullptr;
        QMetaObject::invokeMethod(list(), "itemAtIndex", Q_RETURN_ARG(QQuickItem *, delegate),
                                  Q_ARG(int, row));
        return delegate;
    }
    [[nodiscard]] QString rowText(int at, const char *name) const
    {
        QQuickItem *delegate = row(at);
        QQuickItem *child = delegate ? quick_support::findItem(delegate, QString::fromLatin1(name)) : nullptr;
        return child ? child->property("text").toString()
                     : QStringLiteral("<no %1>").arg(QLatin1String(name));
    }
    //! The names the rows show, top to bottom.
    [[nodiscard]] QStringList names() const
    {
        QStringList names;
        for (int at = 0; at < count(); ++at)
            names << rowText(at, "rowName");
        return names;
    }
    //! Clicks the button `name` of row `at`; false when the row or its button is not there.
    [[nodiscard]] bool clickInRow(int at, const char *name) const
    {
        QQuickItem *delegate = row(at);
        QQuickItem *child = delegate ? quick_support::findItem(delegate, QString::fromLatin1(name)) : nullptr;
        if (!child)
            return false;
        QTest::mouseClick(m_screen.window(), Qt::LeftButton, Qt::NoModifier,
                          child->mapToScene(QPointF(child->width() / 2, child->height() / 2)).toPoint());
        return true;
    }

private:
    HomeScreen &m_screen;
};

} // namespace testing
