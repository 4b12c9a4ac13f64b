/*
 * Runs the box in its own event loop until it is dismissed, then compares the clicked button with
 * Continue, so closing it by Escape or the title bar counts as a refusal.
 */
#include "Question.h"

#include "Application.h"

#include <QMessageBox>
#include <QPushButton>

namespace Hoverlux {

bool askToContinue(QWidget *owner, const QString &question)
{
    QMessageBox box(QMessageBox::Question, Application::title(), question, QMessageBox::NoButton,
        owner ? owner->window() : nullptr);
    QPushButton *proceed = box.addButton(QStringLiteral("Continue"), QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    return box.clickedButton() == proceed;
}

} // namespace Hoverlux
