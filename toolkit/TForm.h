#pragma once

#include <QPointer>
#include <QWidget>

class QMenuBar;

// The base of every window: a parentless top-level window with a fixed client
// area, the title-bar buttons it asks for, centred when first shown. Close()
// runs FormClose and then applies the close action; the title-bar close box
// takes the same path.
class TForm : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm)

public:
    enum class CloseAction { None, Hide };
    enum BorderIcon { biSystemMenu = 0x1, biMinimize = 0x2, biMaximize = 0x4 };

    explicit TForm(QWidget *transientParent = nullptr);
    ~TForm() override;

    // The area the controls sit in, below the menu bar when there is one.
    QWidget *client() const { return m_client; }
    void setClientSize(int width, int height);
    void setMenuBar(QMenuBar *menuBar);
    QMenuBar *menuBar() const { return m_menuBar; }

    // biSystemMenu gives the close box; without it the window has no title-bar
    // buttons and ignores the window manager's close and Alt+F4.
    void setBorderIcons(int icons);
    int borderIcons() const { return m_borderIcons; }

    // Keeps the window above its opener without making it a child, which in
    // Qt would tie its enabled state to the opener's. A window with an opener
    // is a dialog to the window manager: on X11 Qt names the transient
    // parent (WM_TRANSIENT_FOR) only for dialogs. Its title-bar buttons stay
    // those of setBorderIcons.
    void setOpener(QWidget *opener);
    // The window this one was last opened from, when it is one of ours.
    TForm *opener() const { return qobject_cast<TForm *>(m_opener.data()); }

    void Close();

    // What the close box, Alt+F4, the window manager's close and, on a
    // secondary window, Escape ask for: Close() where the window has a close
    // box, nothing otherwise. A window whose only way out is a button
    // answers with that button.
    virtual void CloseRequest();

    // Opens the first menu of the menu bar, as F10 and a lone Alt do; false
    // when the window has no usable menu bar.
    bool openMenuBar();

protected:
    virtual void FormClose(CloseAction &action);

    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    // Alt+F4 and, on a secondary window, Escape close as the close box does;
    // F10 opens the menu bar.
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Gives every caption the room its font needs; done at the first
    // showing, and again by a window whose captions change after it.
    void fitCaptionsToFont();

private:
    void applyWindowFlags();
    void applyFixedSize();
    void applyOpener();
    void noteFocus(QWidget *now);
    void restoreFocus();

    QWidget *m_client = nullptr;
    QMenuBar *m_menuBar = nullptr;
    QSize m_clientSize;
    int m_borderIcons = biSystemMenu | biMinimize;
    QPointer<QWidget> m_opener;
    // The control that last had the keyboard focus here: disabling the
    // window for a dialog takes the focus away, and it comes back to it.
    QPointer<QWidget> m_lastFocus;
    bool m_centred = false;
    bool m_closing = false;
};
