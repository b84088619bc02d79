// SPDX-License-Identifier: MIT
#include <QDirIterator>
#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTextLayout>

#include <cmath>
#include <memory>

#include "app/qml_modules.h"
#include "app/setup_locator.h"
#include "platform/os.h"
#include "quick_support/fake_share_state.h"
#include "quick_support/quick_items.h"
#include "services/history_file.h"
#include "services/history_service.h"
#include "services/locator.h"
#include "services/logger.h"
#include "support/home_screen.h"
#include "support/loaded_settings.h"
#include "support/process_state.h"
#include "support/qml_warnings.h"
#include "ui/common/engine_scoped.h"
#include "ui/common/navigation.h"

using Phase = quick_support::FakeShareState::Phase;
using quick_support::findItem;

namespace {

// ------------------------------------------------------------------------------------------------
// The screens' rule, read off the QML itself: a Text whose text is not only the program's own words
// is plain text, and a control's label or a placeholder is only ever the program's own words.

struct Token
{
    enum class Kind
    {
        Name,
        String,
        // A backtick string is one token with its ${...} parts inside, so it never counts as the
        // program's own words, whatever it holds.
        Template,
        Number,
        Punct,
        // Line ends are kept as tokens because a QML binding without a ";" ends at one;
        // expression(), skipLine() and object() all depend on them.
        Newline,
    };
    Kind kind;
    QString text;
    // The line the token starts on; a string that runs over several lines keeps its first.
    int line;
};

// Cuts QML source into tokens in one pass, with i at the next unread character. Whitespace and
// comments yield nothing, but line still counts the newlines in a block comment, so later tokens
// keep their true positions. Input that ends inside a string or a block comment ends the loop,
// since mid() clips to what is there.
QList<Token> tokenize(const QString &source)
{
    static const QStringList longPuncts{"===", "!==", "...", "??", "?.", "==", "!=", "<=", ">=",
                                        "&&",  "||",  "=>",  "++", "--", "+=", "-=", "*=", "/="};
    QList<Token> tokens;
    int line = 1;
    qsizetype i = 0;
    const qsizetype n = source.size();
    while (i < n) {
        const QChar c = source[i];
        if (c == u'\n') {
            tokens.append({Token::Kind::Newline, QString(), line++});
            ++i;
        } else if (c.isSpace()) {
            ++i;
        } else if (source.mid(i, 2) == u"//") {
            // Stops in front of the newline, not after it, so that a binding followed by a line
            // comment still gets the Newline token that ends it.
            while (i < n && source[i] != u'\n')
                ++i;
        } else if (source.mid(i, 2) == u"/*") {
            const qsizetype end = source.indexOf(QStringLiteral("*/"), i + 2);
            // A block comment that is never closed reaches to the end of the source.
            const qsizetype stop = end < 0 ? n : end + 2;
            line += int(QStringView(source).mid(i, stop - i).count(u'\n'));
            i = stop;
        } else if (c == u'"' || c == u'\'' || c == u'`') {
            const int startLine = line;
            qsizetype j = i + 1;
            while (j < n && source[j] != c) {
                // A backslash takes the next character with it, so an escaped quote does not end
                // the string: in "<a href=\"x\">" only the last quote does.
                if (source[j] == u'\\')
                    ++j;
                else if (source[j] == u'\n')
                    ++line;
                ++j;
            }
            tokens.append({c == u'`' ? Token::Kind::Template : Token::Kind::String, source.mid(i, j + 1 - i),
                           startLine});
            // j stands on the closing quote, or at or past n if there is none; either way i moves
            // forward and the loop ends.
            i = j + 1;
        } else if (c.isLetter() || c == u'_' || c == u'$') {
            qsizetype j = i;
            while (j < n && (source[j].isLetterOrNumber() || source[j] == u'_' || source[j] == u'$'))
                ++j;
            tokens.append({Token::Kind::Name, source.mid(i, j - i), line});
            i = j;
        } else if (c.isDigit()) {
            qsizetype j = i;
            // Letters and dots belong to the number, so 0x1F and 1.5 are one token each.
            while (j < n && (source[j].isLetterOrNumber() || source[j] == u'.'))
                ++j;
            tokens.append({Token::Kind::Number, source.mid(i, j - i), line});
            i = j;
        } else {
            QString punct(c);
            for (const QString &candidate : longPuncts) {
                if (QStringView(source).mid(i, candidate.size()) == candidate) {
                    punct = candidate;
                    break;
                }
            }
            tokens.append({Token::Kind::Punct, punct, line});
            i += punct.size();
        }
    }
    return tokens;
}

using Span = QList<Token>;

bool isPunct(const Token &token, QStringView text)
{
    return token.kind == Token::Kind::Punct && token.text == text;
}

//! Whether an expression can only ever give the program's own words: a string literal, literals
//! joined by +, or literals chosen by a condition (whatever the condition reads).
bool isLiteral(Span span)
{
    // Peels off brackets that enclose the whole expression, one pair a turn, so ("x") is judged as
    // "x".
    while (span.size() >= 2 && isPunct(span.first(), u"(") && isPunct(span.last(), u")")) {
        int depth = 0;
        bool enclosesAll = true;
        // The last token is left out of the scan: if the depth falls to 0 before it, the first
        // bracket closes early, as in ("a") + ("b"), and removing the outer two would leave an
        // expression that makes no sense.
        for (qsizetype i = 0; i < span.size() - 1; ++i) {
            if (isPunct(span[i], u"(") || isPunct(span[i], u"[") || isPunct(span[i], u"{"))
                ++depth;
            else if (isPunct(span[i], u")") || isPunct(span[i], u"]") || isPunct(span[i], u"}"))
                --depth;
            if (depth == 0) {
                enclosesAll = false;
                break;
            }
        }
        if (!enclosesAll)
            break;
        span = span.mid(1, span.size() - 2);
    }
    // A single token is literal only if it is a quoted string; a name, a number or a template is
    // not. An empty span passes this test by and ends as not literal further down, as it has
    // neither "?" nor "+".
    if (span.size() == 1)
        return span.first().kind == Token::Kind::String;
    // The outermost operator of a condition is its first top-level "?".
    int depth = 0;
    // Both are looked for at bracket depth 0 only, so operators inside a call's arguments or a
    // nested bracket are left to the recursion. A "+" after the first "?" belongs to a branch and
    // is not noted here.
    qsizetype question = -1;
    QList<qsizetype> pluses;
    for (qsizetype i = 0; i < span.size(); ++i) {
        const Token &token = span[i];
        if (isPunct(token, u"(") || isPunct(token, u"[") || isPunct(token, u"{"))
            ++depth;
        else if (isPunct(token, u")") || isPunct(token, u"]") || isPunct(token, u"}"))
            --depth;
        else if (depth == 0 && isPunct(token, u"?") && question < 0)
            question = i;
        else if (depth == 0 && isPunct(token, u"+") && question < 0)
            pluses << i;
    }
    // The condition wins over any "+" found before it, because that "+" is part of what is tested:
    // n + 1 ? "x" : "y" gives only "x" or "y".
    if (question >= 0) {
        // Counts the inner conditions still waiting for their ":". In a ? b ? "x" : "y" : "z" the
        // second "?" makes it 1, the first ":" brings it back to 0, and the second ":" is the
        // outer one, which splits the branches into b ? "x" : "y" and "z".
        int nested = 0;
        depth = 0;
        for (qsizetype i = question + 1; i < span.size(); ++i) {
            const Token &token = span[i];
            if (isPunct(token, u"(") || isPunct(token, u"[") || isPunct(token, u"{"))
                ++depth;
            else if (isPunct(token, u")") || isPunct(token, u"]") || isPunct(token, u"}"))
                --depth;
            else if (depth == 0 && isPunct(token, u"?"))
                ++nested;
            else if (depth == 0 && isPunct(token, u":") && nested-- == 0)
                return isLiteral(span.mid(question + 1, i - question - 1)) && isLiteral(span.mid(i + 1));
        }
        // Without a matching ":" the branches are unknown, so the expression is not taken for
        // literal.
        return false;
    }
    // Neither a condition nor a join: a call, a member access, a comparison or any other operator.
    // Even a call on a literal, such as "%1".arg(x), ends here, as its result can carry outside
    // text.
    if (pluses.isEmpty())
        return false;
    qsizetype start = 0;
    // The end of the span serves as a last "+", so the piece after the final join is checked too.
    // For "a" + b + "c" the marks are 1, 3 and 5, and the pieces are "a", b and "c"; b fails the
    // whole.
    pluses << span.size();
    for (const qsizetype plus : std::as_const(pluses)) {
        if (!isLiteral(span.mid(start, plus - start)))
            return false;
        start = plus + 1;
    }
    return true;
}

// Puts one space between tokens, so Text.PlainText reads "Text . PlainText" here; the check for
// plain text in breachesOfTheRule() matches that spelling.
QString joined(const Span &span)
{
    QStringList parts;
    for (const Token &token : span)
        parts << token.text;
    return parts.join(QLatin1Char(' '));
}

//! One object of a QML document: its type's last name, where it starts, and its bindings whose
//! value is an expression (newlines dropped).
struct QmlObject
{
    QString file;
    QString type;
    int line = 0;
    // Keyed by the full dotted name, such as "font.pixelSize" or "ToolTip.text". An object given
    // as a value is not in here but is an entry of its own in the reader's list; a name bound
    // twice keeps its last value.
    QHash<QString, Span> bindings;
};

//! Reads the object tree of QML documents, as far as the rule needs it: every object with its
//! type and expression bindings, and where each inline component and each file's type comes from.
class QmlReader
{
public:
    // May be called for one file after another: the objects and types add up, while the tokens and
    // the position start afresh. A type can be used in a file read before the one that defines it,
    // so definition() is to be asked only after the last read().
    void read(const QString &file, const QString &source)
    {
        m_file = file;
        m_tokens = tokenize(source);
        m_at = 0;
        while (m_at < m_tokens.size()) {
            if (peekName(u"import") || peekName(u"pragma")) {
                skipLine();
                continue;
            }
            if (m_tokens[m_at].kind == Token::Kind::Name) {
                const QString type = qualifiedName();
                if (m_at < m_tokens.size() && isPunct(m_tokens[m_at], u"{")) {
                    ++m_at;
                    const qsizetype root = object(type, m_tokens[m_at - 1].line);
                    // The root object is what other files get when they use this file's name as a
                    // type, so it is recorded under that name.
                    m_types.insert(typeOfFile(file), root);
                    continue;
                }
            }
            ++m_at;
        }
    }

