// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <random>

#include <QString>

//! Short random texts that keep names apart: the archive's name and the repository folder.
//! Not cryptographically secure; used on the UI thread only.
class RandomService final
{
public:
    //! Seeded by the platform, so runs differ.
    RandomService();
    //! A fixed sequence, for tests.
    explicit RandomService(std::uint64_t seed);

    //! 15 characters drawn uniformly from the 62-letter alphabet.
    [[nodiscard]] QString getRandomString();

    static constexpr char16_t alphabet[] = u"AaBbCcDdEeFfGgHhIiJjKkLlMmNnOoPpQqRrSsTtUuVvWwXxYyZz1234567890";
    static constexpr int length = 15;

private:
    std::mt19937_64 m_random;
};
