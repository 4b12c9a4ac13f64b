#pragma once

#include "rules/RolloverRules.h"

#include <QObject>

#include <functional>

class QWidget;
class TFileLabel;

namespace Hoverlux {

// Builds the main window's picture tooltips at the moment they are asked for,
// so that they never show a picture as it was: a picture label's tooltip
// shows the whole path, the picture and its sizes (see pictureToolTip), a
// command button's only warns when the shown pictures differ in size.
class PictureToolTips : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PictureToolTips)

public:
    using SettingsReader = std::function<RolloverSettings()>;

    PictureToolTips(QObject *parent, SettingsReader settings);

    void watchPicture(TFileLabel *label);
    void watchCommand(QWidget *button);

    // The tooltip text the widget shows now, empty for none.
    QString toolTipFor(const QObject *widget) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    SettingsReader m_settings;
    QList<const TFileLabel *> m_pictures;
    QList<const QWidget *> m_commands;
};

} // namespace Hoverlux
