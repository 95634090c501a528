/*
 * Storage for the window hooks: each starts empty, and calling an empty std::function throws, so
 * callers test a hook before using it.
 */
#include "invoicing/invoicingwindows.h"

std::function<bool(QWidget*, const InvoicingWindows::Tender&)> InvoicingWindows::tender;
std::function<QString(QWidget*)> InvoicingWindows::paymentMethod;
std::function<QString(QWidget*, const QString&)> InvoicingWindows::chooseCustomer;
std::function<void(QWidget*)> InvoicingWindows::tillAdmin;
std::function<void(QWidget*)> InvoicingWindows::tills;
std::function<void(QWidget*, const QString&)> InvoicingWindows::showCustomer;