    [[nodiscard]] const QList<QmlObject> &objects() const { return m_objects; }

    //! The object that defines `type` (an inline component's or a file's root), or -1 for Qt's own.
    [[nodiscard]] qsizetype definition(const QString &type) const { return m_types.value(type, -1); }

private:
    static QString typeOfFile(const QString &file)
    {
        const QString name = file.section(QLatin1Char('/'), -1);
        // Drops the four characters of ".qml"; the name passed in has to end with it.
        return name.left(name.size() - 4);
    }

    [[nodiscard]] bool peekName(QStringView name, qsizetype offset = 0) const
    {
        return m_at + offset < m_tokens.size() && m_tokens[m_at + offset].kind == Token::Kind::Name &&
               m_tokens[m_at + offset].text == name;
    }
    [[nodiscard]] bool peekPunct(QStringView text, qsizetype offset = 0) const
    {
        return m_at + offset < m_tokens.size() && isPunct(m_tokens[m_at + offset], text);
    }

    void skipLine()
    {
        while (m_at < m_tokens.size() && m_tokens[m_at].kind != Token::Kind::Newline)
            ++m_at;
    }
    void skipNewlines()
    {
        while (m_at < m_tokens.size() && m_tokens[m_at].kind == Token::Kind::Newline)
            ++m_at;
    }

