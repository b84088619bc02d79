// SPDX-License-Identifier: MIT
#include "support/linux_tools.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>

#ifdef Q_OS_WIN
#include <QDir>
#include <windows.h>
#endif

namespace testing {
namespace {

constexpr int patienceMs = 120000;

#ifdef Q_OS_WIN

//! The Linux path of a Windows one, as Wine maps its drives; empty outside Wine.
QString linuxPath(const QString &path)
{
    using Convert = char *(CDECL *)(LPCWSTR);
    static const auto convert = reinterpret_cast<Convert>(reinterpret_cast<void *>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!convert)
        return {};
    const std::wstring wide = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).toStdWString();
    char *unix = convert(wide.c_str());
    if (!unix)
        return {};
    const QString result = QString::fromUtf8(unix);
    ::HeapFree(::GetProcessHeap(), 0, unix);
    return result;
}

ToolRun runOnTheLinuxSide(const QString &program, const QStringList &arguments)
{
    ToolRun result;
    const QString address = qEnvironmentVariable("VELMO_LINUX_TOOLS");
    const qsizetype colon = address.lastIndexOf(u':');
    if (colon < 0) {
        result.failure =
            QStringLiteral("%1 runs on Linux: VELMO_LINUX_TOOLS names no server (tests/windows/run)")
                .arg(program);
        return result;
    }
    QJsonArray linuxArguments;
    for (const QString &argument : arguments) {
        const QString linux = QFileInfo::exists(argument) ? linuxPath(argument) : QString();
        linuxArguments.append(linux.isEmpty() ? argument : linux);
    }
    const QByteArray request = QJsonDocument(QJsonObject{{QStringLiteral("program"), program},
                                                         {QStringLiteral("arguments"), linuxArguments},
                                                         {QStringLiteral("timeout"), patienceMs / 1000}})
                                   .toJson(QJsonDocument::Compact) +
                               '\n';
    QTcpSocket socket;
    socket.connectToHost(address.left(colon), quint16(address.mid(colon + 1).toUInt()));
    if (!socket.waitForConnected(10000)) {
        result.failure =
            QStringLiteral("the Linux tools' server at %1: %2").arg(address, socket.errorString());
        return result;
    }
    socket.write(request);
    QByteArray reply;
    while (!reply.contains('\n') && socket.waitForReadyRead(patienceMs + 10000))
        reply += socket.readAll();
    reply += socket.readAll();
    const QJsonObject answer = QJsonDocument::fromJson(reply).object();
    if (answer.isEmpty()) {
        result.failure = QStringLiteral("%1 on the Linux side: no answer").arg(program);
    } else if (answer.contains(QStringLiteral("failure"))) {
        result.failure = answer.value(QStringLiteral("failure")).toString();
    } else {
        result.exitCode = answer.value(QStringLiteral("exitCode")).toInt(-1);
        result.out = QByteArray::fromBase64(answer.value(QStringLiteral("out")).toString().toLatin1());
        result.err = QByteArray::fromBase64(answer.value(QStringLiteral("err")).toString().toLatin1());
    }
    return result;
}

#endif

} // namespace

ToolRun runLinuxTool(const QString &program, const QStringList &arguments)
{
#ifdef Q_OS_WIN
    return runOnTheLinuxSide(program, arguments);
#else
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The readers print and convert names according to the locale.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    ToolRun result;
    if (!process.waitForStarted(30000)) {
        result.failure = QStringLiteral("%1 did not start: %2").arg(program, process.errorString());
        return result;
    }
    // Read as it comes: a large content would otherwise fill the pipe and stall the reader.
    while (process.state() != QProcess::NotRunning) {
        if (!process.waitForReadyRead(patienceMs) && process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
            result.failure = QStringLiteral("%1 %2 did not finish").arg(program, arguments.join(u' '));
            return result;
        }
        result.out += process.readAllStandardOutput();
    }
    result.out += process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
#endif
}

bool linuxToolAvailable(const QString &program)
{
#ifdef Q_OS_WIN
    Q_UNUSED(program)
    return !qEnvironmentVariableIsEmpty("VELMO_LINUX_TOOLS");
#else
    return !QStandardPaths::findExecutable(program).isEmpty();
#endif
}

} // namespace testing
