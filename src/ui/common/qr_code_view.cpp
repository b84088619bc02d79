// SPDX-License-Identifier: MIT
#include "ui/common/qr_code_view.h"

QrCodeView::QrCodeView(QQuickItem *parent) : PictureItem(parent)
{
    m_symbol = painters::qr_symbol::encode(m_text);
}

void QrCodeView::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_symbol = painters::qr_symbol::encode(m_text);
    emit textChanged();
    redraw();
}

void QrCodeView::paint(QPainter *painter)
{
    if (m_symbol)
        painters::qr_symbol::paint(*painter, size(), *m_symbol);
}