    //! A dotted name; its last part.
    QString qualifiedName()
    {
        QString name = m_tokens[m_at++].text;
        while (peekPunct(u".") && m_at + 1 < m_tokens.size() &&
               m_tokens[m_at + 1].kind == Token::Kind::Name) {
            // Only the part after the last dot is kept, so a type used through an import's alias
            // is found under its own name.
            name = m_tokens[m_at + 1].text;
            m_at += 2;
        }
        return name;
    }
    [[nodiscard]] bool startsObject() const
    {
        // The capital letter tells a type from a property or a group such as font. This only looks
        // ahead and leaves m_at alone, so value() can still read the same tokens as an expression.
        if (m_at >= m_tokens.size() || m_tokens[m_at].kind != Token::Kind::Name ||
            !m_tokens[m_at].text.front().isUpper())
            return false;
        qsizetype i = m_at + 1;
        while (i + 1 < m_tokens.size() && isPunct(m_tokens[i], u".") &&
               m_tokens[i + 1].kind == Token::Kind::Name)
            i += 2;
        return i < m_tokens.size() && isPunct(m_tokens[i], u"{");
    }

    //! An expression up to the end of its line (or its ";"), brackets and blocks whole.
    Span expression()
    {
        Span span;
        int depth = 0;
        while (m_at < m_tokens.size()) {
            const Token &token = m_tokens[m_at];
            // Leaves the ending token unread: in Text { text: "Copy" } the "}" belongs to the
            // object, and object() needs it to know where its body ends. Inside brackets newlines
            // and ";" do not end anything, so the block of a handler is read as one value.
            if (depth == 0 &&
                (token.kind == Token::Kind::Newline || isPunct(token, u";") || isPunct(token, u"}")))
                break;
            if (isPunct(token, u"(") || isPunct(token, u"[") || isPunct(token, u"{"))
                ++depth;
            else if (isPunct(token, u")") || isPunct(token, u"]") || isPunct(token, u"}"))
                --depth;
            if (token.kind != Token::Kind::Newline)
                span << token;
            ++m_at;
        }
        return span;
    }

    //! A binding's value: an object, a list of objects, or an expression.
    void value(QmlObject &owner, const QString &name)
    {
        skipNewlines();
        if (startsObject()) {
            const QString type = qualifiedName();
            ++m_at;
            object(type, m_tokens[m_at - 1].line);
            return;
        }
        if (peekPunct(u"[")) {
            // A "[" opens either a list of objects or a JavaScript array, and only the token after
            // it tells which. The position is kept to go back to when it is an array, which is
            // then read whole as an expression.
            const qsizetype start = m_at;
            ++m_at;
            skipNewlines();
            if (startsObject()) {
                while (m_at < m_tokens.size() && !peekPunct(u"]")) {
                    skipNewlines();
                    if (peekPunct(u",")) {
                        ++m_at;
                        continue;
                    }
                    if (!startsObject())
                        break;
                    const QString type = qualifiedName();
                    ++m_at;
                    object(type, m_tokens[m_at - 1].line);
                    skipNewlines();
                }
                ++m_at;
                return;
            }
            m_at = start;
        }
        // owner is a reference into m_objects, which may move when object() appends to it. It is
        // used only here, on the path that has read no nested object; touching it after a call to
        // object() would be unsafe.
        owner.bindings.insert(name, expression());
    }

