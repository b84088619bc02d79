// SPDX-License-Identifier: MIT
#include "app/velmo_application.h"

#include "providers/guarded_run.h"

VelmoApplication::VelmoApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool VelmoApplication::notify(QObject *receiver, QEvent *event)
{
    // Qt cannot carry an exception through its event loop: stop it here, log it, and go on.
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        handleUncaughtError(std::current_exception());
        return false;
    }
}
