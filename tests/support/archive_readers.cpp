// SPDX-License-Identifier: MIT
#include "support/archive_readers.h"

#include <algorithm>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include "support/linux_tools.h"

namespace {

using Run = testing::ToolRun;

Run run(const QString &program, const QStringList &arguments)
{
    return testing::runLinuxTool(program, arguments);
}

QString tail(const QByteArray &text)
{
    return QString::fromUtf8(text.right(600)).trimmed();
}

QByteArray joined(const QList<ExpectedEntry> &expected)
{
    QByteArray all;
    for (const ExpectedEntry &e : expected)
        all += e.content;
    return all;
}

QString shownName(const QByteArray &name)
{
    return QStringLiteral("\"%1\" (%2)").arg(QString::fromUtf8(name), QString::fromLatin1(name.toHex()));
}

void compareNames(const QString &reader, const QList<QByteArray> &names, const QList<ExpectedEntry> &expected,
                  QStringList &problems)
{
    if (names.size() != expected.size()) {
        problems << QStringLiteral("%1 lists %2 entries, expected %3")
                        .arg(reader)
                        .arg(names.size())
                        .arg(expected.size());
        return;
    }
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names[i] != expected[i].name)
            problems << QStringLiteral("%1: entry %2 is named %3, expected %4")
                            .arg(reader)
                            .arg(i)
                            .arg(shownName(names[i]), shownName(expected[i].name));
    }
}

void compareContents(const QString &reader, const QByteArray &got, const QList<ExpectedEntry> &expected,
                     QStringList &problems)
{
    const QByteArray want = joined(expected);
    if (got == want)
        return;
    // Find the first entry whose bytes differ, for a message that points somewhere.
    qsizetype offset = 0;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const QByteArray &content = expected[i].content;
        if (got.mid(offset, content.size()) != content) {
            problems << QStringLiteral(
                            "%1: the content of entry %2 %3 differs (%4 bytes read in all, %5 expected)")
                            .arg(reader)
                            .arg(i)
                            .arg(shownName(expected[i].name))
                            .arg(got.size())
                            .arg(want.size());
            return;
        }
        offset += content.size();
    }
    problems << QStringLiteral("%1 gives %2 bytes of content, expected %3")
                    .arg(reader)
                    .arg(got.size())
                    .arg(want.size());
}

QString shownMode(quint32 mode)
{
    return QStringLiteral("0%1").arg(mode, 0, 8);
}

bool modesExpected(const QList<ExpectedEntry> &expected)
{
    return std::any_of(expected.cbegin(), expected.cend(),
                       [](const ExpectedEntry &e) { return e.mode.has_value(); });
}

// 7-Zip's listing shows a mode as ls does ("drwxr-x---"), after the MS-DOS attributes.
std::optional<quint32> modeOf7ZipAttributes(const QByteArray &attributes)
{
    const QByteArray text = attributes.split(' ').constLast();
    if (text.size() != 10 || (text[0] != 'd' && text[0] != '-'))
        return std::nullopt;
    quint32 mode = text[0] == 'd' ? 040000 : 0100000;
    for (int i = 0; i < 9; ++i) {
        if (text[1 + i] != '-')
            mode |= 1u << (8 - i);
    }
    return mode;
}

} // namespace

QStringList ArchiveReaders::checkWithPython(const QString &archive, const QList<ExpectedEntry> &expected)
{
    const Run r =
        run(QStringLiteral("python3"), {QStringLiteral(VELMO_ARCHIVE_SUPPORT_DIR "/read_zip.py"), archive});
    if (!r.failure.isEmpty())
        return {r.failure};
    if (r.exitCode != 0)
        return {QStringLiteral("zipfile failed (%1): %2").arg(r.exitCode).arg(tail(r.err))};
    const QJsonObject report = QJsonDocument::fromJson(r.out).object();
    QStringList problems;
    if (!report.value(u"firstBad").isNull())
        problems << QStringLiteral("zipfile: bad CRC in %1").arg(report.value(u"firstBad").toString());
    const QJsonArray entries = report.value(u"entries").toArray();
    QList<QByteArray> names;
    for (const auto &e : entries)
        names << QByteArray::fromHex(e.toObject().value(u"name").toString().toLatin1());
    compareNames(QStringLiteral("zipfile"), names, expected, problems);
    if (names.size() != expected.size())
        return problems;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QJsonObject e = entries[i].toObject();
        const QByteArray &content = expected[i].content;
        const QString sha =
            QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
        if (e.value(u"size").toInteger() != content.size() || e.value(u"sha256").toString() != sha)
            problems << QStringLiteral("zipfile: the content of entry %1 %2 differs (%3 bytes, expected %4)")
                            .arg(i)
                            .arg(shownName(expected[i].name))
                            .arg(e.value(u"size").toInteger())
                            .arg(content.size());
        const quint32 external = quint32(e.value(u"external").toInteger());
        if (expected[i].mode && external >> 16 != *expected[i].mode)
            problems << QStringLiteral("zipfile: entry %1 %2 has mode %3, expected %4")
                            .arg(i)
                            .arg(shownName(expected[i].name), shownMode(external >> 16),
                                 shownMode(*expected[i].mode));
        if (expected[i].name.endsWith('/') && (external & 0x10) == 0)
            problems << QStringLiteral("zipfile: the folder %1 lacks the MS-DOS folder attribute")
                            .arg(shownName(expected[i].name));
    }
    return problems;
}

