// SPDX-License-Identifier: MIT
#include "errors/stack_trace.h"

#include <QStringList>

#if defined(__GLIBC__) || defined(__APPLE__)
#include <cstdlib>
#include <cxxabi.h>
#include <execinfo.h>
#define VELMO_HAVE_EXECINFO 1
#elif defined(Q_OS_WIN)
#include <windows.h>
#if defined(__GNUC__)
#include <cstdlib>
#include <cxxabi.h>
#endif
#endif

namespace platform {

#if defined(Q_OS_WIN) && !defined(VELMO_HAVE_EXECINFO)
namespace {

//! The exported function of `module` that starts nearest below `offset` (an address relative to
//! the module's start), demangled, with how far past its start the offset lies; empty when the
//! module exports nothing there.
QString nearestExport(HMODULE module, quintptr offset)
{
    const auto *base = reinterpret_cast<const BYTE *>(module);
    const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE)
        return {};
    const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY &directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (directory.VirtualAddress == 0 || directory.Size == 0)
        return {};
    const auto *exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY *>(base + directory.VirtualAddress);
    const auto *functions = reinterpret_cast<const DWORD *>(base + exports->AddressOfFunctions);
    const auto *names = reinterpret_cast<const DWORD *>(base + exports->AddressOfNames);
    const auto *ordinals = reinterpret_cast<const WORD *>(base + exports->AddressOfNameOrdinals);
    DWORD best = 0;
    const char *bestName = nullptr;
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
        const DWORD start = functions[ordinals[i]];
        // An export that points into the export table forwards to another module: no code here.
        if (start >= directory.VirtualAddress && start < directory.VirtualAddress + directory.Size)
            continue;
        if (start <= offset && start > best) {
            best = start;
            bestName = reinterpret_cast<const char *>(base + names[i]);
        }
    }
    if (!bestName)
        return {};
    QString name = QString::fromLatin1(bestName);
#if defined(__GNUC__)
    // MinGW exports C++ functions by their mangled names.
    int status = -1;
    char *demangled = abi::__cxa_demangle(bestName, nullptr, nullptr, &status);
    if (status == 0 && demangled)
        name = QString::fromLatin1(demangled);
    std::free(demangled);
#endif
    return QStringLiteral("%1+0x%2").arg(name).arg(offset - best, 0, 16);
}

} // namespace
#endif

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
    // The frames come from the unwind tables every x64 module carries. A frame is named by the
    // nearest function its module exports at or below it (Qt's and Windows' own DLLs export theirs),
    // read from the export table the loaded module has in memory: the program's own functions
    // export nothing, and those frames stay "module+0xoffset", which addr2line turns into a
    // function and a line with the unstripped build.
    void *frames[64];
    const USHORT count = ::RtlCaptureStackBackTrace(DWORD(1 + skip), 64, frames, nullptr);
    QStringList lines;
    for (USHORT i = 0; i < count; ++i) {
        const auto address = reinterpret_cast<quintptr>(frames[i]);
        HMODULE module = nullptr;
        if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                      GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                  static_cast<LPCWSTR>(frames[i]), &module)) {
            lines << QStringLiteral("#%1 0x%2").arg(i).arg(address, 0, 16);
            continue;
        }
        wchar_t path[MAX_PATH];
        const DWORD length = ::GetModuleFileNameW(module, path, MAX_PATH);
        const QString file = QString::fromWCharArray(path, int(length));
        const quintptr offset = address - reinterpret_cast<quintptr>(module);
        const QString where =
            QStringLiteral("%1+0x%2").arg(file.mid(file.lastIndexOf(u'\\') + 1)).arg(offset, 0, 16);
        const QString function = nearestExport(module, offset);
        lines << (function.isEmpty() ? QStringLiteral("#%1 %2").arg(i).arg(where)
                                     : QStringLiteral("#%1 %2 (%3)").arg(i).arg(function, where));
    }
    return lines.join(u'\n');
#else
    Q_UNUSED(skip)
    return {};
#endif
}

} // namespace platform
