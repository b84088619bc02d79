// SPDX-License-Identifier: MIT
#include "services/github_names.h"

#include <algorithm>

#include <QStringList>

namespace {

bool isAsciiLetterOrDigit(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

bool mayNotBeInPath(QChar c)
{
    return c == u'\\' || c.category() == QChar::Other_Control;
}

} // namespace

bool GithubNames::isOwner(const QString &name)
{
    if (name.isEmpty() || name.size() > ownerMaxLength || name.front() == u'-' || name.back() == u'-' ||
        name.contains(QLatin1String("--")))
        return false;
    return std::all_of(name.cbegin(), name.cend(),
                       [](QChar c) { return isAsciiLetterOrDigit(c) || c == u'-'; });
}

bool GithubNames::isRepository(const QString &name)
{
    if (name.isEmpty() || name.size() > repositoryMaxLength || name == u"." || name == u"..")
        return false;
    return std::all_of(name.cbegin(), name.cend(), [](QChar c) {
        return isAsciiLetterOrDigit(c) || c == u'-' || c == u'_' || c == u'.';
    });
}

bool GithubNames::isPathPart(const QString &part)
{
    if (part.isEmpty() || part == u"." || part == u".." || part.contains(u'/'))
        return false;
    return std::none_of(part.cbegin(), part.cend(), mayNotBeInPath);
}

bool GithubNames::isPath(const QString &path)
{
    const QStringList parts = path.split(u'/');
    return std::all_of(parts.cbegin(), parts.cend(), isPathPart);
}

QString GithubNames::asPathPart(QString name)
{
    for (QChar &c : name) {
        if (mayNotBeInPath(c))
            c = u'_';
    }
    return name;
}
