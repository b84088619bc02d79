// SPDX-License-Identifier: MIT
#include "ui/setup/setup_form.h"

#include "errors/errors.h"
#include "providers/guarded_run.h"
#include "services/locator.h"
#include "services/logger.h"
#include "services/repository_check.h"
#include "services/settings_service.h"
#include "services/share_lifetime.h"

namespace {

SettingsService &settingsService()
{
    return locator().get<SettingsService>();
}

//! The loaded value of `key`, trimmed; "" when the settings hold none.
QString loadedValue(SettingKey<QString> key)
{
    const SettingsService &service = settingsService();
    if (!service.isLoaded())
        return {};
    return service.settings().value(key.name).value_or(QString());
}

//! The three values the page keeps, as the settings file writes them.
DotEnv::Entries formValues(const QString &token, const QString &owner, const QString &repo)
{
    return {{setting::githubToken.name, token},
            {setting::githubUsername.name, owner.trimmed()},
            {setting::githubRepoName.name, repo.trimmed()}};
}

} // namespace

SetupForm::SetupForm(QObject *parent) : QObject(parent) {}

QString SetupForm::savedOwner() const
{
    return loadedValue(setting::githubUsername);
}

QString SetupForm::savedRepo() const
{
    return loadedValue(setting::githubRepoName);
}

bool SetupForm::hasSavedToken() const
{
    return !loadedValue(setting::githubToken).isEmpty();
}

QString SetupForm::savedLifetime() const
{
    const SettingsService &service = settingsService();
    const std::optional<QString> saved =
        service.isLoaded() ? service.settings().value(setting::shareLifetime.name) : std::nullopt;
    return saved.value_or(ShareLifetime::text(ShareLifetime::byDefault));
}

QString SetupForm::settingsPath() const
{
    return settingsService().file().path();
}

QString SetupForm::tokenOrSaved(const QString &typed) const
{
    const QString token = typed.trimmed();
    return token.isEmpty() ? loadedValue(setting::githubToken) : token;
}

QString SetupForm::missingField(const QString &token, const QString &owner, const QString &repo) const
{
    if (token.isEmpty())
        return QStringLiteral("Paste a token first.");
    if (owner.trimmed().isEmpty())
        return QStringLiteral("Fill in the owner of the repository.");
    if (repo.trimmed().isEmpty())
        return QStringLiteral("Fill in the name of the repository.");
    return {};
}

void SetupForm::check(const QString &token, const QString &owner, const QString &repo)
{
    if (m_checking)
        return;
    const QString usedToken = tokenOrSaved(token);
    if (const QString missing = missingField(usedToken, owner, repo); !missing.isEmpty()) {
        setVerdict(Verdict::Bad, missing);
        return;
    }
    // The token is a secret from the moment it is typed: nothing logged may carry it.
    Logger::addSecret(usedToken);
    setChecking(true);
    setVerdict(Verdict::None, QStringLiteral("Asking GitHub\u2026"));
    QPointer<SetupForm> form(this);
    const auto failed = [form](const QString &reason) {
        if (!form)
            return;
        form->setChecking(false);
        form->setVerdict(Verdict::Bad, Logger::redacted(reason));
    };
    try {
        // What was typed, against the rest of the settings file (its GitHub address among them).
        const Settings typed = settingsService().settings().withValues(formValues(usedToken, owner, repo));
        startGuarded(checkAndShow(form, typed), failed);
    } catch (...) {
        handleUncaughtError(std::current_exception());
        failed(errorText(std::current_exception()));
    }
}

QCoro::Task<void> SetupForm::checkAndShow(QPointer<SetupForm> form, Settings settings)
{
    const RepositoryCheck::Verdict verdict = co_await RepositoryCheck::run(std::move(settings));
    if (!form)
        co_return;
    form->setChecking(false);
    const QString text = Logger::redacted(verdict.text);
    switch (verdict.outcome) {
    case RepositoryCheck::Outcome::Good:
        form->setVerdict(Verdict::Good, text);
        break;
    case RepositoryCheck::Outcome::Warning:
        form->setVerdict(Verdict::Warning, text);
        break;
    case RepositoryCheck::Outcome::Bad:
        form->setVerdict(Verdict::Bad, text);
        break;
    }
}

void SetupForm::save(const QString &token, const QString &owner, const QString &repo, const QString &lifetime)
{
    const QString usedToken = tokenOrSaved(token);
    if (const QString missing = missingField(usedToken, owner, repo); !missing.isEmpty()) {
        setVerdict(Verdict::Bad, missing);
        return;
    }
    if (lifetime.trimmed().isEmpty()) {
        setVerdict(Verdict::Bad, QStringLiteral("Fill in how long shares stay: 30m, 15h, 7d or never."));
        return;
    }
    ShareLifetime::Value keep;
    try {
        keep = Settings::fromText(QString())
                   .withValues({{setting::shareLifetime.name, lifetime}})
                   .shareLifetime();
    } catch (const ArgumentError &problem) {
        // The settings' own words: the page and a file written by hand are told the same.
        setVerdict(Verdict::Bad, problem.message());
        return;
    }
    Logger::addSecret(usedToken);
    QStringList problems;
    try {
        SettingsService &service = settingsService();
        DotEnv::Entries values = formValues(usedToken, owner, repo);
        values.emplace_back(setting::shareLifetime.name, ShareLifetime::text(keep));
        // A value that cannot work never reaches the file, nor any request made from it.
        try {
            service.settings().withValues(values).check(setting::githubToken, setting::githubUsername,
                                                        setting::githubRepoName);
        } catch (const ArgumentError &problem) {
            setVerdict(Verdict::Bad, Logger::redacted(problem.message()));
            return;
        }
        service.save(values);
        problems = service.problems();
    } catch (...) {
        const QString reason = errorText(std::current_exception());
        handleUncaughtError(std::current_exception());
        setVerdict(Verdict::Bad, Logger::redacted(reason));
        return;
    }
    setVerdict(Verdict::None, QString());
    emit savedChanged();
    emit saved(problems);
}

void SetupForm::setVerdict(Verdict kind, const QString &text)
{
    if (m_verdictKind == kind && m_verdict == text)
        return;
    m_verdictKind = kind;
    m_verdict = text;
    emit verdictChanged();
}

void SetupForm::setChecking(bool checking)
{
    if (m_checking == checking)
        return;
    m_checking = checking;
    emit checkingChanged();
}
