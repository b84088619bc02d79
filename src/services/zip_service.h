// SPDX-License-Identifier: MIT
#pragma once

class RandomService;

//! Packs the files of one share into a single ZIP archive in the temporary directory.
class ZipService final
{
public:
    ZipService();

private:
    RandomService &m_randomService;
};
