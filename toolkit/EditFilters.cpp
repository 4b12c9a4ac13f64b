#include "EditFilters.h"

#include "core/ScriptText.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QList>
#include <QStringView>
#include <QValidator>

#include <algorithm>

namespace Hoverlux {

namespace {

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029);
}

// QLineEdit asks its validator about every change, with the whole new text
// and the cursor after the inserted part; comparing with the text accepted
// before finds what was inserted. A validator that changes the text costs the
// edit its undo history, so typing and keyboard pastes are filtered before
// they reach the edit, and the validator only has to act on the rest (drops,
// input methods, the context menu's Paste, programmatic text).
class LineFilter : public QValidator
{
public:
    LineFilter(QLineEdit *edit, bool scriptName)
        : QValidator(edit)
        , m_edit(edit)
        , m_scriptName(scriptName)
        , m_accepted(edit->text())
    {
        connect(edit, &QLineEdit::textChanged, this, [this](const QString &text) { m_accepted = text; });
        edit->installEventFilter(this);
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
        QString filtered = before + admissible(before, QStringView(input).mid(start, cursor - start));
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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_edit || event->type() != QEvent::KeyPress || m_edit->isReadOnly())
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        QString text;
        if (key == QKeySequence::Paste)
            text = QGuiApplication::clipboard()->text();
        else if (!key->text().isEmpty() && key->text().at(0).isPrint())
            text = key->text();
        else
            return false;

        const qsizetype at = m_edit->hasSelectedText() ? m_edit->selectionStart() : m_edit->cursorPosition();
        const QString filtered = admissible(m_edit->text().left(at), text);
        if (filtered == text && key != QKeySequence::Paste)
            return false;
        if (!filtered.isEmpty() || m_edit->hasSelectedText())
            m_edit->insert(filtered);
        return true;
    }

private:
    // What may be inserted after before: up to the first line break, without
    // the characters that cannot stand there.
    QString admissible(const QString &before, QStringView inserted) const
    {
        inserted = inserted.left(
            std::distance(inserted.cbegin(), std::find_if(inserted.cbegin(), inserted.cend(), isLineBreak)));
        QString result;
        for (const char32_t c : inserted.toUcs4()) {
            if (breaksLine(c))
                continue;
            if (m_scriptName
                && !((before.isEmpty() && result.isEmpty()) ? isScriptNameStart(c) : isScriptNamePart(c)))
                continue;
            result += QString::fromUcs4(&c, 1);
        }
        return result;
    }

    QLineEdit *m_edit;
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
