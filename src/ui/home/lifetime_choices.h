// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

//! The lifetimes the home screen offers for the next share: 30 minutes, 15 hours, 7 days and never,
//! with the settings' own among them, in order of length, when it is another; and which of them
//! the settings name, read again whenever the settings change.
class LifetimeChoices : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(LifetimeChoices)
    //! Each choice as the settings write it ("30m", "never"), shortest first, never last.
    Q_PROPERTY(QStringList values READ values NOTIFY changed)
    //! Each choice as a person reads it ("30 minutes", "never"), in the same order.
    Q_PROPERTY(QStringList labels READ labels NOTIFY changed)
    //! The settings' lifetime (SHARE_LIFETIME) as they write it: the choice until the person makes
    //! another.
    Q_PROPERTY(QString settingValue READ settingValue NOTIFY changed)

public:
    explicit LifetimeChoices(QObject *parent = nullptr);

    [[nodiscard]] const QStringList &values() const { return m_values; }
    [[nodiscard]] const QStringList &labels() const { return m_labels; }
    [[nodiscard]] const QString &settingValue() const { return m_settingValue; }

signals:
    void changed();

private:
    void read();

    QStringList m_values;
    QStringList m_labels;
    QString m_settingValue;
};
