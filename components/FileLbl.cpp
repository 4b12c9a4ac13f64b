#include "FileLbl.h"

#include "Accessibility.h"

#include "core/Exception.h"

#include <QFontMetrics>

#include <algorithm>

namespace FileLbl {

QStringList &SplitString(QString text, const QString &separator, QStringList &list)
{
    if (separator.isEmpty()) {
        list.append(text);
        return list;
    }
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(separator, from);
        if (at < 0) {
            list.append(text.mid(from));
            return list;
        }
        list.append(text.mid(from, at - from));
        from = at + separator.size();
    }
}

QString fitCaption(const FitInput &in, const WidthFunction &w)
{
    const int W = in.width;
    if (in.fileName.isEmpty())
        return {};
    if (w(in.fileName) <= W)
        return in.fileName;

    const QString E = QStringLiteral("...") + in.separator;
    const QString L = in.parts.constLast();
    int used = w(L) + w(E);
    if (used >= W)
        return L;

    QString D;
    qsizetype firstFolder = 0;
    if (in.hasDrive) {
        D = in.parts.constFirst() + in.separator;
        firstFolder = 1;
    }
    const int driveWidth = D.isEmpty() ? 0 : w(D);
    if (driveWidth + used >= W)
        return E + L;
    used += driveWidth;

    // The folders kept are the longest run next to the file name (from the
    // left) or next to the drive (from the right) whose width, measured as one
    // text, still fits. A longer run is never narrower, so the first run that
    // does not fit ends the search: found by halving, not by measuring every
    // run, which on a deep path costs the square of its depth.
    const qsizetype lastFolder = in.parts.size() - 2;
    const qsizetype folders = std::max<qsizetype>(0, lastFolder - firstFolder + 1);
    const bool fromLeft = in.direction == drFromLeft;
    const auto run = [&](qsizetype count) {
        QString kept;
        const qsizetype from = fromLeft ? lastFolder - count + 1 : firstFolder;
        for (qsizetype i = from; i < from + count; ++i)
            kept += in.parts.at(i) + in.separator;
        return kept;
    };
    qsizetype fits = 0;
    qsizetype tooWide = folders + 1;
    while (tooWide - fits > 1) {
        const qsizetype count = fits + (tooWide - fits) / 2;
        if (w(run(count)) + used > W)
            tooWide = count;
        else
            fits = count;
    }
    const QString M = run(fits);
    return fromLeft ? D + E + M + L : D + M + E + L;
}

} // namespace FileLbl

TFileLabel::TFileLabel(QWidget *parent)
    : TCustomLabel(parent)
{
    setAutoSize(false);
    setWordWrap(false);
    setTransparent(true);
    // A path is shown as it is: an ampersand in a file name is part of the
    // name, not an access key.
    setShowAccelChar(false);
    // A screen reader says which picture is chosen: the whole path, however
    // short the caption.
    Hoverlux::exposeAsLabel(this);
}

TFileLabel::~TFileLabel() = default;

void TFileLabel::setFileName(const QString &fileName)
{
    if (m_fileName == fileName)
        return;
    m_fileName = fileName;
    setAccessibleDescription(m_fileName);
    SplitFileName();
    FitCaption();
}

void TFileLabel::setSeparator(const QString &separator)
{
    if (m_separator == separator)
        return;
    m_separator = separator;
    SplitFileName();
    FitCaption();
}

void TFileLabel::setDirection(FileLbl::TDirection direction)
{
    if (m_direction == direction)
        return;
    m_direction = direction;
    FitCaption();
}

void TFileLabel::SetBounds(int left, int top, int width, int height)
{
    TCustomLabel::SetBounds(left, top, width, height);
    FitCaption();
}

void TFileLabel::setWidthSource(FileLbl::WidthFunction measure)
{
    m_widthSource = std::move(measure);
    FitCaption();
}

void TFileLabel::SplitFileName()
{
    m_parts.clear();
    FileLbl::SplitString(m_fileName, m_separator, m_parts);
    const QString &first = m_parts.constFirst();
    m_hasDrive = first.size() >= 2 && first.endsWith(QLatin1Char(':'));
}

void TFileLabel::FitCaption()
{
    if (m_fileName.isEmpty()) {
        setCaption(QString());
        setToolTip(QString());
        return;
    }
    if (!parentWidget() && !m_widthSource)
        throw Hoverlux::Exception(QStringLiteral("Control '%1' has no parent window").arg(Name()));

    FileLbl::FitInput input { m_fileName, m_parts, m_hasDrive, m_separator, m_direction, width() };
    QString caption;
    if (m_widthSource) {
        caption = FileLbl::fitCaption(input, m_widthSource);
    } else {
        const QFontMetrics metrics(font());
        caption = FileLbl::fitCaption(
            input, [&metrics](const QString &text) { return metrics.horizontalAdvance(text); });
    }
    setCaption(caption);
    setToolTip(caption == m_fileName ? QString() : m_fileName);
}

void TFileLabel::resizeEvent(QResizeEvent *event)
{
    TCustomLabel::resizeEvent(event);
    if (parentWidget() || m_widthSource)
        FitCaption();
}

void TFileLabel::moveEvent(QMoveEvent *event)
{
    TCustomLabel::moveEvent(event);
    if (parentWidget() || m_widthSource)
        FitCaption();
}
