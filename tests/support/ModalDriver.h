#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>
#include <utility>

// Answers the modal windows (message boxes, file dialogs) that a test's action
// opens, inside their own event loops: each newly shown modal window gets the
// next step. A step may open a further box, which gets the step after it
// while the first one waits; use followedBy() to act on the first window
// again once that box is answered. A modal window with no step left, or one
// that its step left open, is dismissed and reported, so that a failing test
// cannot hang.
//
//     ModalDriver driver;
//     driver.then(ModalDriver::chooseFile(path)).then(ModalDriver::answer(QMessageBox::Yes));
//     QTest::mouseClick(saveButton, Qt::LeftButton);
//     QVERIFY2(driver.finished(), qPrintable(driver.problems().join(u'\n')));
class ModalDriver : public QObject
{
public:
    using Step = std::function<void(QWidget *modal)>;

    explicit ModalDriver(QObject *parent = nullptr)
        : QObject(parent)
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start();
    }

    ModalDriver &then(Step step)
    {
        m_steps.push_back(std::move(step));
        return *this;
    }

    // Every step ran, and no modal window came unexpectedly or was left open.
    bool finished() const { return m_steps.empty() && m_problems.isEmpty(); }
    QStringList problems() const
    {
        QStringList all = m_problems;
        if (!m_steps.empty())
            all << QStringLiteral("%1 step(s) found no modal window").arg(m_steps.size());
        return all;
    }
    // What every modal window met showed: "class: text".
    const QStringList &seen() const { return m_seen; }

    // The text of a message box, or the title of any other window.
    static QString textOf(QWidget *modal)
    {
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            return box->text();
        return modal->windowTitle();
    }

    // Presses a message box's button. The box's text goes to *text when given.
    static Step answer(QMessageBox::StandardButton button, QString *text = nullptr)
    {
        return [button, text](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (text)
                *text = box ? box->text() : QString();
            if (!box) {
                dismiss(modal);
                return;
            }
            if (QAbstractButton *pressed = box->button(button))
                pressed->click();
            else
                dismiss(modal);
        };
    }

    // Types a file name into a file dialog and accepts it, as Enter would.
    static Step chooseFile(const QString &fileName)
    {
        return [fileName](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            if (!dialog) {
                dismiss(modal);
                return;
            }
            if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                edit->setText(fileName);
            else
                dialog->selectFile(fileName);
            // What the dialog's Save or Open button calls.
            static_cast<QDialog *>(dialog)->accept();
        };
    }

    // Cancels a dialog or closes a message box by its escape button.
    static Step cancel()
    {
        return [](QWidget *modal) { dismiss(modal); };
    }

    // Runs second on the same window when first left it open.
    static Step followedBy(Step first, Step second)
    {
        return [first = std::move(first), second = std::move(second)](QWidget *modal) {
            QPointer<QWidget> window(modal);
            first(modal);
            if (window && window->isVisible())
                second(window);
        };
    }

    // Runs check on the window first, then the step.
    static Step inspect(std::function<void(QWidget *)> check, Step step)
    {
        return [check = std::move(check), step = std::move(step)](QWidget *modal) {
            check(modal);
            step(modal);
        };
    }

    static void dismiss(QWidget *modal)
    {
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            if (QAbstractButton *escape = box->escapeButton()) {
                escape->click();
                return;
            }
            box->done(QDialog::Rejected);
            return;
        }
        if (auto *dialog = qobject_cast<QDialog *>(modal)) {
            dialog->reject();
            return;
        }
        modal->close();
    }

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || contains(m_running, modal))
            return;
        if (contains(m_handled, modal)) {
            m_problems << QStringLiteral("left open: %1").arg(describe(modal));
            dismiss(modal);
            return;
        }
        m_handled << QPointer<QWidget>(modal);
        m_seen << describe(modal);
        if (m_steps.empty()) {
            m_problems << QStringLiteral("unexpected: %1").arg(describe(modal));
            dismiss(modal);
            return;
        }
        // The step runs from a timer of its own: it may block in a nested loop
        // whose windows the poll timer, free again by then, must still see.
        Step step = std::move(m_steps.front());
        m_steps.pop_front();
        const QPointer<QWidget> window(modal);
        m_running << window;
        QTimer::singleShot(0, this, [this, window, step = std::move(step)] {
            if (window)
                step(window);
            else
                m_problems << QStringLiteral("a modal window closed before its step ran");
            m_running.removeAll(window);
            m_running.removeAll(QPointer<QWidget>());
        });
    }

    static bool contains(const QList<QPointer<QWidget>> &windows, QWidget *modal)
    {
        for (const QPointer<QWidget> &window : windows) {
            if (window == modal)
                return true;
        }
        return false;
    }

    static QString describe(QWidget *modal)
    {
        return QStringLiteral("%1: %2").arg(QLatin1String(modal->metaObject()->className()), textOf(modal));
    }

    QTimer m_timer;
    std::deque<Step> m_steps;
    QList<QPointer<QWidget>> m_handled;
    // Windows whose step is still at work further up the stack.
    QList<QPointer<QWidget>> m_running;
    QStringList m_problems;
    QStringList m_seen;
};
