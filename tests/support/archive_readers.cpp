// SPDX-License-Identifier: MIT
#include "support/archive_readers.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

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
        QList<QByteArray> names;
        static const QByteArray key = QByteArrayLiteral("Path = ");
        for (const QByteArray &line : list.out.split('\n')) {
            if (line.startsWith(key))
                names << line.mid(key.size());
        }
        compareNames(QStringLiteral("7z l"), names, expected, problems);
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
