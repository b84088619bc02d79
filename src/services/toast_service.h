// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

//! Shows the short confirmation toast over the home screen.
class ToastService final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ToastService)

public:
    ToastService();
};
