// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>

class QQmlApplicationEngine;
class QQuickWindow;

//! Whether this process is a test run: VELMO_TEST_RUN is defined, whatever its value (even empty).
[[nodiscard]] bool isTestRun();

//! In a test run, selects the offscreen platform and the software Quick renderer. Takes effect only
//! before the application object exists.
void selectTestModeFromEnvironment();

//! The running application view: the engine that owns it and its window.
struct VelmoView
{
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;
};

//! Loads the settings from the user's configuration folder (application "Velmo", no organisation)
//! and makes the GitHub token a secret of the logger. Needs no application object. A missing file
//! throws NotFoundError naming the path, an empty one EmptyFileError.
void loadSettings();

//! On a Linux desktop whose OpenGL runs on the processor (no graphics card, or a virtual display),
//! makes Qt Quick use its software renderer; elsewhere, and when the environment names a renderer,
//! leaves Qt's choice. Takes effect only before the first window exists.
void chooseQuickRenderer();

//! The rest of the start-up, once the settings are loaded and the application object exists: the
//! registry, the application view under the guarded run and, on Windows and macOS, the window
//! set-up after the first frame.
[[nodiscard]] VelmoView startView();

//! The whole start-up sequence inside an existing application object: loadSettings(), then
//! startView(). Nothing has started when the settings fail.
[[nodiscard]] VelmoView startVelmo();

//! Once the first frame has been drawn: minimum size and size 720 x 512, centred on the screen,
//! titled "Velmo", shown.
void setUpWindowAfterFirstFrame(QQuickWindow *window);

//! The whole program: the settings, the application object, startView() and the event loop. A
//! start-up error is written to standard error and ends the process with a non-zero code.
//! `beforeEventLoop`, when given, gets the window once it exists (a benchmark watches it).
int runVelmo(int argc, char **argv, const std::function<void(QQuickWindow *)> &beforeEventLoop = {});
