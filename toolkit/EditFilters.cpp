#include "EditFilters.h"

#include "ScriptText.h"

#include <QLineEdit>
#include <QList>
#include <QStringView>
#include <QValidator>

#include <algorithm>

namespace Hoverlux {

namespace {

// QLineEdit asks its validator about every change, with the whole new text
// and the cursor after the inserted part; comparing with the text accepted
// before finds what was inserted.
class LineFilter : public QValidator
{
public:
    LineFilter(QLineEdit *edit, bool scriptName)
        : QValidator(edit)
        , m_scriptName(scriptName)
        , m_accepted(edit->text())
    {
        connect(edit, &QLineEdit::textChanged, this, [this](const QString &text) { m_accepted = text; });
    }

    State validate(QString &input, int &pos) const override
    {
        const qsizetype cursor = std::clamp<qsizetype>(pos, 0, input.size());
        const qsizetype kept = input.size() - cursor;
        qsizetype start = 0;
        const qsizetype startLimit = std::min(cursor, m_accepted.size() - std::min(kept, m_accepted.size()));
        while (start < startLimit && input.at(start) == m_accepted.at(start))
            ++start;

        const QString before = input.left(start);
        QString inserted = QStringView(input).mid(start, cursor - start).toString();
        const qsizetype lineEnd = std::distance(
            inserted.cbegin(), std::find_if(inserted.cbegin(), inserted.cend(), [](QChar c) {
                return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029);
            }));
        inserted.truncate(lineEnd);

        QString filtered = before;
        for (const char32_t c : QStringView(inserted).toUcs4()) {
            if (allowedAfter(filtered, c))
                filtered += QString::fromUcs4(&c, 1);
        }
        const int newPos = static_cast<int>(filtered.size());
        // The text after the cursor was there before (but after an undo); it
        // is not filtered by place, so that a deletion never takes more.
        for (const char32_t c : QStringView(input).mid(cursor).toUcs4()) {
            if (!breaksLine(c))
                filtered += QString::fromUcs4(&c, 1);
        }
        if (m_scriptName && !filtered.isEmpty() && !isScriptName(filtered))
            return Invalid;
        input = filtered;
        pos = newPos;
        return Acceptable;
    }

private:
    bool allowedAfter(const QString &text, char32_t c) const
    {
        if (breaksLine(c))
            return false;
        if (!m_scriptName)
            return true;
        return text.isEmpty() ? isScriptNameStart(c) : isScriptNamePart(c);
    }

    bool m_scriptName;
    QString m_accepted;
};

} // namespace

void keepToOneLine(QLineEdit *edit)
{
    edit->setValidator(new LineFilter(edit, false));
}

void keepToScriptName(QLineEdit *edit)
{
    edit->setValidator(new LineFilter(edit, true));
}

} // namespace Hoverlux
