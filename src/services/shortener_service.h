// SPDX-License-Identifier: MIT
#pragma once

//! Asks the link-shortening service for a short form of a download address.
class ShortenerService final
{
public:
    ShortenerService();
};
