// SPDX-License-Identifier: MIT
#include "ui/setup/setup_form.h"

#include "app/setup_locator.h"
#include "app/startup.h"
#include "errors/errors.h"
#include "platform/dotenv.h"
#include "platform/settings_file_writer.h"
#include "providers/guarded_run.h"
#include "services/logger.h"
#include "services/repository_check.h"

namespace {

const QString kToken = QStringLiteral("GITHUB_TOKEN");
const QString kOwner = QStringLiteral("GITHUB_USERNAME");
const QString kRepo = QStringLiteral("GITHUB_REPO_NAME");

//! The loaded value of `key`, trimmed; "" when the settings hold none.
QString loadedValue(const QString &key)
{
    if (!dotenv().isLoaded())
        return {};
    return dotenv().value(key).value_or(QString()).trimmed();
}

} // namespace

SetupForm::SetupForm(QObject *parent) : QObject(parent) {}

QString SetupForm::savedOwner() const
{
    return loadedValue(kOwner);
}

QString SetupForm::savedRepo() const
{
    return loadedValue(kRepo);
}

bool SetupForm::hasSavedToken() const
{
    return !loadedValue(kToken).isEmpty();
}

QString SetupForm::settingsPath() const
{
    return settingsFilePath();
}

QString SetupForm::tokenOrSaved(const QString &typed) const
{
    const QString token = typed.trimmed();
    return token.isEmpty() ? loadedValue(kToken) : token;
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
        const Settings typed = Settings::fromDotEnv(dotenv()).withValues(
            {{kToken, usedToken}, {kOwner, owner.trimmed()}, {kRepo, repo.trimmed()}});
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

void SetupForm::save(const QString &token, const QString &owner, const QString &repo)
{
    const QString usedToken = tokenOrSaved(token);
    if (const QString missing = missingField(usedToken, owner, repo); !missing.isEmpty()) {
        setVerdict(Verdict::Bad, missing);
        return;
    }
    Logger::addSecret(usedToken);
    QStringList problems;
    try {
        SettingsFileWriter::save(settingsPath(),
                                 {{kToken, usedToken}, {kOwner, owner.trimmed()}, {kRepo, repo.trimmed()}});
        problems = loadSettings();
        applyReloadedSettings();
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
