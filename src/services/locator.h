// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>

#include <QString>
#include <QStringList>

#include "errors/errors.h"

//! The process-wide registry of lazily created singletons, keyed by type: services find each other
//! only through it. A service is constructed on the first get and kept until the process ends.
class Locator final
{
public:
    template <typename T> using Factory = std::function<std::unique_ptr<T>()>;

    Locator() = default;
    Locator(const Locator &) = delete;
    Locator &operator=(const Locator &) = delete;

    //! Records the factory and constructs nothing; a second registration of T is refused.
    template <typename T>
    void registerLazySingleton(Factory<T> factory, QString typeName = defaultTypeName<T>())
    {
        const std::type_index key(typeid(T));
        if (m_entries.contains(key))
            throw ArgumentError(QStringLiteral("Type %1 is already registered").arg(typeName));
        Entry entry;
        entry.name = std::move(typeName);
        entry.factory = [factory = std::move(factory)]() -> std::shared_ptr<void> {
            return std::shared_ptr<T>(factory());
        };
        m_entries.emplace(key, std::move(entry));
        m_order.push_back(key);
    }

    //! Records `instance`, made before the registry was filled (the settings, read first of all),
    //! to be handed out as it is: it is never made again (renew() refuses it) and is not among the
    //! constructed types; a second registration of T is refused.
    template <typename T>
    void registerInstance(std::unique_ptr<T> instance, QString typeName = defaultTypeName<T>())
    {
        const std::type_index key(typeid(T));
        if (m_entries.contains(key))
            throw ArgumentError(QStringLiteral("Type %1 is already registered").arg(typeName));
        Entry entry;
        entry.name = std::move(typeName);
        entry.instance = std::shared_ptr<T>(std::move(instance));
        m_entries.emplace(key, std::move(entry));
        m_order.push_back(key);
    }

    //! The one instance of T, constructing it (and whatever its constructor asks for) on first use.
    //! A failing factory leaves the entry empty, so the next get runs it again.
    template <typename T> [[nodiscard]] T &get()
    {
        return *static_cast<T *>(getRaw(std::type_index(typeid(T))));
    }

    template <typename T> [[nodiscard]] bool isRegistered() const
    {
        return m_entries.contains(std::type_index(typeid(T)));
    }

    template <typename T> [[nodiscard]] bool isConstructed() const
    {
        const auto it = m_entries.find(std::type_index(typeid(T)));
        return it != m_entries.end() && it->second.instance;
    }

    //! Makes T again from its factory on the next get. The instance made so far is no longer handed
    //! out but lives on until reset(), so work that began with it finishes with it. Nothing happens
    //! when T has not been made yet; ArgumentError for a type registered as an instance.
    template <typename T> void renew() { renewRaw(std::type_index(typeid(T))); }

    //! Names of the registered types in registration order.
    [[nodiscard]] QStringList registeredNames() const;
    //! Names of the types the registry has made and hands out now, in order of construction.
    [[nodiscard]] const QStringList &constructionOrder() const { return m_constructed; }

    //! Drops every entry and instance; tests start each case from an empty registry.
    void reset();

private:
    struct Entry
    {
        QString name;
        std::function<std::shared_ptr<void>()> factory;
        std::shared_ptr<void> instance;
    };

    template <typename T> static QString defaultTypeName()
    {
        if constexpr (requires { T::staticMetaObject.className(); })
            return QString::fromLatin1(T::staticMetaObject.className());
        else
            return QString::fromLatin1(typeid(T).name());
    }

    void *getRaw(std::type_index key);
    void renewRaw(std::type_index key);

    std::unordered_map<std::type_index, Entry> m_entries;
    std::vector<std::type_index> m_order;
    std::vector<std::type_index> m_constructedKeys;
    QStringList m_constructed;
    //! Instances replaced by renew(), oldest first.
    std::vector<std::shared_ptr<void>> m_retired;
};

//! The process-wide registry.
[[nodiscard]] Locator &locator();
