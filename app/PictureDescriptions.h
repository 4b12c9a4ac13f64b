#pragma once

#include "RolloverRules.h"

#include <QList>
#include <QObject>

#include <functional>

class QWidget;
class TFileLabel;

namespace Hoverlux {

// Gives a screen reader what the picture tooltips give the mouse: each
// picture's facts (see pictureDescription) are the description of the
// controls that take the focus in its row, and the note on pictures that
// differ in size is the description of the commands it concerns. Worked out
// after the change that asks for it, behind the work already queued; the
// first time when the owner calls describeNow().
class PictureDescriptions : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PictureDescriptions)

public:
    using SettingsReader = std::function<RolloverSettings()>;

    PictureDescriptions(QObject *parent, SettingsReader settings);

    // The picture of label is described on each of controls, the size note after it.
    void describeRow(TFileLabel *label, const QList<QWidget *> &controls);
    // The size note is the button's description; it has none while the pictures agree.
    void describeCommand(QWidget *button);

    // Asks for the descriptions to be worked out again.
    void update();
    // Works them out now.
    void describeNow();

private:
    struct Row
    {
        TFileLabel *label;
        QList<QWidget *> controls;
    };

    SettingsReader m_settings;
    QList<Row> m_rows;
    QList<QWidget *> m_commands;
    bool m_pending = false;
};

} // namespace Hoverlux
