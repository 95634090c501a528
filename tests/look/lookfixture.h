#pragma once
#include "app/unitpadre.h"
#include "app/wiring.h"
#include "tests/support/dbfixture.h"

#include <QAbstractButton>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <memory>

// A shop ready to sell (a till "Barra" with its session open, its warehouse, an
// employee, a few articles) and its main window shown maximized on the display, as a
// workstation starts; every registered window opens over it.
class LookTest : public DbTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    void setLanguage(const QString& code);
    // The shipped English file copied beside the program, as an installation has it.
    void installShippedEnglish();
    // The main window to start anew in the language (which it reads as it starts), with
    // the shipped texts installed for English.
    void restartIn(const QString& code);
    // The main window, created and shown maximized on the first call.
    TFrmPadre* mainWindow();

    // Creates the registered window and shows it as the menu does (without a modal
    // loop), waiting until the display shows it.
    std::unique_ptr<QWidget> open(const RegisteredWindow& entry);

    // What does not fit the screen: the window itself, then each control a user
    // works with (buttons, fields, tabs) that lies outside the screen or is cut off
    // by the window or a panel, a field for a number too narrow for 9.999,99, and a
    // bar (navigator, tool bar) that cuts its buttons or their captions or hides some
    // behind an overflow. Every page of every tab control is looked at.
    QStringList misfits(QWidget* window);

    // The whole display as it is now, written to build/tests/screenshots/<name>.png.
    void screenshot(const QString& name);

    std::unique_ptr<TFrmPadre> padre_;
    QString language_ = "es";
};

// The registered window of the class (an empty entry when there is none).
RegisteredWindow registered(const QString& windowClass);
// The controls of a window a user reads or presses, on the pages now shown.
QList<QWidget*> visibleControls(QWidget* window);
// The columns of the grid that cut their header's caption, or (but for a column that
// takes the rest of the width) a value of the rows in view.
QStringList gridMisfits(QTableView* grid);
