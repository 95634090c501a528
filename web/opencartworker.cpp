#include "web/opencartworker.h"

#include "db/database.h"

OpencartWorker::OpencartWorker(const QString& mainConnection, OpencartPush::Options options, QObject* parent)
    : QThread(parent), connection_(mainConnection), options_(std::move(options)) {
    options_.limits.stop = &stop_;
    options_.progress = [this](int percent) { emit progress(percent); };
}

OpencartWorker::~OpencartWorker() {
    // The running push holds a pointer to stop_, so the object must not go away before the thread
    // has ended.
    stopAndWait(ULONG_MAX);
}

bool OpencartWorker::stopAndWait(unsigned long milliseconds) {
    requestStop();
    return wait(milliseconds == ULONG_MAX ? QDeadlineTimer(QDeadlineTimer::Forever)
                                          : QDeadlineTimer(milliseconds));
}

void OpencartWorker::run() {
    QString error;
    try {
        OpencartPush push(db::threadConnection(connection_), options_);
        error = push.run();
    } catch (const std::exception& e) {
        error = QString::fromStdString(e.what());
    }
    // A push stopped because the program closes is no failure to show.
    if (stop_) return;
    if (error.isEmpty())
        emit succeeded();
    else
        emit failed(error);
}
