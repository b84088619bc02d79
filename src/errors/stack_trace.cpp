// SPDX-License-Identifier: MIT
#include "errors/stack_trace.h"

#include <QStringList>

#if defined(__GLIBC__) || defined(__APPLE__)
#include <cstdlib>
#include <cxxabi.h>
#include <execinfo.h>
#define VELMO_HAVE_EXECINFO 1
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
#else
    Q_UNUSED(skip)
    return {};
#endif
}

} // namespace platform
