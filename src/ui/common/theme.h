// SPDX-License-Identifier: MIT
#pragma once

#include <QFont>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

//! The application's typography as `Theme` in QML: the packaged Poppins faces and icon font,
//! loaded once, and the thirteen text roles of the type scale. Plain text defaults to Body 2.
class Theme final : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_DISABLE_COPY_MOVE(Theme)
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
    Q_PROPERTY(QString iconFontFamily READ iconFontFamily CONSTANT)
    Q_PROPERTY(QFont headline1 READ headline1 CONSTANT)
    Q_PROPERTY(QFont headline2 READ headline2 CONSTANT)
    Q_PROPERTY(QFont headline3 READ headline3 CONSTANT)
    Q_PROPERTY(QFont headline4 READ headline4 CONSTANT)
    Q_PROPERTY(QFont headline5 READ headline5 CONSTANT)
    Q_PROPERTY(QFont headline6 READ headline6 CONSTANT)
    Q_PROPERTY(QFont subtitle1 READ subtitle1 CONSTANT)
    Q_PROPERTY(QFont subtitle2 READ subtitle2 CONSTANT)
    Q_PROPERTY(QFont bodyText1 READ bodyText1 CONSTANT)
    Q_PROPERTY(QFont bodyText2 READ bodyText2 CONSTANT)
    Q_PROPERTY(QFont button READ button CONSTANT)
    Q_PROPERTY(QFont caption READ caption CONSTANT)
    Q_PROPERTY(QFont overline READ overline CONSTANT)

public:
    enum class Role
    {
        Headline1,
        Headline2,
        Headline3,
        Headline4,
        Headline5,
        Headline6,
        Subtitle1,
        Subtitle2,
        BodyText1,
        BodyText2,
        Button,
        Caption,
        Overline,
    };

    //! Applies the theme to the application (applyToApplication).
    explicit Theme(QObject *parent = nullptr);

    //! The theme's application-wide part, once per process: en-US as the default locale, the fonts,
    //! Body 2 as the default font. The constructor runs it; start-up runs it before the view
    //! exists, as a default font set once items exist makes every text lay itself out again.
    static void applyToApplication();

    //! Registers the packaged faces with the font database, once per process. A face that cannot be
    //! loaded is reported on standard output and its text falls back to the system's font.
    //! True when every face is available.
    static bool loadFonts();

    //! The text style of `role`: Poppins at the role's pixel size, weight and letter spacing.
    [[nodiscard]] static QFont textStyle(Role role);

    [[nodiscard]] static QString fontFamily();
    [[nodiscard]] static QString iconFontFamily();
    [[nodiscard]] QFont headline1() const { return textStyle(Role::Headline1); }
    [[nodiscard]] QFont headline2() const { return textStyle(Role::Headline2); }
    [[nodiscard]] QFont headline3() const { return textStyle(Role::Headline3); }
    [[nodiscard]] QFont headline4() const { return textStyle(Role::Headline4); }
    [[nodiscard]] QFont headline5() const { return textStyle(Role::Headline5); }
    [[nodiscard]] QFont headline6() const { return textStyle(Role::Headline6); }
    [[nodiscard]] QFont subtitle1() const { return textStyle(Role::Subtitle1); }
    [[nodiscard]] QFont subtitle2() const { return textStyle(Role::Subtitle2); }
    [[nodiscard]] QFont bodyText1() const { return textStyle(Role::BodyText1); }
    [[nodiscard]] QFont bodyText2() const { return textStyle(Role::BodyText2); }
    [[nodiscard]] QFont button() const { return textStyle(Role::Button); }
    [[nodiscard]] QFont caption() const { return textStyle(Role::Caption); }
    [[nodiscard]] QFont overline() const { return textStyle(Role::Overline); }
};
