// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>

//! The application object: a QApplication (the file dialog needs Widgets) whose event delivery
//! hands every exception that escapes an event handler to the guarded run's handler.
class VelmoApplication final : public QApplication
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VelmoApplication)

public:
    VelmoApplication(int &argc, char **argv);

    //! Delivers the event; an exception thrown while handling it is logged and the event counts as
    //! not handled.
    bool notify(QObject *receiver, QEvent *event) override;
};
