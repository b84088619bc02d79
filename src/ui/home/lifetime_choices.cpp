// SPDX-License-Identifier: MIT
#include "ui/home/lifetime_choices.h"

#include <algorithm>

#include "services/locator.h"
#include "services/settings_service.h"
#include "services/share_lifetime.h"

LifetimeChoices::LifetimeChoices(QObject *parent) : QObject(parent)
{
    connect(&locator().get<SettingsService>(), &SettingsService::changed, this, [this] {
        read();
        emit changed();
    });
    read();
}

void LifetimeChoices::read()
{
    // The screen shows on settings that work; a lifetime they cannot read is the setup page's to tell.
    const SettingsService &service = locator().get<SettingsService>();
    const std::optional<QString> text =
        service.isLoaded() ? service.settings().value(setting::shareLifetime.name) : std::nullopt;
    const ShareLifetime::Value setting =
        text ? ShareLifetime::parse(*text).value_or(ShareLifetime::byDefault) : ShareLifetime::byDefault;

    QList<ShareLifetime::Value> choices = ShareLifetime::choices();
    if (!choices.contains(setting))
        choices << setting;
    // Never outlasts every lifetime.
    std::sort(
        choices.begin(), choices.end(),
        [](const ShareLifetime::Value &a, const ShareLifetime::Value &b) { return a && (!b || *a < *b); });
    m_values.clear();
    m_labels.clear();
    for (const ShareLifetime::Value &choice : choices) {
        m_values << ShareLifetime::text(choice);
        m_labels << ShareLifetime::words(choice);
    }
    m_settingValue = ShareLifetime::text(setting);
}
