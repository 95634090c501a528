/*
 * Runs socat as a child process that joins two pseudo-terminals, linked as x1 and x2, and keeps
 * the x2 end open as the peer. start() must succeed before bytes are sent or received, and stop()
 * closes the peer before ending socat.
 */
#include "tests/support/ptypair.h"

#include <QFileInfo>
#include <QThread>

bool PtyPair::start(const QString& folder, QString* why) {
    folder_ = folder;
    socat_ = std::make_unique<QProcess>();
    socat_->start("socat", {"-d", "-d", QString("pty,raw,echo=0,link=%1/x1").arg(folder),
                            QString("pty,raw,echo=0,link=%1/x2").arg(folder)});
    if (!socat_->waitForStarted(10000)) {
        if (why) *why = "socat did not start";
        return false;
    }
    // socat makes both links before it is ready to transfer.
    for (int i = 0; i < 500 && !(QFileInfo::exists(folder + "/x1") && QFileInfo::exists(folder + "/x2")); ++i)
        QThread::msleep(10);
    // Opens the device the link points to. If the links haven't appeared after 500 looks 10 ms
    // apart, the open below fails and gives the reason.
    peer_.setPortName(QFileInfo(folder + "/x2").canonicalFilePath());
    if (!peer_.open(QIODevice::ReadWrite)) {
        if (why) *why = peer_.errorString();
        return false;
    }
    return true;
}

PtyPair::~PtyPair() {
    stop();
}

void PtyPair::stop() {
    peer_.close();
    if (socat_) {
        socat_->terminate();
        socat_->waitForFinished(5000);
        socat_.reset();
    }
}

QByteArray PtyPair::received(int n) {
    QByteArray got;
    // Each wait lasts up to 3 seconds and starts anew after every arrival, so the result can be
    // shorter than n.
    while (got.size() < n && (peer_.bytesAvailable() > 0 || peer_.waitForReadyRead(3000)))
        got += peer_.readAll();
    // Anything beyond n would be a fault too: collect what is already there.
    if (peer_.waitForReadyRead(100)) got += peer_.readAll();
    return got;
}

bool PtyPair::silent() {
    return peer_.bytesAvailable() == 0 && !peer_.waitForReadyRead(200);
}

void PtyPair::send(const QByteArray& bytes) {
    peer_.write(bytes);
    peer_.waitForBytesWritten(3000);
}
