// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <optional>

#include <QList>
#include <QString>

//! How long a share stays on GitHub before Velmo deletes it, and the words for it: in the settings
//! a whole number of minutes, hours or days ("30m", "15h", "7d") or "never".
class ShareLifetime final
{
public:
    ShareLifetime() = delete;

    //! A lifetime; nothing for a share that stays until it is deleted by hand.
    using Value = std::optional<std::chrono::minutes>;

    static constexpr std::chrono::minutes shortest{1};
    static constexpr std::chrono::minutes longest{365 * 24 * 60};
    //! Fifteen hours.
    static constexpr std::chrono::minutes byDefault{15 * 60};

    //! The lifetimes the home screen offers, shortest first, never last.
    [[nodiscard]] static QList<Value> choices();

    //! The lifetime `text` stands for ("30m", " 15H ", "never"), without regard to case; nothing
    //! when it stands for none or lies outside one minute to 365 days.
    [[nodiscard]] static std::optional<Value> parse(const QString &text);
    //! As the settings write it, in the largest unit that divides it: "90m", "2h", "7d", "never".
    [[nodiscard]] static QString text(Value lifetime);
    //! As a sentence says it, in the largest unit that divides it: "1 minute", "15 hours", "7 days";
    //! "never" for never.
    [[nodiscard]] static QString words(Value lifetime);
    //! The time `left` until a share expires as the history says it, rounded to what a glance
    //! needs: "expires in 45 min" below an hour (a part of a minute counting as one), "expires in 3
    //! h" below two days, "expires in 6 days" beyond; "expired" once none is left.
    [[nodiscard]] static QString timeLeft(std::chrono::seconds left);
};
