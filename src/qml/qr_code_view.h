// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <vector>

#include <QQuickPaintedItem>
#include <QSizeF>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QPainter;

//! A text as a QR Code symbol: error correction level L, the smallest version that holds it, white
//! modules on a transparent ground inside a 10 px quiet zone, adjacent modules drawn without gaps.
//! A text too long for any version leaves the box empty.
// Not final: QML's element wrapper derives from every creatable type.
class QrCodeView : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(QrCodeView)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(int modules READ modules NOTIFY textChanged)

public:
    //! The symbol's dark modules, row by row; `size` modules on each side.
    struct Symbol
    {
        int size = 0;
        std::vector<bool> dark;
    };

    static constexpr double quietZone = 10.0;

    explicit QrCodeView(QQuickItem *parent = nullptr);

    [[nodiscard]] QString text() const { return m_text; }
    void setText(const QString &text);
    //! Modules on each side of the symbol; 0 when the text cannot be encoded.
    [[nodiscard]] int modules() const { return m_symbol ? m_symbol->size : 0; }

    void paint(QPainter *painter) override;

    //! The symbol of `text`, or nothing when no version can hold it.
    [[nodiscard]] static std::optional<Symbol> encode(const QString &text);
    //! Draws `symbol` in white into a box of `size`, inside the quiet zone.
    static void paintSymbol(QPainter &painter, QSizeF size, const Symbol &symbol);

signals:
    void textChanged();

private:
    QString m_text;
    std::optional<Symbol> m_symbol;
};
