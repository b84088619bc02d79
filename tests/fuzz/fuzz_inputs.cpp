// SPDX-License-Identifier: MIT
#include "fuzz_inputs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <set>

#include "platform/dotenv.h"
#include "platform/network_errors.h"
#include "platform/settings_file.h"
#include "services/contents_upload.h"
#include "services/github_errors.h"
#include "services/github_service.h"
#include "services/shortener_protocols.h"
#include "services/shortener_service.h"

namespace {

QString unexpected(const std::exception &error)
{
    return QStringLiteral("unexpected exception: ") + QString::fromUtf8(error.what());
}

// The setup page's save: whatever the file held, the three values read back as saved and every
// line but the three it rewrote stays where it was, byte for byte.
QString savedKeepingOtherLines(const QString &text)
{
    const DotEnv::Entries values{{QStringLiteral("GITHUB_TOKEN"), QStringLiteral("github_pat_F1")},
                                 {QStringLiteral("GITHUB_USERNAME"), QStringLiteral("someone")},
                                 {QStringLiteral("GITHUB_REPO_NAME"), QStringLiteral("files")}};
    const QString saved = SettingsFile::withValues(text, values);
    const DotEnv::Entries read = DotEnv::parse(saved);
    for (const auto &value : values) {
        if (std::find(read.cbegin(), read.cend(), value) == read.cend())
            return QStringLiteral("%1 did not read back as saved").arg(value.first);
    }
    const QStringList before = text.split(u'\n');
    const QStringList after = saved.split(u'\n');
    std::set<QString> seen;
    for (qsizetype i = 0; i < before.size(); ++i) {
        // The last piece of a file that ends with a line end is no line.
        if (i == before.size() - 1 && before.at(i).isEmpty())
            break;
        const std::optional<QString> key = DotEnv::keyOfLine(before.at(i));
        const bool rewritten = key && seen.insert(*key).second &&
                               std::any_of(values.cbegin(), values.cend(),
                                           [&](const auto &value) { return value.first == *key; });
        if (!rewritten && (i >= after.size() || after.at(i) != before.at(i)))
            return QStringLiteral("saving changed line %1, which holds none of the saved keys").arg(i + 1);
    }
    return {};
}

} // namespace

QString FuzzInputs::dotEnvText(const QByteArray &input)
{
    try {
        const QString text = QString::fromUtf8(input);
        const DotEnv::Entries entries = DotEnv::parse(text);
        std::set<QString> keys;
        for (const auto &[key, value] : entries) {
            if (key.isEmpty())
                return QStringLiteral("an empty key");
            if (key != key.trimmed())
                return QStringLiteral("a key with surrounding white space: \"%1\"").arg(key);
            if (key.contains(u'='))
                return QStringLiteral("a key holding \"=\": \"%1\"").arg(key);
            if (!keys.insert(key).second)
                return QStringLiteral("the key \"%1\" twice").arg(key);
        }
        // A file saved with Windows line ends must give the same settings.
        QString crlf = text;
        crlf.replace(u'\n', QStringLiteral("\r\n"));
        if (DotEnv::parse(crlf) != entries)
            return QStringLiteral("carriage returns at line ends changed the entries");
        DotEnv::Lines lines;
        (void)DotEnv::parse(text, lines);
        const qsizetype lineCount = text.count(u'\n') + 1;
        for (const DotEnv::LineProblem &problem : lines.problems) {
            if (problem.line < 1 || problem.line > lineCount || !keys.contains(problem.key))
                return QStringLiteral("a problem on line %1 of %2, for \"%3\"")
                    .arg(problem.line)
                    .arg(lineCount)
                    .arg(problem.key);
        }
        return savedKeepingOtherLines(text);
    } catch (const std::exception &error) {
        return unexpected(error);
    }
}

QString FuzzInputs::githubReply(const QByteArray &input)
{
    const qsizetype firstBreak = input.indexOf('\n');
    const qsizetype secondBreak = firstBreak < 0 ? -1 : input.indexOf('\n', firstBreak + 1);
    const int status = input.left(firstBreak < 0 ? input.size() : firstBreak).trimmed().toInt();
    const QByteArray retryAfter =
        firstBreak < 0 ? QByteArray()
                       : input.mid(firstBreak + 1, secondBreak < 0 ? -1 : secondBreak - firstBreak - 1);
    const QByteArray body = secondBreak < 0 ? QByteArray() : input.mid(secondBreak + 1);
    GithubReply reply;
    reply.status = status;
    reply.body = body;
    reply.headers = {{"Retry-After", retryAfter}};
    const GithubErrors::Context context{GithubErrors::Route::Contents, QStringLiteral("octo/files"), 1234};
    try {
        const QString url = ContentsUpload::createdFromReply(reply, context).downloadUrl;
        if (status < 200 || status > 299)
            return QStringLiteral("a download address from a reply with status %1").arg(status);
        if (url.isEmpty())
            return QStringLiteral("an empty download address");
    } catch (const ReplyError &error) {
        if (error.status() != status)
            return QStringLiteral("a ReplyError with status %1 for a reply with status %2")
                .arg(error.status())
                .arg(status);
        // One line a person can read: a toast has no room for more, nor for a control character.
        const QString text = error.message();
        if (text.trimmed().isEmpty() || text != text.simplified())
            return QStringLiteral("an unreadable failure: %1").arg(text);
    } catch (const NetworkError &error) {
        if (status > 0)
            return QStringLiteral("no answer read into a reply with status %1: %2")
                .arg(status)
                .arg(error.message());
    } catch (const std::exception &error) {
        return unexpected(error);
    }
    return {};
}

QString FuzzInputs::shortenerReply(const QByteArray &input)
{
    try {
        const std::optional<QString> link = ShortenerProtocols::classicLink(input);
        // An empty link would end a successful upload with nothing to share.
        if (link && link->trimmed().isEmpty())
            return QStringLiteral("an empty short link");
    } catch (const ReplyError &error) {
        if (error.status() != 201)
            return QStringLiteral("a ReplyError with status %1 for a 201 reply").arg(error.status());
        if (!error.message().startsWith(u"The link shortener"))
            return QStringLiteral("an unreadable failure: %1").arg(error.message());
    } catch (const std::exception &error) {
        return unexpected(error);
    }
    return {};
}

int FuzzInputs::runForFuzzer(QString (*check)(const QByteArray &), const std::uint8_t *data, std::size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString problem = check(input);
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "finding: %s\n", problem.toUtf8().constData());
        std::abort();
    }
    return 0;
}
