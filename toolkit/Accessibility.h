#pragma once

#include <QString>

class QComboBox;
class QLabel;
class QWidget;

namespace Hoverlux {

// A caption as a screen reader should say it: no access-key mark, no colon.
QString spokenCaption(const QString &caption);

// The label names the control: it becomes the label's buddy (the
// labelled-by relation) and gives the control its accessible name.
void nameAfter(QLabel *label, QWidget *control);

// Each check box under root is named after its caption as spokenCaption
// says it; the caption on the screen keeps its colon.
void nameCheckBoxes(QWidget *root);

// Says text to screen readers at once, from window's window. Qt 6.4 has no
// announcement event, and Orca 43 says nothing when a description changes,
// but it speaks an object of the notification role as it shows: the window
// holds one, without size, that shows again with each text.
void announce(QWidget *window, const QString &text);

// The announcement object of window's window, null before the first announce().
QWidget *announcementOf(QWidget *window);

// A combo box changed by the arrow keys, its list closed, announces its new
// value: Qt 6.4 reports the change as a name change, which Orca 43 ignores
// for combo boxes.
void announceValueChanges(QComboBox *combo);

// A custom-painted control that shows text without taking input reaches
// screen readers as a label: its accessible name, and its accessible
// description for what it shows.
void exposeAsLabel(QWidget *widget);

} // namespace Hoverlux
