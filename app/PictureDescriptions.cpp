/*
 * Keeps the accessible descriptions of registered widgets in step with the pictures. Calls to
 * update() made close together share one queued run of describeNow(), which reads the settings
 * afresh and rewrites every description, so registered widgets must still exist whenever it runs.
 */
#include "PictureDescriptions.h"

#include "FileLbl.h"
#include "PictureFacts.h"

#include <QTimer>
#include <QWidget>

namespace Hoverlux {

PictureDescriptions::PictureDescriptions(QObject *parent, SettingsReader settings)
    : QObject(parent)
    , m_settings(std::move(settings))
{ }

void PictureDescriptions::describeRow(TFileLabel *label, const QList<QWidget *> &controls)
{
    m_rows.append({ label, controls });
}

void PictureDescriptions::describeCommand(QWidget *button)
{
    m_commands << button;
}

void PictureDescriptions::update()
{
    if (m_pending)
        return;
    m_pending = true;
    QTimer::singleShot(0, this, [this] {
        // A direct describeNow() call in the meantime has cleared the flag and done the work, so
        // the queued run is skipped.
        if (m_pending)
            describeNow();
    });
}

void PictureDescriptions::describeNow()
{
    m_pending = false;
    const QString note = sizeMismatchNote(shownPictures(m_settings()));
    for (const Row &row : std::as_const(m_rows)) {
        QString text = pictureDescription(row.label->FileName());
        if (!note.isEmpty())
            text += QLatin1Char(' ') + note;
        for (QWidget *control : row.controls)
            control->setAccessibleDescription(text);
    }
    for (QWidget *button : std::as_const(m_commands))
        button->setAccessibleDescription(note);
}

} // namespace Hoverlux
