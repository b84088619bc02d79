// SPDX-License-Identifier: MIT
#include "services/github_service.h"

#include "platform/dotenv.h"
#include "services/locator.h"
#include "services/random_service.h"
#include "services/shortener_service.h"

namespace {

const DotEnv &loadedSettings()
{
    if (!dotenv().isLoaded())
        throw NotInitializedError(QStringLiteral("The settings have not been loaded yet"));
    return dotenv();
}

} // namespace

GithubService::GithubService()
    : m_shortenerService(locator().get<ShortenerService>()), m_randomService(locator().get<RandomService>()),
      m_env(loadedSettings())
{
}
