/*
 * Turns plain text into the forms that generated markup and script can hold: an attribute value, a
 * string literal or a relative URL. The first two go through singleLineText before escaping and so
 * lose what would break the line; the URL keeps those characters, percent-encoded.
 */
#include "rules/MarkupText.h"

#include "core/ScriptText.h"

#include <QList>
#include <QStringView>

using namespace Qt::Literals::StringLiterals;

namespace Hoverlux {

namespace {

bool isAsciiAlphanumeric(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

bool needsPercentEncoding(char32_t c)
{
    return c == U'"' || c == U'#' || c == U'%' || c == U'?' || breaksLine(c);
}

} // namespace

QString singleLineText(const QString &text)
{
    QString line;
    line.reserve(text.size());
    // Goes by code point, so a surrogate pair is tested and copied as one character.
    for (const char32_t c : QStringView(text).toUcs4()) {
        if (!breaksLine(c))
            line += QString::fromUcs4(&c, 1);
    }
    return line;
}

QString attributeValue(const QString &text)
{
    const QString line = singleLineText(text);
    QString value;
    value.reserve(line.size());
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == u'"') {
            value += u"&quot;"_s;
        } else if (c == u'&' && i + 1 < line.size()
            && (line.at(i + 1) == u'#' || isAsciiAlphanumeric(line.at(i + 1)))) {
            // "a&b" becomes "a&amp;b", while "a & b" and an & at the very end stay as they are.
            value += u"&amp;"_s;
        } else {
            value += c;
        }
    }
    return value;
}

QString scriptStringText(const QString &text, QChar quote)
{
    const QString line = singleLineText(text);
    QString escaped;
    escaped.reserve(line.size());
    for (const QChar c : line) {
        // An unescaped backslash at the end of the text would escape the closing quote.
        if (c == u'\\' || c == quote)
            escaped += u'\\';
        escaped += c;
    }
    return escaped;
}

QString fileReference(const QString &fileName)
{
    QString reference;
    reference.reserve(fileName.size());
    for (const char32_t c : QStringView(fileName).toUcs4()) {
        const QString character = QString::fromUcs4(&c, 1);
        if (!needsPercentEncoding(c)) {
            reference += character;
            continue;
        }
        // Each UTF-8 byte gives two digits, so "#" becomes %23; without the cast a byte above 127
        // could count as negative.
        for (const char byte : character.toUtf8())
            reference += u'%'
                + QString::number(static_cast<unsigned char>(byte), 16).toUpper().rightJustified(2, u'0');
    }
    return reference;
}

} // namespace Hoverlux
