#pragma once

#include <QString>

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

// A custom-painted control that shows text without taking input reaches
// screen readers as a label: its accessible name, and its accessible
// description for what it shows.
void exposeAsLabel(QWidget *widget);

} // namespace Hoverlux
