// SPDX-License-Identifier: MIT
#pragma once

class RandomService;
class ShortenerService;
class DotEnv;

//! Commits an archive into the configured GitHub repository and returns its (short) link.
class GithubService final
{
public:
    GithubService();

private:
    ShortenerService &m_shortenerService;
    RandomService &m_randomService;
    const DotEnv &m_env;
};
