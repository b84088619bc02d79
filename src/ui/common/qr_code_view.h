// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QString>
#include <QtQml/qqmlregistration.h>

#include "painters/qr_symbol_painter.h"

#include "ui/common/picture_item.h"

//! A text as a QR Code symbol (painters::qr_symbol), drawn to the item's size. A text too long for
//! any version draws nothing and has no modules, for the screen to say so.
class QrCodeView : public PictureItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(QrCodeView)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(int modules READ modules NOTIFY textChanged)

public:
    explicit QrCodeView(QQuickItem *parent = nullptr);

    [[nodiscard]] QString text() const { return m_text; }
    void setText(const QString &text);
    //! Modules on each side of the symbol; 0 when the text cannot be encoded.
    [[nodiscard]] int modules() const { return m_symbol ? m_symbol->size : 0; }

    void paint(QPainter *painter) override;

signals:
    void textChanged();

private:
    QString m_text;
    std::optional<painters::qr_symbol::Symbol> m_symbol;
};
