#pragma once
#include "widgets/dbnavigator.h"

#include <QAbstractItemModel>
#include <QStringList>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

// What a user does with a grid and a navigator, for the window tests.
namespace testgrid {

// The texts one column of the grid shows, top to bottom.
inline QStringList column(QTableView* grid, int c) {
    QStringList out;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        out << grid->model()->index(r, c).data().toString();
    return out;
}

// A click on a navigator button, which must be enabled.
inline void press(DbNavigator* nav, DbNavigator::Button b) {
    ASSERT_TRUE(nav->button(b)->isEnabled()) << int(b);
    QTest::mouseClick(nav->button(b), Qt::LeftButton);
}

} // namespace testgrid