    //! The body of an object of `type`, from after its "{" to after its "}"; its index.
    qsizetype object(const QString &type, int line)
    {
        // The place is taken before the body is read, so a parent comes before its children in the
        // list. The index is kept rather than a reference, because children appended on the way
        // can move the list's storage.
        const qsizetype index = m_objects.size();
        m_objects.append({m_file, type, line, {}});
        while (m_at < m_tokens.size()) {
            const Token &token = m_tokens[m_at];
            if (token.kind == Token::Kind::Newline || isPunct(token, u";") || isPunct(token, u",")) {
                ++m_at;
                continue;
            }
            if (isPunct(token, u"}")) {
                ++m_at;
                break;
            }
            if (token.kind != Token::Kind::Name) {
                // Nothing that this reader knows begins with anything but a name, so the rest of
                // the line is passed over.
                skipLine();
                continue;
            }
            // The ":" must come two tokens on, as in component Caption: Text. A plain binding to a
            // property called component has it right after the name and goes on to be read as a
            // binding.
            if (peekName(u"component") && peekPunct(u":", 2)) {
                const QString name = m_tokens[m_at + 1].text;
                m_at += 3;
                const QString base = qualifiedName();
                if (peekPunct(u"{")) {
                    ++m_at;
                    // object() gives the index of the component's root, with its bindings already
                    // read, so a textFormat set there can be passed on to every use of the name.
                    m_types.insert(name, object(base, m_tokens[m_at - 1].line));
                }
                continue;
            }
            if (peekName(u"property") || peekName(u"readonly") || peekName(u"required") ||
                peekName(u"default")) {
                // Passes over the words in front, such as readonly or default, up to property
                // itself; the step after the loop moves on to the type.
                while (!peekName(u"property") && m_at < m_tokens.size())
                    ++m_at;
                ++m_at;
                // The type, perhaps list<T>, then the name.
                qsizetype i = m_at;
                // Stops on the last token before a ":" or the line's end, which is the name
                // however many tokens the type takes: for list<Item> rows: [] it passes list, <,
                // Item and > and stops on rows.
                while (i + 1 < m_tokens.size() &&
                       !(m_tokens[i + 1].kind == Token::Kind::Newline || isPunct(m_tokens[i + 1], u":")))
                    ++i;
                m_at = i + 1;
                const QString name = m_tokens[i].text;
                if (peekPunct(u":")) {
                    ++m_at;
                    value(m_objects[index], name);
                }
                continue;
            }
            if (peekName(u"signal") || peekName(u"enum") || peekName(u"function")) {
                // To the end of the line, with the body of a function or an enum whole.
                int depth = 0;
                while (m_at < m_tokens.size()) {
                    const Token &part = m_tokens[m_at++];
                    if (isPunct(part, u"(") || isPunct(part, u"{"))
                        ++depth;
                    else if (isPunct(part, u")") || isPunct(part, u"}"))
                        --depth;
                    // At depth 0 a "}" ends a function or an enum, and a newline ends a signal. A
                    // newline followed by "{" does not, so a body that opens on the next line is
                    // still passed over whole.
                    if (depth == 0 &&
                        (isPunct(part, u"}") || (part.kind == Token::Kind::Newline && !peekPunct(u"{"))))
                        break;
                }
                continue;
            }
            // A child object, a "Behavior on x" object, or a binding.
            if (startsObject()) {
                const QString childType = qualifiedName();
                ++m_at;
                object(childType, m_tokens[m_at - 1].line);
                continue;
            }
            // Type, "on", property and "{" are four tokens, so the body starts at m_at + 4.
            // Without this case the object's own closing brace would be taken for its parent's.
            if (peekName(u"on", 1) && peekPunct(u"{", 3)) {
                const QString childType = m_tokens[m_at].text;
                m_at += 4;
                object(childType, m_tokens[m_at - 1].line);
                continue;
            }
            QString name = m_tokens[m_at++].text;
            while (peekPunct(u".") && m_at + 1 < m_tokens.size()) {
                // The parts are joined again with dots, which gives attached and grouped
                // properties one key, like the "ToolTip.text" that the rule looks up.
                name += QLatin1Char('.') + m_tokens[m_at + 1].text;
                m_at += 2;
            }
            if (peekPunct(u":")) {
                ++m_at;
                value(m_objects[index], name);
            } else {
                skipLine();
            }
        }
        return index;
    }

