// SPDX-License-Identifier: MIT
#include "services/random_service.h"

#include <array>
#include <iterator>

namespace {

std::mt19937_64 platformSeededGenerator()
{
    std::random_device device;
    std::array<std::random_device::result_type, 8> entropy{};
    for (auto &word : entropy)
        word = device();
    std::seed_seq seed(entropy.begin(), entropy.end());
    return std::mt19937_64(seed);
}

} // namespace

RandomService::RandomService() : m_random(platformSeededGenerator()) {}

RandomService::RandomService(std::uint64_t seed) : m_random(seed) {}

QString RandomService::getRandomString()
{
    constexpr int alphabetSize = int(std::size(alphabet)) - 1;
    static_assert(alphabetSize == 62);
    std::uniform_int_distribution<int> index(0, alphabetSize - 1);
    QString text(length, Qt::Uninitialized);
    for (QChar &c : text)
        c = QChar(alphabet[index(m_random)]);
    return text;
}
