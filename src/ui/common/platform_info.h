// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

//! The platform checks and title-bar sizes for QML, as `Platform`. Read when an engine first asks,
//! so a test that forces another platform sees it in every engine it creates afterwards.
class PlatformInfo final : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Platform)
    QML_SINGLETON
    Q_DISABLE_COPY_MOVE(PlatformInfo)
    Q_PROPERTY(bool isWindows READ isWindows CONSTANT)
    Q_PROPERTY(bool isMacOS READ isMacOS CONSTANT)
    Q_PROPERTY(bool isWindowsOrMacOS READ isWindowsOrMacOS CONSTANT)
    Q_PROPERTY(bool isApple READ isApple CONSTANT)
    Q_PROPERTY(double titleBarHeight READ titleBarHeight CONSTANT)
    Q_PROPERTY(double captionButtonWidth READ captionButtonWidth CONSTANT)
    Q_PROPERTY(double captionButtonMargin READ captionButtonMargin CONSTANT)

public:
    explicit PlatformInfo(QObject *parent = nullptr);

    [[nodiscard]] bool isWindows() const { return m_isWindows; }
    [[nodiscard]] bool isMacOS() const { return m_isMacOS; }
    [[nodiscard]] bool isWindowsOrMacOS() const { return m_isWindows || m_isMacOS; }
    [[nodiscard]] bool isApple() const { return m_isApple; }
    [[nodiscard]] double titleBarHeight() const { return m_titleBarHeight; }
    [[nodiscard]] double captionButtonWidth() const { return m_captionButtonWidth; }
    [[nodiscard]] double captionButtonMargin() const { return m_captionButtonMargin; }

    //! Hands a press on `edges` (Qt.LeftEdge | Qt.TopEdge ...) of `window` to the system's resize.
    Q_INVOKABLE bool startSystemResize(QWindow *window, int edges) const;

private:
    bool m_isWindows;
    bool m_isMacOS;
    bool m_isApple;
    double m_titleBarHeight;
    double m_captionButtonWidth;
    double m_captionButtonMargin;
};
