// SPDX-License-Identifier: MIT
#include "platform/owner_only_save.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include "errors/errors.h"

#ifdef Q_OS_WIN
#include <QRandomGenerator>

#include <algorithm>
#include <memory>

// windows.h first: the others need what it declares.
#include <windows.h>

#include <sddl.h>
#endif

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <unistd.h>
#endif

namespace {

[[noreturn]] void failToWrite(const QString &what, const QString &path, const QString &why)
{
    throw FileSystemError(
        QStringLiteral("Cannot write the %1 %2: %3").arg(what, QDir::toNativeSeparators(path), why), why);
}

#ifdef Q_OS_WIN

QString lastWindowsError()
{
    return qt_error_string(int(::GetLastError()));
}

//! The running user's security identifier in its text form ("S-1-5-21-...").
QString currentUserSid()
{
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    const auto buffer = std::make_unique<char[]>(size);
    QString sid;
    if (::GetTokenInformation(token, TokenUser, buffer.get(), size, &size)) {
        wchar_t *text = nullptr;
        if (::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER *>(buffer.get())->User.Sid, &text)) {
            sid = QString::fromWCharArray(text);
            ::LocalFree(text);
        }
    }
    ::CloseHandle(token);
    return sid;
}

// Windows has no mode bits: who may read a file is its access control list, which a new file
// inherits from its folder (in the user's profile: the user, SYSTEM and the Administrators). The
// file is made with a protected list instead ("P": nothing inherited) of one entry, full access
// for the user, so it is the user's alone from its first byte; the rename over the old file on the
// same volume keeps the list.
void saveOwnerOnlyOnWindows(const QString &path, const QByteArray &bytes, const QString &what)
{
    const QString sid = currentUserSid();
    if (sid.isEmpty())
        failToWrite(what, path, QStringLiteral("the user's identity cannot be read: ") + lastWindowsError());
    const QString sddl = QStringLiteral("D:P(A;;FA;;;%1)").arg(sid);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(reinterpret_cast<LPCWSTR>(sddl.utf16()),
                                                                SDDL_REVISION_1, &descriptor, nullptr))
        failToWrite(what, path, lastWindowsError());
    const std::unique_ptr<void, decltype(&::LocalFree)> ownedDescriptor(descriptor, &::LocalFree);
    SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE};

    const QString target = QDir::toNativeSeparators(path);
    const QString temporary = QStringLiteral("%1.%2.tmp")
                                  .arg(target)
                                  .arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'));
    const auto wide = [](const QString &text) {
        return reinterpret_cast<LPCWSTR>(text.utf16());
    };
    const HANDLE file = ::CreateFileW(wide(temporary), GENERIC_WRITE, 0, &attributes, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        failToWrite(what, path, lastWindowsError());
    const auto abandon = [&](const QString &why) {
        ::CloseHandle(file);
        ::DeleteFileW(wide(temporary));
        failToWrite(what, path, why);
    };
    qsizetype written = 0;
    while (written < bytes.size()) {
        DWORD n = 0;
        const auto chunk = DWORD(std::min<qsizetype>(bytes.size() - written, 1 << 30));
        if (!::WriteFile(file, bytes.constData() + written, chunk, &n, nullptr) || n == 0)
            abandon(lastWindowsError());
        written += qsizetype(n);
    }
    if (!::FlushFileBuffers(file))
        abandon(lastWindowsError());
    ::CloseHandle(file);
    if (!::MoveFileExW(wide(temporary), wide(target), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const QString why = lastWindowsError();
        ::DeleteFileW(wide(temporary));
        failToWrite(what, path, why);
    }
}

#endif

} // namespace

void platform::saveOwnerOnly(const QString &path, const QByteArray &bytes, const QString &what)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw FileSystemError(QStringLiteral("Cannot make the folder %1 for the %2")
                                  .arg(QDir::toNativeSeparators(folder), what));
#ifdef Q_OS_WIN
    saveOwnerOnlyOnWindows(path, bytes, what);
#else
    // Until commit() the old file is untouched; a failure before it leaves the temporary file to
    // QSaveFile's destructor, which removes it.
    QSaveFile file(path);
    const auto fail = [&](const QString &why) {
        failToWrite(what, path, why);
    };
    // Unbuffered: every write reaches the file system here and says how it went. A buffered one
    // fails only when closed, inside commit(), and Qt 6.4's commit() then still renames the
    // truncated file over the old one and answers true.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(file.errorString());
    // Owner-only before anything is in it; the rename keeps that.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        fail(QStringLiteral("its permissions cannot be set to the owner's only"));
    // A write cut short by a full disk reports no error of its own: the rest is written again, and
    // that write says why it cannot be.
    qsizetype written = 0;
    while (written < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0)
            fail(file.error() != QFileDevice::NoError ? file.errorString()
                                                      : QStringLiteral("the file system took no more"));
        written += qsizetype(n);
    }
#ifdef Q_OS_UNIX
    // commit() syncs as well but does not look at the answer; a file system that only finds out at
    // the sync that it is full (network and copy-on-write ones) says so here.
    if (::fsync(file.handle()) != 0)
        fail(QString::fromLocal8Bit(std::strerror(errno)));
#endif
    if (!file.commit())
        fail(file.errorString());
#endif
}
