// SPDX-License-Identifier: MIT
#include "model/create_file.h"

namespace {

nlohmann::ordered_json textOrNull(const std::optional<QString> &text)
{
    return text ? nlohmann::ordered_json(text->toStdString()) : nlohmann::ordered_json(nullptr);
}

} // namespace

nlohmann::ordered_json CreateFile::toJson() const
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["path"] = path.toStdString();
    json["message"] = message.toStdString();
    json["content"] = content.toStdString();
    json["branch"] = textOrNull(branch);
    json["committer"] = committer.value_or(nullptr);
    return json;
}
