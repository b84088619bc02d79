// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "ui/common/picture_item.h"

//! One of the thin-line glyphs of Apple platforms, by name: "copy", "qr_code", "check", "error".
class CupertinoIcon : public PictureItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(CupertinoIcon)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit CupertinoIcon(QQuickItem *parent = nullptr);

    [[nodiscard]] QString name() const { return m_name; }
    void setName(const QString &name);
    [[nodiscard]] QColor color() const { return m_color; }
    void setColor(const QColor &color);

    void paint(QPainter *painter) override;

signals:
    void nameChanged();
    void colorChanged();

private:
    QString m_name;
    QColor m_color = Qt::white;
};
