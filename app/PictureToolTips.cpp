/*
 * Answers tooltip events for the registered labels and buttons with text made on the spot.
 * eventFilter asks toolTipFor, which reads the current settings through m_settings and the files
 * through the PictureFacts functions, and shows the result. Nothing is cached, so each request
 * reads the disk again.
 */
#include "PictureToolTips.h"

#include "FileLbl.h"
#include "PictureFacts.h"

#include <QHelpEvent>
#include <QToolTip>

namespace Hoverlux {

PictureToolTips::PictureToolTips(QObject *parent, SettingsReader settings)
    : QObject(parent)
    , m_settings(std::move(settings))
{ }

void PictureToolTips::watchPicture(TFileLabel *label)
{
    m_pictures << label;
    label->installEventFilter(this);
}

void PictureToolTips::watchCommand(QWidget *button)
{
    m_commands << button;
    button->installEventFilter(this);
}

QString PictureToolTips::toolTipFor(const QObject *widget) const
{
    // The pictures are read for it only when a tooltip is to show it.
    const auto sizeNote = [this] { return sizeMismatchNote(shownPictures(m_settings())); };
    for (const TFileLabel *label : m_pictures) {
        if (label != widget)
            continue;
        const QString path = label->FileName();
        // A label without a path gets no tooltip, and no file is read for it.
        return path.isEmpty()
            ? QString()
            : pictureToolTip(path, readPictureFacts(path, label->devicePixelRatioF()), sizeNote());
    }
    if (!m_commands.contains(widget))
        return {};
    const QString note = sizeNote();
    if (note.isEmpty())
        return {};
    // As rich text the tooltip wraps its lines instead of running off the screen.
    return QStringLiteral("<html><body><p>%1</p></body></html>").arg(note.toHtmlEscaped());
}

bool PictureToolTips::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QObject::eventFilter(watched, event);
    auto *widget = static_cast<QWidget *>(watched);
    const QString text = toolTipFor(widget);
    const auto *help = static_cast<QHelpEvent *>(event);
    // Hiding takes down a tooltip still showing from another widget.
    if (text.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        // The rectangle makes the tooltip go away once the pointer leaves the widget.
        QToolTip::showText(help->globalPos(), text, widget, widget->rect());
    }
    return true;
}

} // namespace Hoverlux
