// SPDX-License-Identifier: MIT
#pragma once

#include <QRegularExpression>
#include <QTest>

namespace testing {

//! Makes the running test function fail on any warning of the QML engine: one that names a place
//! in a QML document (a qrc:/ or file: address, or "<Unknown File>" for a scene loaded from data),
//! a binding loop, a script error, a value that cannot be assigned, a required property left unset,
//! a type or module that cannot be found. Call it from init(): QtTest drops the patterns at the end
//! of every test function.
inline void failOnQmlWarnings()
{
    static const QRegularExpression qmlWarning(
        QStringLiteral(R"(^(qrc:|file:|<Unknown File>|QML |QQml)|\.qml:\d+|Binding loop detected|)"
                       R"((Type|Reference|Syntax|Range)Error|Unable to assign|Cannot assign|)"
                       R"(Required property|is not a type|is not installed)"));
    QTest::failOnWarning(qmlWarning);
}

} // namespace testing
