#pragma once
#include "web/opencartpush.h"

#include <QString>
#include <QThread>
#include <atomic>

// The online-shop push on a thread of its own, with its own connection to the shop
// database. It tells the windows how far it got and what failed through queued
// signals, and stops within about a second when asked, also in the middle of a slow
// answer from a shop.
class OpencartWorker : public QThread {
    Q_OBJECT
  public:
    // mainConnection: the connection whose settings the worker's own connection copies.
    OpencartWorker(const QString& mainConnection, OpencartPush::Options options, QObject* parent = nullptr);
    ~OpencartWorker() override;

    void requestStop() { stop_ = true; }
    // Asks the push to stop and waits for it; false when it did not end in time.
    bool stopAndWait(unsigned long milliseconds);

  signals:
    void progress(int percent);
    void failed(const QString& message);
    // The push reached every shop with everything.
    void succeeded();

  protected:
    void run() override;

  private:
    QString connection_;
    OpencartPush::Options options_;
    std::atomic<bool> stop_{false};
};

// What of a push that fails every 45 seconds a person is told: a failure once, then
// again only when it changes or after a push that succeeded.
class PushFailureNotice {
  public:
    // Whether this failure is to be shown now.
    bool tell(const QString& failure) {
        if (failure == last_) return false;
        last_ = failure;
        return true;
    }
    void succeeded() { last_.clear(); }

  private:
    QString last_;
};