    QString m_file;
    QList<Token> m_tokens;
    // The next token not yet read, shared by all the reading methods. Each one starts where the
    // last stopped, so a method that reads too much or too little shifts everything after it.
    qsizetype m_at = 0;
    QList<QmlObject> m_objects;
    // From a type's name to the index in m_objects of the object that defines it, over all files
    // read; a name defined twice keeps the one read last.
    QHash<QString, qsizetype> m_types;
};

const QSet<QString> &textTypes()
{
    static const QSet<QString> types{"Text", "Label", "TextEdit", "TextArea"};
    return types;
}

//! Quick Controls whose label shows `text` through an item of their style's, whose format the
//! program does not set.
const QSet<QString> &labelledControls()
{
    static const QSet<QString> types{"Button",        "ToolButton",    "RoundButton",    "DelayButton",
                                     "CheckBox",      "RadioButton",   "Switch",         "ItemDelegate",
                                     "CheckDelegate", "RadioDelegate", "SwitchDelegate", "MenuItem",
                                     "MenuBarItem",   "TabButton",     "ToolTip"};
    return types;
}

//! Where the rule is broken in `files` (path -> QML source), one line each.
QStringList breachesOfTheRule(const QMap<QString, QString> &files)
{
    // Every file is read before any object is judged, because a format can come from a component
    // defined in a file later in the map.
    QmlReader reader;
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        reader.read(it.key(), it.value());
    const QList<QmlObject> &objects = reader.objects();

    // Qt's type an object's type comes down to, and the format it sets or inherits.
    const auto resolve = [&](const QmlObject &object, QString *format) {
        // Follows the type from definition to definition until none is known. The nearest
        // textFormat wins, as it does in QML: for Caption { text: row.name } with component
        // Caption: Text { textFormat: Text.PlainText }, the object sets none, the component gives
        // the format, and the walk ends at Text.
        const QmlObject *current = &object;
        QSet<QString> seen;
        *format = joined(object.bindings.value(QStringLiteral("textFormat")));
        while (true) {
            const qsizetype defined = reader.definition(current->type);
            // The last two conditions end the walk where a name leads back to itself. The root of
            // a file Button.qml that is itself a Button is its own definition, and there the name
            // stands for the control of the library.
            if (defined < 0 || seen.contains(current->type) || &objects[defined] == current)
                return current->type;
            seen.insert(current->type);
            current = &objects[defined];
            if (format->isEmpty())
                *format = joined(current->bindings.value(QStringLiteral("textFormat")));
        }
    };

    QStringList breaches;
    for (const QmlObject &object : objects) {
        const QString where = QStringLiteral("%1:%2 %3").arg(object.file).arg(object.line).arg(object.type);
        QString format;
        const QString type = resolve(object, &format);
        // Comparing only the end accepts Text.PlainText and TextEdit.PlainText alike. A condition
        // that merely ends in it would pass as well, so textFormat should be a single value.
        const bool plain = format.endsWith(QStringLiteral(". PlainText"));
        const auto text = object.bindings.constFind(QStringLiteral("text"));
        if (text != object.bindings.cend() && !isLiteral(*text)) {
            // For a text item either a literal or the plain format is enough. For a control's
            // label the format is no way out, since the item that draws it belongs to the style.
            if (textTypes().contains(type) && !plain)
                breaches << where + QStringLiteral(": text: %1 without textFormat: Text.PlainText")
                                        .arg(joined(*text));
            else if (labelledControls().contains(type))
                breaches << where +
                                QStringLiteral(": a control's label that is not the program's own words: %1")
                                    .arg(joined(*text));
        }
        // Checked on objects of any type: ToolTip.text is attached to whatever item shows the tip,
        // and neither of the two has a format that could be set beside it.
        for (const char *label : {"placeholderText", "ToolTip.text"}) {
            const auto bound = object.bindings.constFind(QString::fromLatin1(label));
            if (bound != object.bindings.cend() && !isLiteral(*bound))
                breaches << where + QStringLiteral(": %1: %2 is not the program's own words")
                                        .arg(QLatin1String(label), joined(*bound));
        }
    }
    return breaches;
}

// ------------------------------------------------------------------------------------------------

//! A server on loopback that only notes the requests it gets: an image the screen must not fetch.
class RequestRecorder final : public QObject
{
public:
    RequestRecorder()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // Noted as soon as the connection is made, so even a client that sends nothing
                // counts as a request. The first line it sends then takes the place of this entry
                // and names the image in the failure's message.
                m_connections << QStringLiteral("(connected)");
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_connections.last() = QString::fromLatin1(socket->readLine()).trimmed();
                });
            }
        });
        // No port is given, so the system picks a free one and tests can run side by side;
        // origin() reads back which it was.
        if (!m_server.listen(QHostAddress::LocalHost))
            qFatal("no port for the recorder");
    }
    [[nodiscard]] QString origin() const
    {
        return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
    }
    [[nodiscard]] const QStringList &requests() const { return m_connections; }

private:
    QTcpServer m_server;
    QStringList m_connections;
};

