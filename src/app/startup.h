// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>

#include <QList>
#include <QStringList>
#include <QUrl>

class QQmlApplicationEngine;
class QQuickWindow;
class SettingsService;

//! The running application view: the engine that owns it and its window.
struct VelmoView
{
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;
};

//! Loads the settings from the user's configuration folder (application "Velmo", no organisation)
//! and makes the GitHub token a secret of the logger. Needs no application object. The service's
//! problems() are the reasons the settings cannot work as they are, each naming the file (a missing
//! or empty file, whose settings then load empty) or the file and its line; empty when they can
//! work.
[[nodiscard]] std::unique_ptr<SettingsService> loadSettings();

//! On a Linux desktop whose OpenGL runs on the processor (no graphics card, or a virtual display),
//! makes Qt Quick use its software renderer; on Wine, OpenGL with the basic render loop; elsewhere
//! (Windows itself among them), and when the environment names a renderer, leaves Qt's choice.
//! Takes effect only before the first window exists.
void chooseQuickRenderer();

//! The rest of the start-up, once the settings are loaded and the application object exists: the
//! registry (with `settings` in it), the application view under the guarded run and, on Windows and
//! macOS, the window set-up after the first frame. With settings that have problems the view opens
//! on the setup page, which shows them.
[[nodiscard]] VelmoView startView(std::unique_ptr<SettingsService> settings);

//! The whole start-up sequence inside an existing application object: loadSettings(), then
//! startView() with what it found, then the files given (paths or file addresses) shared at once
//! as if dropped on the window; with settings that cannot work yet, once they have been saved.
[[nodiscard]] VelmoView startVelmo(const QStringList &files = {});

//! Shares `files` (paths, relative to the working folder, or file addresses) through the view's
//! share state as a drop would, now, or when the home screen first shows if the view is on
//! another page.
void shareAtStart(const VelmoView &view, const QStringList &files);

//! Once the first frame has been drawn, and settings work (then or once saved): the expiry of
//! shares starts (ExpiryService::start), deleting what came due while Velmo was closed.
void startExpiryAfterFirstFrame(QQuickWindow *window);

//! When the loaded settings work and turn EXPIRY_WORKFLOW on, keeps Velmo's workflow in the
//! repository and running (ExpiryWorkflow::place) in the background: a newer version of it is
//! committed, one GitHub paused is enabled again. What needs the person is logged and shown.
void keepExpiryWorkflow();

//! Shares `urls` as a drop on the home screen would, now, or once the home screen shows if the view
//! is on another page; with `leaveHistory`, the history page gives way to the home screen at once.
void shareWhenHome(const VelmoView &view, const QList<QUrl> &urls, bool leaveHistory);

//! Shares the files a Velmo started later handed to this one (SingleInstance): the window comes
//! forward and they are shared as a drop would be, the history page giving way to the home screen;
//! on the setup page they wait for settings that can work, as shareAtStart's do. No files only
//! brings the window forward.
void shareHandedOver(const VelmoView &view, const QList<QUrl> &files);

//! The files on the command line `argv`, as the file system's names decoded: every argument after
//! the program's name but a first "--", which ends the options (Velmo has none), so "velmo -- -x"
//! shares "-x".
[[nodiscard]] QStringList commandLineFiles(int argc, char **argv);

//! `files` as addresses: a path made absolute in `workingFolder`, a "file:" address (or another
//! "scheme://" one, which no share takes) as it is.
[[nodiscard]] QList<QUrl> fileAddresses(const QStringList &files, const QString &workingFolder);

//! Once the first frame has been drawn: minimum size and size 720 x 512, centred on the screen,
//! titled "Velmo", shown.
void setUpWindowAfterFirstFrame(QQuickWindow *window);

//! The whole program: the settings, the application object, the files on the command line
//! (commandLineFiles; Qt takes none of its options from it) handed to the Velmo already running
//! for this user and configuration folder, if there is one, which ends this one with status 0
//! (SingleInstance); otherwise startView(), the files shared (shareAtStart), those handed over
//! later shared too (shareHandedOver), and the event loop. Why the settings cannot work is written
//! to standard error; without any display that ends the process with status 1, otherwise the
//! window opens on the setup page. Another start-up error is written there too and ends the
//! process with a non-zero code. `beforeEventLoop`, when given, gets the window once it exists (a
//! benchmark watches it).
int runVelmo(int argc, char **argv, const std::function<void(QQuickWindow *)> &beforeEventLoop = {});
