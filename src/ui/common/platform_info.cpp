// SPDX-License-Identifier: MIT
#include "ui/common/platform_info.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include "platform/os.h"
#include "platform/window_shell.h"

namespace {

double primaryScreenDensity()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

} // namespace

PlatformInfo::PlatformInfo(QObject *parent)
    : QObject(parent), m_isWindows(platform::isWindows()), m_isMacOS(platform::isMacOS()),
      m_isApple(platform::isApple()),
      m_titleBarHeight(platform::window_shell::titleBarHeight(primaryScreenDensity())),
      m_captionButtonWidth(platform::window_shell::captionButtonWidth()),
      m_captionButtonMargin(platform::window_shell::captionButtonMargin())
{
}

bool PlatformInfo::startSystemResize(QWindow *window, int edges) const
{
    return window && platform::window_shell::startSystemResize(*window, Qt::Edges(edges));
}