//! How many pixels of `area` in `frame` are a strong red.
int redPixels(const QImage &frame, const QRect &area)
{
    int red = 0;
    // Clips the area to the frame, since pixelColor() needs a position inside the image. If they
    // do not meet, the rectangle is empty and the count is 0.
    const QRect inside = area.intersected(frame.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = frame.pixelColor(x, y);
            if (c.red() > 180 && c.green() < 90 && c.blue() < 90)
                ++red;
        }
    }
    return red;
}

} // namespace

//! What comes from outside (file names, links, settings, servers' words) shows on screen as it is:
//! every QML file follows the plain-text rule, and markup in a link, a failure, a file's name or a
//! settings problem shows with its angle brackets, restyles nothing and fetches nothing.
class TestOutsideText final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<quick_support::FakeShareState> m_state;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    // Owned by m_engine as its root object, so it is valid only as long as the engine is.
    QQuickWindow *m_window = nullptr;
    std::unique_ptr<testing::HomeScreen> m_screen;
    QList<DeveloperLogEntry> m_entries;

private slots:
    // Every row's window goes away with its engine. By default the last window to close ends the
    // application, which could cut short the event loops of the rows that follow.
    void initTestCase() { QGuiApplication::setQuitOnLastWindowClosed(false); }

    void init()
    {
        testing::failOnQmlWarnings();
        testing::startFromFreshProcessState(m_entries);
        // The history rows write this file; left in place, its entry would show up in the rows
        // after them.
        QFile::remove(HistoryService::defaultPath());
    }

    void cleanup()
    {
        // Taken down in the reverse order of loadView(): the screen works on the window, the
        // window belongs to the engine, and the page holds a pointer to the notifier inside
        // m_state, so the state has to outlive the engine.
        m_screen.reset();
        m_window = nullptr;
        m_engine.reset();
        m_state.reset();
        testing::resetProcessState();
    }

    void theRuleFindsWhatBreaksIt_data()
    {
        QTest::addColumn<QString>("qml");
        QTest::addColumn<bool>("breaks");
        // Puts each body inside an Item, so it is read as a child object and not as the root of
        // the file.
        const auto row = [](const char *name, const char *body, bool breaks) {
            QTest::newRow(name) << QStringLiteral("import QtQuick\nItem {\n%1\n}\n").arg(QLatin1String(body))
                                << breaks;
        };
        row("a literal", "Text { text: \"Copy\" }", false);
        row("literals chosen by a condition", "Text {\n text: a ? \"x\" : (b ? \"y\" + \"z\" : \"w\")\n}",
            false);
        row("a name from outside", "Text {\n    text: row.name\n}", true);
        row("a literal joined to a name", "Text {\n    text: \"Settings file: \" + form.path\n}", true);
        row("a condition that can give a name", "Text {\n    text: a ? row.name : \"none\"\n}", true);
        row("a template", "Text {\n    text: `${row.name}`\n}", true);
        row("plain text", "Text {\n    text: row.name\n    textFormat: Text.PlainText\n}", false);
        // Literals around the name do not help: one piece of the join comes from outside, and
        // StyledText would read tags in it.
        row("styled text from outside",
            "Text {\n    textFormat: Text.StyledText\n    text: \"<b>\" + row.name + \"</b>\"\n}", true);
        row("styled literals",
            "Text {\n    textFormat: Text.StyledText\n    text: \"<a href=\\\"x\\\">x</a>\"\n}", false);
        row("a label", "Label {\n    text: row.name\n}", true);
        // The Button itself has no text binding here; the breach is the Text given as its
        // contentItem, which has to be found as an object of its own.
        row("an object's text item",
            "Button {\n    contentItem: Text {\n        text: control.text\n    }\n}", true);
        row("a control's label", "ToolButton {\n    text: row.name\n}", true);
        row("a placeholder", "TextField {\n    placeholderText: form.saved\n}", true);
        row("an inline component made plain",
            "component Caption: Text {\n    textFormat: Text.PlainText\n}\nCaption {\n    text: row.name\n}",
            false);
        row("an inline component left as it is",
            "component Caption: Text {\n    font.pixelSize: 3\n}\n"
            "Caption {\n    text: row.name\n}",
            true);
        // The reader has to come out of both blocks at the right depth to find the Text after
        // them.
        row("after a function and a handler",
            "function f(a) {\n    return a\n}\nMouseArea {\n    onClicked: {\n        f(1);\n    }\n}\n"
            "Text {\n    text: row.name\n}",
            true);
        row("inside a behaviour's sibling",
            "Behavior on x {\n    NumberAnimation {\n    }\n}\nText {\n"
            "    text: overlay.text\n}",
            true);
        row("a text that is no Text's", "QrCodeView {\n    text: overlay.link\n}", false);
    }

    void theRuleFindsWhatBreaksIt()
    {
        QFETCH(QString, qml);
        QFETCH(bool, breaks);
        const QStringList breaches = breachesOfTheRule({{QStringLiteral("Sample.qml"), qml}});
        // The two must differ: a sample that breaks the rule needs a list with something in it,
        // one that keeps it an empty list.
        QVERIFY2(breaches.isEmpty() != breaks, qPrintable(breaches.join(u'\n')));
    }

    void everyQmlFileOfTheProgramKeepsTheRule()
    {
        // Keyed by resource path and sorted by it, so the breaches come in the same order on every
        // run. The check for known pages below matters because an empty map has no breaches:
        // without it the test would pass if the resources were not found.
        QMap<QString, QString> files;
        QDirIterator it(QStringLiteral(":/Velmo"), {QStringLiteral("*.qml")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            files.insert(file.fileName(), QString::fromUtf8(file.readAll()));
        }
        // The program's pages are among them, read from what it carries.
        for (const char *page :
             {":/Velmo/Main.qml", ":/Velmo/Home/LinkRow.qml", ":/Velmo/History/HistoryRow.qml",
              ":/Velmo/Setup/SetupPage.qml", ":/Velmo/Common/ToastLayer.qml"})
            QVERIFY2(files.contains(QString::fromLatin1(page)), page);
        const QStringList breaches = breachesOfTheRule(files);
        // Every breach on a line of its own: a failure's message is cut short.
        for (const QString &breach : breaches)
            qInfo().noquote() << breach;
        QVERIFY2(
            breaches.isEmpty(),
            qPrintable(
                QStringLiteral("%1 breaches, the first: %2").arg(breaches.size()).arg(breaches.value(0))));
    }

    void markupFromOutsideShowsAsItIs_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("markup");
        QTest::addColumn<QString>("item");
        // %1 is the recorder's origin: an image there must never be asked for.
        QTest::newRow("the link row") << "link"
                                      << "<img src=\"%1/link.png\"><b>https://github.com/alice/files</b>"
                                      << "linkText";
        QTest::newRow("the QR caption") << "qr"
                                        << "<img src=\"%1/qr.png\"><b>https://github.com/alice/files</b>"
                                        << "qrLinkText";
        QTest::newRow("the share row's archive")
            << "uploading"
            << "<font color=\"red\" size=\"7\">INVOICE_pdf_AbCdEfGhIjKlMnO.zip<img src=\"%1/a.png\">"
            << "fileNameText";
        QTest::newRow("a failure's toast")
            << "toast"
            << "GitHub said <img src=\"%1/toast.png\"><font color=\"red\">no</font>"
            << "toastText";
        QTest::newRow("a name in the history")
            << "history"
            << "<font color=\"red\" size=\"7\">INVOICE.pdf<img src=\"%1/name.png\">"
            << "rowName";
        QTest::newRow("the question before a delete")
            << "delete"
            << "<font color=\"red\" size=\"7\">INVOICE.pdf<img src=\"%1/ask.png\">"
            << "confirmationText";
        QTest::newRow("a settings problem")
            << "setup"
            << "Settings file not found: /home/<b>x</b><img src=\"%1/setup.png\">/.env"
            << "settingsProblems";
    }

    void markupFromOutsideShowsAsItIs()
    {
        QFETCH(QString, place);
        QFETCH(QString, markup);
        QFETCH(QString, item);
        const RequestRecorder recorder;
        // The markup holds the recorder's real port from here on, so the recorder has to exist
        // first and stay until the requests are compared.
        const QString shown = markup.arg(recorder.origin());

        if (place == u"history" || place == u"delete") {
            HistoryEntry entry;
            entry.sharedAt = QDateTime(QDate(2024, 3, 3), QTime(14, 5), Qt::UTC);
            entry.firstFileName = shown;
            entry.fileCount = 1;
            entry.archiveName = QStringLiteral("INVOICE_pdf_AbCdEfGhIjKlMnO.zip");
            entry.share.link = QStringLiteral("https://short.example/inv");
            entry.share.downloadUrl = entry.share.link;
            entry.share.owner = QStringLiteral("alice");
            entry.share.repo = QStringLiteral("files");
            entry.share.size = 100;
            entry.share.path = QStringLiteral("Folder/") + entry.archiveName;
            entry.share.blobSha = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
            // Saved before loadView(), so the entry is already on disk when the view starts.
            HistoryFile(HistoryService::defaultPath()).save({entry});
        }
        loadView();
        auto *navigation = engineScoped<Navigation>(m_engine.get());
        QQuickItem *page = m_screen->item(QStringLiteral("homePage"));

        if (place == u"link" || place == u"qr") {
            // The link row and the QR caption show the same link; showQr decides whether the
            // overlay with the caption is up.
            m_state->setPhase(Phase::Done, QStringLiteral("x.zip"), shown);
            page->setProperty("showQr", place == u"qr");
        } else if (place == u"uploading") {
            m_state->setPhase(Phase::Uploading, shown);
        } else if (place == u"toast") {
            // Reaches the toast through the notifier that loadView() gave to the page.
            emit m_state->notifier().failed(shown);
        } else if (place == u"setup") {
            navigation->setSettingsProblems({shown});
            navigation->open(Navigation::Page::Setup);
        } else {
            navigation->open(Navigation::Page::History);
            if (place == u"delete") {
                QTRY_VERIFY(m_screen->item(QStringLiteral("historyPage")));
                // Functions written in QML without types take their arguments as QVariant, so each
                // is wrapped in one; invokeMethod() would not find a match otherwise.
                QVERIFY(QMetaObject::invokeMethod(m_screen->item(QStringLiteral("historyPage")),
                                                  "askToDelete", Q_ARG(QVariant, QStringLiteral("key")),
                                                  Q_ARG(QVariant, shown),
                                                  Q_ARG(QVariant, QStringLiteral("alice/files")),
                                                  Q_ARG(QVariant, false), Q_ARG(QVariant, false)));
            }
        }
        // A row of a list may be shown a moment before its model's values reach it, on a loaded machine.
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->shown(item) && !m_screen->text(item).isEmpty(), 10000);
        QQuickItem *text = m_screen->item(item);
        // The toast fades in: read once it is whole.
        if (place == u"toast")
            QTRY_COMPARE(m_screen->item(QStringLiteral("toast"))->opacity(), 1.0);
        const QImage frame = m_window->grabWindow();

        // The property holds the source text even when tags are interpreted, so this only shows
        // that the right string arrived; the width below shows how it was drawn. contains() leaves
        // room for other words around the markup.
        QVERIFY2(text->property("text").toString().contains(shown),
                 qPrintable(text->property("text").toString()));
        // Drawn whole, tags and all: as wide as its characters in its font, not as the markup's
        // result would be.
        const QString drawn = text->property("text").toString();
        // Laid out as a Text lays out plain text: with the font's design metrics when Qt draws the
        // glyphs itself (its default), where hinted advances (Windows' font engines) are narrower.
        QTextLayout layout(drawn, text->property("font").value<QFont>());
        QTextOption option;
        option.setUseDesignMetrics(text->property("renderType").toInt() == 0);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        // Room for as many columns as there are characters keeps it all on one line, so the
        // natural width is that of the whole string.
        line.setNumColumns(int(drawn.size()));
        layout.endLayout();
        // Compared with implicitWidth and not width, as a layout may make the item narrower and
        // elide it. Interpreted tags would take no room, which leaves the text far more than the 2
        // pixels allowed off this value.
        const double wide = line.naturalTextWidth();
        // A page loaded in the background lays its texts out on a later frame.
        QTRY_VERIFY2(
            std::abs(text->implicitWidth() - wide) <= 2,
            qPrintable(
                QStringLiteral("%1 drawn, %2 for the characters").arg(text->implicitWidth()).arg(wide)));
        if (shown.contains(QStringLiteral("color=\"red\""))) {
            // Only the text's own area is counted, so red elsewhere in the window does not matter.
            // The markup asks for red, so any red here means that the font tag was obeyed.
            const QRectF area = text->mapRectToScene(QRectF(0, 0, text->width(), text->height()));
            QCOMPARE(redPixels(frame, area.toAlignedRect()), 0);
        }
        // Give an image request every chance to arrive.
        QTest::qWait(300);
        QCOMPARE(recorder.requests(), QStringList());
    }

