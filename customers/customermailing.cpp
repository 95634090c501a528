/*
 * Sends the message to one address at a time, opening a session only when there is an address to
 * send to. A failed send is counted and noted with its address, and the loop goes on. Cancelling
 * takes effect between two entries, not during a send.
 */
#include "customers/customermailing.h"

#include <memory>

CustomerMailing::CustomerMailing(const mail::Settings& settings, const mail::Message& message,
                                 const QStringList& addresses, QObject* parent)
    : QThread(parent), settings_(settings), message_(message), addresses_(addresses) {}

void CustomerMailing::run() {
    std::unique_ptr<mail::Session> session;
    int inConnection = 0;
    for (int i = 0; i < addresses_.size() && !cancelled_; ++i) {
        if (inConnection == customersPerConnection) {
            // A server that limits the messages of one connection gets a new one.
            session.reset();
            inConnection = 0;
            emit reconnecting();
            QThread::msleep(1000);
        }
        // Empty addresses count too: with 250 entries, the session is dropped before entries 101
        // and 201.
        ++inConnection;
        const QString address = addresses_[i].trimmed();
        if (!address.isEmpty()) {
            if (!session) {
                session = std::make_unique<mail::Session>(settings_);
                ++connections_;
            }
            // A fresh copy per customer keeps each recipient from seeing the others.
            mail::Message one = message_;
            one.to = {address};
            const mail::Result r = session->send(one);
            if (r.sent) {
                ++sent_;
            } else {
                ++failed_;
                errors_ << address + ": " + r.error;
            }
        }
        emit progress(i + 1, address);
    }
}
