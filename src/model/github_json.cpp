// SPDX-License-Identifier: MIT
#include "model/github_json.h"

#include <QRegularExpression>

#include "model/create_file.h"

QByteArray GitHubJson::encode(const nlohmann::ordered_json &value)
{
    const std::string text = _checkObject(value).dump(-1, ' ', /*ensure_ascii*/ false);
    return QByteArray(text.data(), qsizetype(text.size()));
}

GitHubJson::ContentFrame GitHubJson::encodeAroundContent(const CreateFile &file)
{
    CreateFile withoutContent = file;
    withoutContent.content.clear();
    const QByteArray text = encode(withoutContent);
    // Only "path" and "message" come before it, and inside their values every quotation mark is
    // escaped, so the first unescaped key pattern is the member itself.
    static const QByteArray key = QByteArrayLiteral("\"content\":\"");
    const qsizetype at = text.indexOf(key);
    Q_ASSERT(at >= 0 && text.at(at + key.size()) == '"');
    const qsizetype split = at + key.size();
    return {text.left(split), text.mid(split)};
}

nlohmann::ordered_json GitHubJson::_checkObject(const nlohmann::ordered_json &value)
{
    if (value.is_object()) {
        nlohmann::ordered_json kept = nlohmann::ordered_json::object();
        for (const auto &[key, member] : value.items()) {
            if (!member.is_null())
                kept[key] = _checkObject(member);
        }
        return kept;
    }
    if (value.is_array()) {
        nlohmann::ordered_json elements = nlohmann::ordered_json::array();
        for (const auto &element : value)
            elements.push_back(_checkObject(element));
        return elements;
    }
    return value;
}

QString dateToGitHubIso8601(const QDateTime &dateTime)
{
    static const QRegularExpression githubDateRemoveRegExp(QStringLiteral("\\.\\d*"));
    return dateTime.toUTC().toString(Qt::ISODateWithMs).remove(githubDateRemoveRegExp);
}
