// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#ifdef Q_OS_WIN
#include <QStringList>

#include "platform/os.h"
// windows.h first: the others need what it declares.
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>
#else
#include <filesystem>
#endif

namespace testing {

//! What lets anyone but the file's owner at the file at `path`, in words for a failed check; empty
//! when only its owner may read and write it. On Unix that is its mode, 0600 or nothing. Windows
//! has no mode: the file's access list must be protected (nothing inherited from its folder) and
//! allow the running user alone. Wine keeps no access list of a file's own: it turns the one given
//! into the file's Unix mode and reads that back as a list that always allows SYSTEM and is never
//! protected, so under Wine the check is that nobody but the user and SYSTEM is let in (a file
//! written without a list of its own lets everyone read).
[[nodiscard]] inline QString whoElseMayReadOrWrite(const QString &path)
{
#ifdef Q_OS_WIN
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const std::wstring file = path.toStdWString();
    if (::GetNamedSecurityInfoW(file.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        return QStringLiteral("its access list cannot be read");
    QStringList problems;
    const bool wine = platform::runsUnderWine();
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (!wine &&
        (!::GetSecurityDescriptorControl(descriptor, &control, &revision) || !(control & SE_DACL_PROTECTED)))
        problems << QStringLiteral("it inherits its folder's access list");
    PSID system = nullptr;
    ::ConvertStringSidToSidW(L"S-1-5-18", &system);
    HANDLE token = nullptr;
    char user[SECURITY_MAX_SID_SIZE + sizeof(TOKEN_USER)] = {};
    DWORD size = sizeof(user);
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token) ||
        !::GetTokenInformation(token, TokenUser, user, size, &size))
        problems << QStringLiteral("the running user is unknown");
    if (token)
        ::CloseHandle(token);
    const PSID self = reinterpret_cast<TOKEN_USER *>(user)->User.Sid;
    if (!dacl) {
        problems << QStringLiteral("it has no access list: everyone may open it");
    } else {
        for (DWORD i = 0; i < dacl->AceCount; ++i) {
            void *ace = nullptr;
            if (!::GetAce(dacl, i, &ace))
                continue;
            const auto *header = static_cast<ACE_HEADER *>(ace);
            if (header->AceType != ACCESS_ALLOWED_ACE_TYPE)
                continue;
            const PSID sid = &static_cast<ACCESS_ALLOWED_ACE *>(ace)->SidStart;
            if ((self && ::EqualSid(sid, self)) || (wine && system && ::EqualSid(sid, system)))
                continue;
            wchar_t *text = nullptr;
            ::ConvertSidToStringSidW(sid, &text);
            problems << QStringLiteral("%1 is allowed in").arg(QString::fromWCharArray(text ? text : L"?"));
            ::LocalFree(text);
        }
    }
    ::LocalFree(system);
    ::LocalFree(descriptor);
    return problems.join(QStringLiteral("; "));
#else
    using std::filesystem::perms;
    const perms mode = std::filesystem::status(path.toStdString()).permissions();
    if (mode == (perms::owner_read | perms::owner_write))
        return {};
    return QStringLiteral("its mode is %1").arg(int(mode), 4, 8, QChar(u'0'));
#endif
}

} // namespace testing
