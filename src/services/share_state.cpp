// SPDX-License-Identifier: MIT
#include "services/share_state.h"

#include <functional>

#include "services/share_lifetime.h"

namespace {

template <typename T> void change(ShareState &state, T &field, T value, void (ShareState::*changed)())
{
    if (field == value)
        return;
    field = std::move(value);
    emit std::invoke(changed, state);
}

} // namespace

ShareState::ShareState(QObject *parent) : QObject(parent) {}

void ShareState::setLoading(bool loading)
{
    change(*this, m_loading, loading, &ShareState::loadingChanged);
}

void ShareState::setZipping(bool zipping)
{
    change(*this, m_zipping, zipping, &ShareState::zippingChanged);
}

void ShareState::setLink(std::optional<QString> link)
{
    change(*this, m_link, std::move(link), &ShareState::linkChanged);
}

void ShareState::setFileName(const QString &fileName)
{
    change(*this, m_fileName, fileName, &ShareState::fileNameChanged);
}

void ShareState::setProgress(double progress)
{
    change(*this, m_progress, progress, &ShareState::progressChanged);
}

void ShareState::setPrivateRepository(bool isPrivate)
{
    change(*this, m_privateRepository, isPrivate, &ShareState::privateRepositoryChanged);
}

void ShareState::setSealNext(bool sealNext)
{
    change(*this, m_sealNext, sealNext, &ShareState::sealNextChanged);
}

void ShareState::setSealed(bool sealed, bool linkKept)
{
    if (m_sealed == sealed && m_sealedLinkKept == linkKept)
        return;
    m_sealed = sealed;
    m_sealedLinkKept = linkKept;
    emit sealedChanged();
}

void ShareState::setLifetime(std::optional<std::chrono::minutes> lifetime)
{
    change(*this, m_lifetime, lifetime, &ShareState::lifetimeChanged);
}

QString ShareState::lifetimeWords() const
{
    return ShareLifetime::words(m_lifetime);
}
