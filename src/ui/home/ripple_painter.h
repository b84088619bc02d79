// SPDX-License-Identifier: MIT
#pragma once

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

//! The pulsing halo in QML: the screen's animation drives animationValue, and every write repaints.
// Not final: QML's element wrapper derives from every creatable type.
class RipplePainter : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(RipplePainter)
    Q_PROPERTY(double animationValue READ animationValue WRITE setAnimationValue NOTIFY animationValueChanged)

public:
    explicit RipplePainter(QQuickItem *parent = nullptr);

    [[nodiscard]] double animationValue() const { return m_animationValue; }
    void setAnimationValue(double value);

    void paint(QPainter *painter) override;

signals:
    void animationValueChanged();

private:
    double m_animationValue = 0.0;
};
