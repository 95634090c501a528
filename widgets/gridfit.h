#pragma once

class QTableView;

// Grid columns wide enough for their caption and the values they show, so nothing
// reads "1…" or "yment Meth". A column that sizes itself (stretched, or to its
// contents) is left alone, and so is a grid with the property "fixedColumns" set.
namespace gridfit {

// Widens the grid's columns to their captions and the first rows' values (never narrower).
void fit(QTableView* grid);
// Every grid of every window is fitted when it is shown and whenever its rows are read again.
void installForEveryGrid();

} // namespace gridfit
