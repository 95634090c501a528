#pragma once

class QLineEdit;

// A numeric field that already holds a value selects it whenever it gets the focus,
// however it gets it (a touch, a click, Tab, the program; the first touch after the
// program gave it selects it too), so the first key typed replaces the value instead of
// being added to it ("0" and then "10" must give 10, not 010 or 100).
void selectAllOnFocus(QLineEdit* field);
