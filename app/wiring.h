#pragma once
#include <QString>
#include <functional>

class QWidget;

// Connects the windows of one area that another area opens: the seams each folder
// declares are filled here, once, at start. The tests call the same function, so a
// test of one area meets the real windows of the others.
void wireWindows();

// The windows the main menu opens, by class ("TFrmCajas"). Each area's wiring
// registers its own; a menu button whose window is not registered says so.
using MenuWindowFactory = std::function<QWidget*()>;
void registerMenuWindow(const QString& windowClass, MenuWindowFactory factory);
MenuWindowFactory menuWindow(const QString& windowClass);
// The settings window as the start-up opens it after a failed connection (no
// employee can be asked for then).
inline constexpr const char* repairWindowClass = "TFrmConfiguracion:repair";

// Each area's part of the wiring, in a file of its own (app/wiring_<area>.cpp).
void wireSales();
void wireTills();
void wireCatalogue();
void wireStock();
void wireInvoicing();
void wireCustomers();
void wireDining();
void wireAdmin();
void wireWeb();
