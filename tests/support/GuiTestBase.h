#pragma once

#include "ProgramWindows.h"
#include "Unit1.h"

#include <QCoreApplication>
#include <QObject>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>

#include <optional>
#include <utility>

// The base of the tests that drive the program's windows. Each test function
// gets the windows as start-up creates them, with the main window shown, and
// fails when an error box came up that it did not take from m_program->errors.
class GuiTestBase : public QObject
{
    Q_OBJECT

public:
    GuiTestBase()
    {
        // Qt's file dialog keeps its state in the settings; keep them out of
        // the user's own.
        QStandardPaths::setTestModeEnabled(true);
    }

protected:
    // Runs before the windows are created.
    virtual void prepareFixtures() { }
    // Runs with the windows created, before the main window is shown.
    virtual void prepareWindows() { }
    // Runs once the windows are gone.
    virtual void releaseFixtures() { }

    // The error boxes shown so far, which the test thereby expected.
    QStringList takeErrors() { return std::exchange(m_program->errors, {}); }

    std::optional<ProgramWindows> m_program;

private Q_SLOTS:
    void init()
    {
        prepareFixtures();
        if (QTest::currentTestFailed())
            return;
        m_program.emplace();
        prepareWindows();
        if (QTest::currentTestFailed())
            return;
        Form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
    }

    void cleanup()
    {
        QCoreApplication::processEvents();
        const QStringList errors = m_program ? m_program->errors : QStringList();
        m_program.reset();
        releaseFixtures();
        QCOMPARE(errors, QStringList());
    }
};