QStringList ArchiveReaders::checkWithUnzip(const QString &archive, const QList<ExpectedEntry> &expected)
{
    QStringList problems;
    const Run test = run(QStringLiteral("unzip"), {QStringLiteral("-tqq"), archive});
    if (!test.failure.isEmpty() || test.exitCode != 0)
        problems << QStringLiteral("unzip -t failed (%1): %2 %3")
                        .arg(test.exitCode)
                        .arg(test.failure, tail(test.out + test.err));

    const Run list = run(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archive});
    if (!list.failure.isEmpty() || list.exitCode != 0) {
        problems << QStringLiteral("unzip -Z1 failed (%1): %2 %3")
                        .arg(list.exitCode)
                        .arg(list.failure, tail(list.err));
    } else {
        QList<QByteArray> names = list.out.split('\n');
        if (!names.isEmpty() && names.last().isEmpty())
            names.removeLast();
        compareNames(QStringLiteral("unzip -Z1"), names, expected, problems);
    }
    if (modesExpected(expected))
        problems += unpackedByUnzip(archive, expected);

    const Run extract = run(QStringLiteral("unzip"), {QStringLiteral("-p"), archive});
    if (!extract.failure.isEmpty() || extract.exitCode != 0)
        problems << QStringLiteral("unzip -p failed (%1): %2 %3")
                        .arg(extract.exitCode)
                        .arg(extract.failure, tail(extract.err));
    else
        compareContents(QStringLiteral("unzip -p"), extract.out, expected, problems);
    return problems;
}

QStringList ArchiveReaders::checkWith7Zip(const QString &archive, const QList<ExpectedEntry> &expected)
{
    QStringList problems;
    const Run test = run(QStringLiteral("7z"), {QStringLiteral("t"), QStringLiteral("-bd"), archive});
    if (!test.failure.isEmpty() || test.exitCode != 0)
        problems << QStringLiteral("7z t failed (%1): %2 %3")
                        .arg(test.exitCode)
                        .arg(test.failure, tail(test.out + test.err));

    const Run list = run(QStringLiteral("7z"),
                         {QStringLiteral("l"), QStringLiteral("-slt"), QStringLiteral("-ba"), archive});
    if (!list.failure.isEmpty() || list.exitCode != 0) {
        problems
            << QStringLiteral("7z l failed (%1): %2 %3").arg(list.exitCode).arg(list.failure, tail(list.err));
    } else {
        // One block of "Key = value" lines per entry, each beginning with its path; a folder's
        // path is listed without its "/".
        QList<QByteArray> names;
        QList<std::optional<quint32>> modes;
        static const QByteArray path = QByteArrayLiteral("Path = ");
        static const QByteArray folder = QByteArrayLiteral("Folder = +");
        static const QByteArray attributes = QByteArrayLiteral("Attributes = ");
        for (const QByteArray &line : list.out.split('\n')) {
            if (line.startsWith(path)) {
                names << line.mid(path.size());
                modes << std::nullopt;
            } else if (!names.isEmpty() && line == folder) {
                names.last() += '/';
            } else if (!names.isEmpty() && line.startsWith(attributes)) {
                modes.last() = modeOf7ZipAttributes(line.mid(attributes.size()));
            }
        }
        compareNames(QStringLiteral("7z l"), names, expected, problems);
        for (qsizetype i = 0; i < std::min(modes.size(), expected.size()); ++i) {
            if (expected[i].mode && modes[i] != expected[i].mode)
                problems << QStringLiteral("7z l: entry %1 %2 has mode %3, expected %4")
                                .arg(i)
                                .arg(shownName(expected[i].name),
                                     modes[i] ? shownMode(*modes[i]) : QStringLiteral("none"),
                                     shownMode(*expected[i].mode));
        }
    }

    const Run extract = run(QStringLiteral("7z"), {QStringLiteral("x"), QStringLiteral("-so"), archive});
    if (!extract.failure.isEmpty() || extract.exitCode != 0)
        problems << QStringLiteral("7z x failed (%1): %2 %3")
                        .arg(extract.exitCode)
                        .arg(extract.failure, tail(extract.err));
    else
        compareContents(QStringLiteral("7z x -so"), extract.out, expected, problems);
    return problems;
}

