// SPDX-License-Identifier: MIT
#include "ui/common/theme.h"

#include <optional>

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLocale>
#include <QResource>

#include "services/logger.h"

namespace {

struct TextRoleStyle
{
    int pixelSize;
    QFont::Weight weight;
    //! Absent: the role keeps the font's default spacing.
    std::optional<double> letterSpacing;
};

// Sizes in logical pixels, spacing in logical pixels.
TextRoleStyle styleOf(Theme::Role role)
{
    switch (role) {
    case Theme::Role::Headline1:
        return {93, QFont::Light, -1.5};
    case Theme::Role::Headline2:
        return {58, QFont::Light, -0.5};
    case Theme::Role::Headline3:
        return {46, QFont::Normal, std::nullopt};
    case Theme::Role::Headline4:
        return {33, QFont::Normal, 0.25};
    case Theme::Role::Headline5:
        return {23, QFont::Normal, std::nullopt};
    case Theme::Role::Headline6:
        return {19, QFont::Medium, 0.15};
    case Theme::Role::Subtitle1:
        return {15, QFont::Normal, 0.15};
    case Theme::Role::Subtitle2:
        return {13, QFont::Medium, 0.1};
    case Theme::Role::BodyText1:
        return {15, QFont::Normal, 0.5};
    case Theme::Role::BodyText2:
        return {13, QFont::Normal, 0.25};
    case Theme::Role::Button:
        return {13, QFont::Medium, 1.25};
    case Theme::Role::Caption:
        return {12, QFont::Normal, 0.4};
    case Theme::Role::Overline:
        return {10, QFont::Normal, 1.5};
    }
    return {13, QFont::Normal, 0.25};
}

//! The bytes of a font file built into the program. Given the file's name, Qt reads the whole of it
//! into memory twice: once to add it, and once more when text first takes it. Handed the bytes the
//! program already holds (stored uncompressed), it copies nothing and reads only the tables it uses,
//! so start-up touches no fresh memory for the fonts it does not draw yet.
QByteArray fontFileBytes(const QString &path)
{
    const QResource resource(path);
    if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression)
        return QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()),
                                       qsizetype(resource.size()));
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool loadFontsOnce()
{
    static const char *const files[] = {
        ":/fonts/Poppins_200ExtraLight.ttf", ":/fonts/Poppins_300Light.ttf",
        ":/fonts/Poppins_400Regular.ttf",    ":/fonts/Poppins_500Medium.ttf",
        ":/fonts/Poppins_700Bold.ttf",       ":/fonts/MaterialIcons-Regular.ttf",
    };
    bool all = true;
    for (const char *file : files) {
        if (QFontDatabase::addApplicationFontFromData(fontFileBytes(QString::fromLatin1(file))) < 0) {
            logger().print({QStringLiteral("Could not load the font %1; its text uses the system's font")
                                .arg(QLatin1String(file))});
            all = false;
        }
    }
    return all;
}

} // namespace

Theme::Theme(QObject *parent) : QObject(parent)
{
    applyToApplication();
}

void Theme::applyToApplication()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    loadFonts();
    const QFont body = textStyle(Role::BodyText2);
    if (QGuiApplication::font() != body)
        QGuiApplication::setFont(body);
}

bool Theme::loadFonts()
{
    static const bool loaded = loadFontsOnce();
    return loaded;
}

QFont Theme::textStyle(Role role)
{
    const TextRoleStyle style = styleOf(role);
    QFont font(fontFamily());
    font.setPixelSize(style.pixelSize);
    font.setWeight(style.weight);
    font.setStyle(QFont::StyleNormal);
    if (style.letterSpacing)
        font.setLetterSpacing(QFont::AbsoluteSpacing, *style.letterSpacing);
    return font;
}

QString Theme::fontFamily()
{
    return QStringLiteral("Poppins");
}

QString Theme::iconFontFamily()
{
    return QStringLiteral("Material Icons");
}
