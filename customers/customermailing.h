#pragma once
#include "core/mailservice.h"

#include <QObject>
#include <QStringList>
#include <QThread>
#include <atomic>

// The mailing of one message to many customers, on a thread of its own so the
// window stays usable: one message per address, over one connection to the server
// that is renewed after every hundred customers; what was sent and what failed is
// counted and said at the end.
class CustomerMailing : public QThread {
    Q_OBJECT
  public:
    // One entry per customer of the list, in its order; an empty address counts
    // as a customer without a message.
    CustomerMailing(const mail::Settings& settings, const mail::Message& message,
                    const QStringList& addresses, QObject* parent = nullptr);

    static constexpr int customersPerConnection = 100;

    int sent() const { return sent_; }
    int failed() const { return failed_; }
    int connections() const { return connections_; }
    QStringList errors() const { return errors_; }
    void cancel() { cancelled_ = true; }

  signals:
    // After each customer: how many were counted, and the address now being sent to.
    void progress(int counted, const QString& address);
    // Between two connections.
    void reconnecting();

  protected:
    void run() override;

  private:
    mail::Settings settings_;
    mail::Message message_;
    QStringList addresses_;
    std::atomic<bool> cancelled_{false};
    int sent_ = 0, failed_ = 0, connections_ = 0;
    QStringList errors_;
};