QStringList ArchiveReaders::unpackedByUnzip(const QString &archive, const QList<ExpectedEntry> &expected)
{
    QTemporaryDir into;
    if (!into.isValid())
        return {QStringLiteral("no folder to unpack into")};
    const Run unpack =
        run(QStringLiteral("unzip"), {QStringLiteral("-q"), archive, QStringLiteral("-d"), into.path()});
    if (!unpack.failure.isEmpty() || unpack.exitCode != 0)
        return {QStringLiteral("unzip -d failed (%1): %2 %3")
                    .arg(unpack.exitCode)
                    .arg(unpack.failure, tail(unpack.out + unpack.err))};

    // Every entry, and the folders above each, which unpacking makes without entries of their own.
    QHash<QByteArray, const ExpectedEntry *> wanted;
    QSet<QByteArray> above;
    for (const ExpectedEntry &e : expected) {
        wanted.insert(e.name, &e);
        const QByteArray path = e.name.endsWith('/') ? e.name.chopped(1) : e.name;
        for (qsizetype slash = path.indexOf('/'); slash >= 0; slash = path.indexOf('/', slash + 1))
            above.insert(path.left(slash + 1));
    }
    QStringList problems;
    QSet<QByteArray> found;
    const QDir root(into.path());
    QDirIterator it(into.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
#ifdef Q_OS_UNIX
        struct stat status
        {
        };
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
            problems << QStringLiteral("unzip made %1, which cannot be looked at").arg(path);
            continue;
        }
        const bool folder = S_ISDIR(status.st_mode);
        if (!folder && !S_ISREG(status.st_mode))
            problems << QStringLiteral("unzip made %1, neither a file nor a folder").arg(path);
        const std::optional<quint32> mode = quint32(status.st_mode) & 0xFFFF;
#else
        // Windows has no mode bits to read back: the type is checked, the modes only where they are.
        const QFileInfo info(path);
        const bool folder = info.isDir() && !info.isSymLink();
        if (!folder && (!info.isFile() || info.isSymLink()))
            problems << QStringLiteral("unzip made %1, neither a file nor a folder").arg(path);
        const std::optional<quint32> mode;
#endif
        const QByteArray name = root.relativeFilePath(path).toUtf8() + (folder ? "/" : "");
        found.insert(name);
        const auto entry = wanted.constFind(name);
        if (entry == wanted.constEnd()) {
            if (!above.contains(name))
                problems << QStringLiteral("unzip made %1, which no entry names").arg(shownName(name));
            continue;
        }
        const ExpectedEntry &e = **entry;
        if (e.mode && mode && *mode != *e.mode)
            problems << QStringLiteral("unzip made %1 with mode %2, expected %3")
                            .arg(shownName(name), shownMode(*mode), shownMode(*e.mode));
        if (!folder) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly) || file.readAll() != e.content)
                problems << QStringLiteral("unzip made %1 with other bytes").arg(shownName(name));
        }
    }
    for (const ExpectedEntry &e : expected) {
        if (!found.contains(e.name))
            problems << QStringLiteral("unzip did not make %1").arg(shownName(e.name));
    }
    return problems;
}

QList<ExpectedEntry> ArchiveReaders::entriesOf(const QStringList &files)
{
    QList<ExpectedEntry> entries;
    for (const QString &path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read the test input %s", qPrintable(path));
        entries.append({QFileInfo(path).fileName().toUtf8(), file.readAll()});
    }
    return entries;
}
