// SPDX-License-Identifier: MIT
#include "services/file_service.h"

#include "services/github_service.h"
#include "services/locator.h"
#include "services/zip_service.h"

FileService::FileService()
    : m_githubService(locator().get<GithubService>()), m_zipService(locator().get<ZipService>())
{
}