private:
    //! The application view on a share state of the test's own, settings that send nothing.
    void loadView()
    {
        setupLocator(testing::loadedSettings(
            QStringLiteral("GITHUB_TOKEN=ghp_unusedToken123\nGITHUB_USERNAME=alice\nGITHUB_REPO_NAME=files\n"
                           "GITHUB_API_BASE_URL=http://127.0.0.1:9\n")));
        // Fixes the platform the view takes itself to be on, so the rows see the same one on every
        // machine.
        platform::setOsOverride(platform::Os::Linux);
        m_state = std::make_unique<quick_support::FakeShareState>();
        m_engine = std::make_unique<QQmlApplicationEngine>();
        // Has to come before load(), which resolves the imports of Main.qml.
        findVelmoQmlModules(*m_engine);
        m_engine->load(QUrl(QStringLiteral("qrc:/Velmo/Main.qml")));
        QVERIFY(!m_engine->rootObjects().isEmpty());
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst());
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        m_screen = std::make_unique<testing::HomeScreen>(m_window);
        QQuickItem *page = m_screen->item(QStringLiteral("homePage"));
        QVERIFY(page);
        // Puts the test's notifier in place of the page's own. setProperty() gives false when the
        // page declares no such property, so a renamed one fails here and not later as a toast
        // that never shows.
        QVERIFY(page->setProperty("notifier", QVariant::fromValue(&m_state->notifier())));
        // The rows, the overlay and the toast are made a moment after the first frame.
        QTRY_VERIFY(m_screen->item(QStringLiteral("linkRow")) &&
                    m_screen->item(QStringLiteral("qrOverlay")) && m_screen->item(QStringLiteral("toast")));
    }
};

// The test class is declared in a .cpp file, so its meta-object code has to be included below;
// without it the test does not link.
QTEST_MAIN(TestOutsideText)
#include "tst_outside_text.moc"
