// SPDX-License-Identifier: MIT
#include "ui/setup/setup_form.h"

#include "errors/errors.h"
#include "providers/guarded_run.h"
#include "services/expiry_workflow.h"
#include "services/github_service.h"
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

//! Whether the loaded settings turn the deletion while Velmo is closed on (a value that cannot be
//! read does not).
bool savedExpiryWorkflow()
{
    const SettingsService &service = settingsService();
    if (!service.isLoaded())
        return false;
    try {
        return service.settings().expiryWorkflow();
    } catch (const VelmoError &) {
        return false;
    }
}

// The workflow's and the repository's checks answer in outcomes of the same three names.
template <typename Outcome> SetupForm::Verdict verdictOf(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Good:
        return SetupForm::Verdict::Good;
    case Outcome::Warning:
        return SetupForm::Verdict::Warning;
    case Outcome::Bad:
        break;
    }
    return SetupForm::Verdict::Bad;
}

QString now()
{
    return GithubService::formatCommitDate(QDateTime::currentDateTime());
}

} // namespace

SetupForm::SetupForm(QObject *parent) : QObject(parent), m_expiryWorkflow(savedExpiryWorkflow()) {}

void SetupForm::setExpiryWorkflow(bool on)
{
    if (m_expiryWorkflow == on)
        return;
    m_expiryWorkflow = on;
    emit expiryWorkflowChanged();
}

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
        startGuarded(checkAndShow(form, typed, m_expiryWorkflow), failed);
    } catch (...) {
        handleUncaughtError(std::current_exception());
        failed(errorText(std::current_exception()));
    }
}

QCoro::Task<void> SetupForm::checkAndShow(QPointer<SetupForm> form, Settings settings, bool expiryWorkflow)
{
    const RepositoryCheck::Verdict verdict = co_await RepositoryCheck::run(settings);
    Verdict kind = verdictOf(verdict.outcome);
    QString text = verdict.text;
    // The workflow's permission matters only once the repository itself will do.
    if (expiryWorkflow && kind != Verdict::Bad && form) {
        const ExpiryWorkflow::Report workflow = co_await ExpiryWorkflow::check(std::move(settings));
        kind = std::max(kind, verdictOf(workflow.outcome));
        text += QStringLiteral("\n") + workflow.text;
    }
    if (!form)
        co_return;
    form->setChecking(false);
    form->setVerdict(kind, Logger::redacted(text));
}

void SetupForm::save(const QString &token, const QString &owner, const QString &repo, const QString &lifetime)
{
    if (m_checking)
        return;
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
    const bool wasOn = savedExpiryWorkflow();
    const bool on = m_expiryWorkflow;
    QStringList problems;
    try {
        SettingsService &service = settingsService();
        DotEnv::Entries values = formValues(usedToken, owner, repo);
        values.emplace_back(setting::shareLifetime.name, ShareLifetime::text(keep));
        // A file that never named the choice gets it only once it differs from the default.
        if (on || service.settings().value(setting::expiryWorkflow.name))
            values.emplace_back(setting::expiryWorkflow.name,
                                on ? QStringLiteral("on") : QStringLiteral("off"));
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
    const bool settle = problems.isEmpty() && (on || wasOn);
    if (settle) {
        setChecking(true);
        setVerdict(Verdict::None, on ? QStringLiteral("Putting Velmo\u2019s workflow into %1/%2\u2026")
                                           .arg(owner.trimmed(), repo.trimmed())
                                     : QStringLiteral("Taking Velmo\u2019s workflow out of %1/%2\u2026")
                                           .arg(owner.trimmed(), repo.trimmed()));
    } else {
        setVerdict(Verdict::None, QString());
    }
    emit savedChanged();
    emit saved(problems);
    if (!problems.isEmpty())
        return;
    if (!settle) {
        emit finished();
        return;
    }
    QPointer<SetupForm> form(this);
    const auto failed = [form](const QString &reason) {
        if (!form)
            return;
        form->setChecking(false);
        form->setVerdict(Verdict::Bad, Logger::redacted(reason));
    };
    try {
        startGuarded(settleWorkflow(form, settingsService().settings(), on), failed);
    } catch (...) {
        handleUncaughtError(std::current_exception());
        failed(errorText(std::current_exception()));
    }
}

QCoro::Task<void> SetupForm::settleWorkflow(QPointer<SetupForm> form, Settings settings, bool on)
{
    const QString date = now();
    ExpiryWorkflow::Report report;
    if (on)
        report = co_await ExpiryWorkflow::place(std::move(settings), date);
    else
        report = co_await ExpiryWorkflow::remove(std::move(settings), date);
    if (!form)
        co_return;
    form->setChecking(false);
    if (report.outcome == ExpiryWorkflow::Outcome::Good) {
        logger().debug(report.text);
        form->setVerdict(Verdict::None, QString());
        emit form->finished();
        co_return;
    }
    form->setVerdict(verdictOf(report.outcome), Logger::redacted(report.text));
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
