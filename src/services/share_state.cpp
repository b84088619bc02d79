// SPDX-License-Identifier: MIT
#include "services/share_state.h"

ShareState::ShareState(QObject *parent) : QObject(parent) {}

void ShareState::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

void ShareState::setZipping(bool zipping)
{
    if (m_zipping == zipping)
        return;
    m_zipping = zipping;
    emit zippingChanged();
}

void ShareState::setLink(std::optional<QString> link)
{
    if (m_link == link)
        return;
    m_link = std::move(link);
    emit linkChanged();
}

void ShareState::setFileName(const QString &fileName)
{
    if (m_fileName == fileName)
        return;
    m_fileName = fileName;
    emit fileNameChanged();
}

void ShareState::setProgress(double progress)
{
    if (m_progress == progress)
        return;
    m_progress = progress;
    emit progressChanged();
}

void ShareState::setPrivateRepository(bool isPrivate)
{
    if (m_privateRepository == isPrivate)
        return;
    m_privateRepository = isPrivate;
    emit privateRepositoryChanged();
}
