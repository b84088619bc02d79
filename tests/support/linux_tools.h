// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace testing {

//! What one run of a reader gave: its exit code (-1 when it did not end normally), its output, and
//! why it could not be run at all, if so.
struct ToolRun
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    QString failure;
};

//! Runs one of the Linux programs the tests read results with (python3, unzip, 7z, zbarimg), with
//! the C.UTF-8 locale, as a person would on the files the program wrote. Under Wine, which starts
//! Windows programs only, the reader runs on the Linux side: the request goes to the server of
//! tests/windows/run (tests/windows/linux_tools.py) named by VELMO_LINUX_TOOLS, every argument
//! that names an existing file turned into its Linux path first.
[[nodiscard]] ToolRun runLinuxTool(const QString &program, const QStringList &arguments);

//! Whether runLinuxTool can run `program`: it is installed, or under Wine the server is there.
[[nodiscard]] bool linuxToolAvailable(const QString &program);

} // namespace testing
