// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

//! Short random texts that keep names apart: the archive's name and the repository folder.
class RandomService final
{
public:
    RandomService();

    //! 15 characters drawn uniformly from the 62-letter alphabet.
    [[nodiscard]] QString getRandomString();
};
