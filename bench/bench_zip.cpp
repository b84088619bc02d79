// SPDX-License-Identifier: MIT
// Builds one archive with Velmo's archive builder, as a process of its own, so the benchmark can
// time it and read its peak memory beside other archivers run the same way.
//
//     velmo_bench_zip OUT.zip ITEM...       or       velmo_bench_zip OUT.zip @LIST
//
// Each ITEM is a file, or a folder packed with its tree as a share packs it. LIST holds one path
// per line (10,000 small files do not fit every command line).
#include <cstdio>
#include <exception>

#include <QFile>
#include <QStringList>

#include "archive/zip_archive_builder.h"

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: velmo_bench_zip OUT.zip FILE|FOLDER... | @LIST\n");
        return 2;
    }
    QStringList files;
    for (int i = 2; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (!argument.startsWith(u'@')) {
            files << argument;
            continue;
        }
        QFile list(argument.mid(1));
        if (!list.open(QIODevice::ReadOnly | QIODevice::Text)) {
            std::fprintf(stderr, "velmo_bench_zip: cannot read %s\n", qPrintable(list.fileName()));
            return 2;
        }
        while (!list.atEnd()) {
            const QString line = QString::fromLocal8Bit(list.readLine()).trimmed();
            if (!line.isEmpty())
                files << line;
        }
    }
    try {
        ZipArchiveBuilder().build(QString::fromLocal8Bit(argv[1]), files);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "velmo_bench_zip: %s\n", error.what());
        return 1;
    }
    return 0;
}
