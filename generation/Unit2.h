#pragma once

#include "TForm.h"
#include "rules/ModernCode.h"

#include <QString>

#include <memory>

namespace Ui {
class TForm2;
}

// The code window: the lines to paste into the page. Only its OK closes it.
class TForm2 : public TForm
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm2)

public:
    explicit TForm2(QWidget *parent = nullptr);
    ~TForm2() override;

    std::unique_ptr<Ui::TForm2> ui;

    // Shows the window above opener with the head line and the body lines of
    // the code in style; OK later closes the opener too.
    void showCode(
        TForm *opener, Hoverlux::CodeStyle style, const QStringList &headLines, const QStringList &bodyLines);

    void FlatButton1Click();

    // Escape and a close the window manager offers anyway do what OK does.
    void CloseRequest() override;

private:
    // Label3 as the form has it, which speaks of the classic code's scripts.
    QString m_scriptsCaption;
};

extern TForm2 *Form2;
