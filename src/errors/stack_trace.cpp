// SPDX-License-Identifier: MIT
#include "errors/stack_trace.h"

#include <QStringList>

#if defined(__GLIBC__) || defined(__APPLE__)
#include <cstdlib>
#include <cxxabi.h>
#include <execinfo.h>
#define VELMO_HAVE_EXECINFO 1
#elif defined(Q_OS_WIN)
#include <cstdlib>
#include <mutex>
// windows.h first: the others need what it declares.
#include <windows.h>

#include <dbghelp.h>
#if defined(__GNUC__)
#include <cxxabi.h>
#endif
#endif

namespace platform {

QString captureStackTrace(int skip)
{
#ifdef VELMO_HAVE_EXECINFO
    void *frames[64];
    const int count = ::backtrace(frames, 64);
    char **symbols = ::backtrace_symbols(frames, count);
    if (!symbols)
        return {};
    QStringList lines;
    // Frame 0 is this function itself.
    for (int i = 1 + skip, n = 0; i < count; ++i, ++n) {
        QString line = QString::fromLocal8Bit(symbols[i]);
        // glibc writes "module(mangled+0x12) [0xaddr]"; show the demangled name where there is one.
        const qsizetype open = line.indexOf(u'('), plus = line.indexOf(u'+', open);
        if (open >= 0 && plus > open + 1) {
            const QByteArray mangled = line.mid(open + 1, plus - open - 1).toLatin1();
            int status = -1;
            char *demangled = abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status);
            if (status == 0 && demangled)
                line = QStringLiteral("%1 (%2)").arg(QString::fromLatin1(demangled), line.left(open));
            std::free(demangled);
        }
        lines << QStringLiteral("#%1 %2").arg(n).arg(line);
    }
    std::free(symbols);
    return lines.join(u'\n');
#elif defined(Q_OS_WIN)
    // The frames come from the unwind tables every x64 module carries. Names come from DbgHelp,
    // which knows a module's exported functions (Qt's, Windows' own) but not the program's own
    // functions once the program is stripped: those frames are "module+0xoffset", which
    // `addr2line -e velmo.exe` turns into a function and a line with the unstripped build.
    void *frames[64];
    const USHORT count = ::RtlCaptureStackBackTrace(DWORD(1 + skip), 64, frames, nullptr);
    // DbgHelp is not thread-safe; every caller shares its one session of the process.
    static std::mutex dbghelp;
    const std::lock_guard lock(dbghelp);
    const HANDLE process = ::GetCurrentProcess();
    static const bool symbols = [process] {
        ::SymSetOptions(SYMOPT_DEFERRED_LOADS | SYMOPT_UNDNAME);
        return ::SymInitializeW(process, nullptr, TRUE) != FALSE;
    }();
    QStringList lines;
    for (USHORT i = 0; i < count; ++i) {
        const auto address = reinterpret_cast<DWORD64>(frames[i]);
        QString where = QStringLiteral("0x%1").arg(address, 0, 16);
        HMODULE module = nullptr;
        if (::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                     GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                 static_cast<LPCWSTR>(frames[i]), &module)) {
            wchar_t path[MAX_PATH];
            const DWORD length = ::GetModuleFileNameW(module, path, MAX_PATH);
            const QString file = QString::fromWCharArray(path, int(length));
            where = QStringLiteral("%1+0x%2")
                        .arg(file.mid(file.lastIndexOf(u'\\') + 1))
                        .arg(address - reinterpret_cast<DWORD64>(module), 0, 16);
        }
        QString function;
        alignas(SYMBOL_INFOW) char buffer[sizeof(SYMBOL_INFOW) + 256 * sizeof(wchar_t)] = {};
        auto *symbol = reinterpret_cast<SYMBOL_INFOW *>(buffer);
        symbol->SizeOfStruct = sizeof(SYMBOL_INFOW);
        symbol->MaxNameLen = 255;
        DWORD64 displacement = 0;
        if (symbols && ::SymFromAddrW(process, address, &displacement, symbol)) {
            function = QString::fromWCharArray(symbol->Name, int(symbol->NameLen));
#if defined(__GNUC__)
            // MinGW's exports keep their C++ names mangled, which DbgHelp cannot undo.
            int status = -1;
            char *demangled = abi::__cxa_demangle(function.toLatin1().constData(), nullptr, nullptr, &status);
            if (status == 0 && demangled)
                function = QString::fromLatin1(demangled);
            std::free(demangled);
#endif
            function += QStringLiteral("+0x%1 ").arg(displacement, 0, 16);
        }
        lines << QStringLiteral("#%1 %2(%3)").arg(i).arg(function, where);
    }
    return lines.join(u'\n');
#else
    Q_UNUSED(skip)
    return {};
#endif
}

} // namespace platform
