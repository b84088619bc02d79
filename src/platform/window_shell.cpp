// SPDX-License-Identifier: MIT
#include "platform/window_shell.h"

#include <QPainter>
#include <QWindow>

#include <cmath>

#include "platform/os.h"

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

namespace platform::window_shell {
namespace {

// The metrics a stock Windows 10/11 reports at 100 % (caption 23, sizing frame 4, padded border 4),
// used when the Windows look is shown on another system.
constexpr double fallbackWindowsTitleBar = 31.0;
constexpr double windowsCaptionButtonWidth = 46.0;
constexpr double glyphMargin = 10.0;

double windowsTitleBarHeight(double devicePixelRatio)
{
#ifdef Q_OS_WIN
    const UINT dpi = static_cast<UINT>(std::lround(96.0 * devicePixelRatio));
    const int physical = GetSystemMetricsForDpi(SM_CYCAPTION, dpi) +
                         GetSystemMetricsForDpi(SM_CYSIZEFRAME, dpi) +
                         GetSystemMetricsForDpi(SM_CXPADDEDBORDER, dpi);
    return physical / devicePixelRatio;
#else
    Q_UNUSED(devicePixelRatio);
    return fallbackWindowsTitleBar;
#endif
}

} // namespace

double titleBarHeight(double devicePixelRatio)
{
    if (!isWindows())
        return 0.0;
    return windowsTitleBarHeight(devicePixelRatio > 0 ? devicePixelRatio : 1.0);
}

double captionButtonWidth()
{
    return isWindows() ? windowsCaptionButtonWidth : 0.0;
}

double captionButtonMargin()
{
    return isWindows() ? glyphMargin : 0.0;
}

namespace {

std::function<bool(QWindow &, Qt::Edges)> &resizeHandler()
{
    static std::function<bool(QWindow &, Qt::Edges)> handler;
    return handler;
}

} // namespace

bool startSystemResize(QWindow &window, Qt::Edges edges)
{
    if (const auto &handler = resizeHandler())
        return handler(window, edges);
    return window.startSystemResize(edges);
}

void setSystemResizeHandler(std::function<bool(QWindow &, Qt::Edges)> handler)
{
    resizeHandler() = std::move(handler);
}

void paintMinimizeGlyph(QPainter &painter, QSizeF size, const QColor &color)
{
    if (size.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(color, 1.0, Qt::SolidLine, Qt::FlatCap));
    const double y = size.height() / 2;
    painter.drawLine(QPointF(0.0, y), QPointF(size.width(), y));
    painter.restore();
}

void paintCloseGlyph(QPainter &painter, QSizeF size, const QColor &color)
{
    if (size.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(color, 1.0, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(QPointF(0.0, 0.0), QPointF(size.width(), size.height()));
    painter.drawLine(QPointF(size.width(), 0.0), QPointF(0.0, size.height()));
    painter.restore();
}

} // namespace platform::window_shell
