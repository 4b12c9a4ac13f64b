#pragma once

#include "Exception.h"
#include "ProgramName.h"

#include <QString>

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

class TForm;
class QWidget;

namespace Hoverlux {

// The application object: its main window, the error box and the
// ways the program ends.
namespace Application {

// Names the running program on the desktop, matching its desktop entry, and
// gives every window the program's icon in the sizes that title bars and task
// bars show. Only closing the main window and Exit end the program: a message
// box or dialog closed last does not.
void initialize();
// Gives the windows the icon in all its sizes. The window system reads every
// size as a window is created, and the large ones cost more to decode than
// the whole window to draw, so start-up does this after the first frame.
void completeWindowIcon();

// The first window created becomes the main window; closing it ends the loop.
void setMainForm(TForm *form);
TForm *mainForm();
// What every secondary window does as it closes: the main window works again.
void enableMainForm();

// Forms note themselves when they are shown or activated, so that a box
// raised while no window is active (just after a file dialog has closed)
// still finds the window it came from.
void noteFormInUse(TForm *form);
// The window a box raised now belongs to: the active window, else the form
// last in use that is still shown and usable, else the main window.
QWidget *currentWindow();

// Shows the error box with the message once the running handler has returned,
// so that no dialog runs inside the handler that failed. The box belongs to
// the window that was current when the error came.
void showException(const QString &message);

// Tests see error boxes through this instead of a modal box; empty restores.
using ErrorSink = std::function<void(const QString &message)>;
void setErrorSink(ErrorSink sink);

// Ends the program at once with exit code 0: the message loop returns without
// any window's close handler, and the end-of-program clean-up runs after it.
void terminate();

// SIGTERM, SIGINT and SIGHUP end the loop as an orderly quit, so that the
// clean-up still removes the temporary files.
void quitOnTerminationSignals();

// Wraps a handler so that an exception thrown by it reaches the error box
// instead of crossing the event loop.
template <typename Handler>
auto guard(Handler handler)
{
    return [handler = std::move(handler)](auto &&...args) {
        try {
            // Signals often carry arguments (clicked(bool)) that the
            // handler has no use for.
            if constexpr (std::is_invocable_v<const Handler &, decltype(args)...>)
                handler(std::forward<decltype(args)>(args)...);
            else
                handler();
        } catch (const Exception &error) {
            showException(error.message());
        } catch (const std::exception &error) {
            showException(QString::fromLocal8Bit(error.what()));
        }
    };
}

} // namespace Application

} // namespace Hoverlux
