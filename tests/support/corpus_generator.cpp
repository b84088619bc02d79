// SPDX-License-Identifier: MIT
#include "support/corpus_generator.h"

#include <algorithm>
#include <random>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

using Rng = std::mt19937_64;

int pick(Rng &rng, int from, int to)
{
    return std::uniform_int_distribution<int>(from, to)(rng);
}

bool chance(Rng &rng, double p)
{
    return std::bernoulli_distribution(p)(rng);
}

template <typename List> const auto &oneOf(Rng &rng, const List &list)
{
    return list[size_t(pick(rng, 0, int(std::size(list)) - 1))];
}

const char *const words[] = {"report", "photo",  "notes", "archive", "data", "README", "invoice", "draft",
                             "image",  "backup", "song",  "video",   "plan", "a",      "x"};
const char *const extensions[] = {".txt", ".pdf", ".jpg",  ".tar.gz", ".bin",
                                  ".md",  "",     ".json", ".c",      ".v2.final.docx"};
const char *const odd[] = {" ", "  ", "#", "?", "%", "&", "+", "'", "\"", "(",  ")",
                           "[", "]",  "{", "}", "!", "@", "$", "^", "=",  ",",  ";",
                           "~", "`",  "-", "_", "*", ":", "|", "<", ">",  "%20"};
const char *const foreign[] = {"é", "ß",       "Ünïcødé", "日本語",   "Привет", "☄️", "e\u0301",
                               "😀", "العربية", "ñandú",   "Ελληνικά", "한국어", "ﬁ",      "\u00a0"};

// A name that is never "." or "..", never holds "/", NUL or a line break, and stays under the usual
// 255-byte limit of a file name.
QString nameFor(Rng &rng, QByteArray &entryName)
{
    QString name;
    const int style = pick(rng, 0, 9);
    switch (style) {
    case 0: // with spaces and punctuation
        name = QString::fromUtf8(oneOf(rng, words)) + QString::fromUtf8(oneOf(rng, odd)) +
               QString::fromUtf8(oneOf(rng, words)) + QString::fromUtf8(oneOf(rng, odd));
        break;
    case 1: // outside ASCII
        name = QString::fromUtf8(oneOf(rng, foreign)) + QString::fromUtf8(oneOf(rng, words)) +
               QString::fromUtf8(oneOf(rng, foreign));
        break;
    case 2: // hidden or looking like an option
        name = QString::fromUtf8(chance(rng, 0.5) ? "." : "-") + QString::fromUtf8(oneOf(rng, words));
        break;
    case 3: { // long, close to the limit in bytes
        const QString unit = QString::fromUtf8(chance(rng, 0.5) ? "long-" : "長い");
        while ((name + unit).toUtf8().size() <= 240)
            name += unit;
        break;
    }
#ifndef Q_OS_WIN
    case 4: { // back-slashes, which the archive turns into "/" with harmless parts
        const char *const parts[] = {"..", ".", "", "dir", "x", "é"};
        QStringList pieces;
        QStringList safe;
        const int count = pick(rng, 2, 4);
        for (int i = 0; i < count; ++i) {
            QString piece = QString::fromUtf8(oneOf(rng, parts));
            if (i == count - 1 && chance(rng, 0.7))
                piece += QStringLiteral(".txt");
            pieces << piece;
            safe << (piece.isEmpty() || piece == u"." || piece == u".." ? QStringLiteral("_") : piece);
        }
        entryName = safe.join(u'/').toUtf8();
        return pieces.join(u'\\');
    }
#endif
    default:
        name = QString::fromUtf8(oneOf(rng, words));
        break;
    }
    name += QString::fromUtf8(oneOf(rng, extensions));
    if (name == u"." || name == u"..")
        name += u'_';
#ifdef Q_OS_WIN
    // Only names a file on Windows can have: there a back-slash parts folders, and the rest of
    // what Windows refuses becomes "_".
    static const QRegularExpression refused(QStringLiteral(R"([<>:"\\|?*]|[. ]$)"));
    name.replace(refused, QStringLiteral("_"));
#endif
    entryName = name.toUtf8();
    return name;
}

QByteArray contentFor(Rng &rng, qint64 room, bool many)
{
    const int kind = many ? pick(rng, 0, 3) : pick(rng, 0, 7);
    qint64 size = 0;
    switch (kind) {
    case 0:
        return {};
    case 1:
        size = pick(rng, 1, 64);
        break;
    case 2:
    case 3:
        size = pick(rng, 65, 4096);
        break;
    case 4:
    case 5:
        size = pick(rng, 4097, 256 * 1024);
        break;
    default: // several MB
        size = pick(rng, 1 << 20, 6 << 20);
        break;
    }
    size = std::min(size, room);
    QByteArray bytes(size, Qt::Uninitialized);
    const int texture = pick(rng, 0, 3);
    if (texture == 0) { // incompressible
        for (qint64 i = 0; i < size; ++i)
            bytes[i] = char(rng());
    } else if (texture == 1) { // text
        qint64 i = 0;
        while (i < size) {
            const QByteArray word = QByteArray(oneOf(rng, words)) + (chance(rng, 0.1) ? "\n" : " ");
            for (char c : word) {
                if (i < size)
                    bytes[i++] = c;
            }
        }
    } else if (texture == 2) { // long runs
        const char fill = char(rng());
        bytes.fill(fill);
        for (qint64 i = 0; i < size; i += pick(rng, 1, 4096))
            bytes[i] = char(rng());
    } else { // a repeating pattern with noise
        const int period = pick(rng, 1, 300);
        for (qint64 i = 0; i < size; ++i)
            bytes[i] = chance(rng, 0.02) ? char(rng()) : char((i % period) * 7);
    }
    return bytes;
}

} // namespace

CorpusGenerator::CorpusGenerator(std::uint64_t seed, int maxFiles, qint64 maxBytes)
    : m_seed(seed), m_maxFiles(std::max(1, maxFiles)), m_maxBytes(maxBytes)
{
}

QList<CorpusFile> CorpusGenerator::generate(const QString &folder)
{
    Rng rng(m_seed);
    // Every third seed is a round of many small files, so a few consecutive seeds cover both shapes.
    const bool many = m_seed % 3 == 0;
    const int count = many ? pick(rng, m_maxFiles / 2, m_maxFiles) : pick(rng, 1, std::min(m_maxFiles, 40));
    qint64 room = m_maxBytes;

    QList<CorpusFile> files;
    for (int i = 0; i < count; ++i) {
        // The same file listed again, as a careless drop would.
        if (!files.isEmpty() && chance(rng, 0.03)) {
            files.append(files[pick(rng, 0, int(files.size()) - 1)]);
            continue;
        }
        CorpusFile file;
        // Each file in a folder of its own, so base names can repeat.
        const QString dir = QStringLiteral("%1/%2").arg(folder).arg(i);
        QDir().mkpath(dir);
        QString name;
        if (!files.isEmpty() && chance(rng, 0.08)) {
            const CorpusFile &earlier = files[pick(rng, 0, int(files.size()) - 1)];
            name = earlier.path.section(u'/', -1);
            file.entry.name = earlier.entry.name;
        } else {
            name = nameFor(rng, file.entry.name);
        }
        file.path = dir + u'/' + name;
        file.entry.content = contentFor(rng, room, many);
        room -= file.entry.content.size();
        QFile out(file.path);
        if (!out.open(QIODevice::WriteOnly) || out.write(file.entry.content) != file.entry.content.size())
            qFatal("cannot write the corpus file %s: %s", qPrintable(file.path),
                   qPrintable(out.errorString()));
        files.append(file);
    }
    return files;
}
