// SPDX-License-Identifier: MIT
#include "services/locator.h"

#include <algorithm>
#include <exception>

#include "services/logger.h"

void *Locator::getRaw(std::type_index key)
{
    const auto it = m_entries.find(key);
    if (it == m_entries.end())
        throw ArgumentError(QStringLiteral("Type %1 is not registered").arg(QString::fromLatin1(key.name())));
    if (!it->second.instance) {
        // The factory may itself get other services, which may rehash the map: keep no reference
        // into it while the factory runs.
        const auto factory = it->second.factory;
        try {
            auto instance = factory();
            m_entries.at(key).instance = std::move(instance);
            m_constructed << m_entries.at(key).name;
            m_constructedKeys.push_back(key);
        } catch (...) {
            const QString name = m_entries.at(key).name;
            const QString trace = stackTraceOf(std::current_exception());
            logger().print(
                {QStringLiteral("Error while creating ") + name, QStringLiteral("Stack trace:\n ") + trace});
            throw;
        }
    }
    return m_entries.at(key).instance.get();
}

void Locator::renewRaw(std::type_index key)
{
    const auto it = m_entries.find(key);
    if (it == m_entries.end())
        throw ArgumentError(QStringLiteral("Type %1 is not registered").arg(QString::fromLatin1(key.name())));
    if (!it->second.factory)
        throw ArgumentError(
            QStringLiteral("Type %1 was registered as made: it cannot be made again").arg(it->second.name));
    if (!it->second.instance)
        return;
    m_retired.push_back(std::move(it->second.instance));
    it->second.instance.reset();
    const auto position = std::find(m_constructedKeys.begin(), m_constructedKeys.end(), key);
    m_constructed.removeAt(position - m_constructedKeys.begin());
    m_constructedKeys.erase(position);
}

QStringList Locator::registeredNames() const
{
    QStringList names;
    for (const auto &key : m_order)
        names << m_entries.at(key).name;
    return names;
}

void Locator::reset()
{
    // A service may hold references to those it was built from: destroy newest first.
    for (auto key = m_constructedKeys.rbegin(); key != m_constructedKeys.rend(); ++key)
        m_entries.at(*key).instance.reset();
    while (!m_retired.empty())
        m_retired.pop_back();
    m_entries.clear();
    m_order.clear();
    m_constructed.clear();
    m_constructedKeys.clear();
}

Locator &locator()
{
    static Locator instance;
    return instance;
}
