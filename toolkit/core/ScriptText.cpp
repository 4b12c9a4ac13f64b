/*
 * Sorts single code points by Unicode category plus short exception lists, and accepts a whole
 * name when its first code point passes the start test and each later one the part test.
 */
#include "core/ScriptText.h"

#include <QChar>
#include <QList>
#include <QStringView>

namespace Hoverlux {

namespace {

// Letters and letter numbers outside the letter categories, and the one letter
// that counts as syntax, as Unicode's identifier properties list them.
bool isOtherNameStart(char32_t c)
{
    return c == 0x1885 || c == 0x1886 || c == 0x2118 || c == 0x212E || c == 0x309B || c == 0x309C;
}

bool isOtherNamePart(char32_t c)
{
    return c == 0x00B7 || c == 0x0387 || (c >= 0x1369 && c <= 0x1371) || c == 0x19DA;
}

bool isLetterLike(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_Letter:
        return c != 0x2E2F; // VERTICAL TILDE is pattern syntax
    default:
        return isOtherNameStart(c);
    }
}

} // namespace

bool isScriptNameStart(char32_t c)
{
    return c == U'$' || c == U'_' || isLetterLike(c);
}

bool isScriptNamePart(char32_t c)
{
    // The two joiners are format characters, a category the switch below turns down, so they are
    // named here.
    if (isScriptNameStart(c) || isOtherNamePart(c) || c == 0x200C || c == 0x200D)
        return true;
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Number_DecimalDigit:
    case QChar::Punctuation_Connector:
        return true;
    default:
        return false;
    }
}

// A digit passes only after the first place: "a1" is a name, "1a" is not.
bool isScriptName(const QString &text)
{
    bool first = true;
    // Taken as UTF-32, since a letter stored as a surrogate pair would fail as two halves.
    for (const char32_t c : QStringView(text).toUcs4()) {
        if (!(first ? isScriptNameStart(c) : isScriptNamePart(c)))
            return false;
        first = false;
    }
    // Still true only for empty text, which is no name.
    return !first;
}

bool breaksLine(char32_t c)
{
    // The two separators have categories of their own, outside Other_Control; tab is inside it and
    // counts too.
    return QChar::category(c) == QChar::Other_Control || c == 0x2028 || c == 0x2029;
}

} // namespace Hoverlux
