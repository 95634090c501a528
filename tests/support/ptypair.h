#pragma once
#include <QByteArray>
#include <QProcess>
#include <QSerialPort>
#include <QString>
#include <memory>

// A pseudo-terminal pair made by socat: the program under test opens `device()`
// as its serial port and the test reads what arrives at the other end.
class PtyPair {
  public:
    // Makes the pair as links in folder; false (with a reason) when it cannot.
    bool start(const QString& folder, QString* why = nullptr);
    ~PtyPair();
    QString device() const { return folder_ + "/x1"; }
    // What arrived at the peer until n bytes came or nothing more arrives.
    QByteArray received(int n);
    // Whether nothing arrives at the peer for a short while: the program writes its
    // ports at once, so a test that expects nothing need not wait for a slow device.
    bool silent();
    // Sends bytes from the peer, as a device at that end does.
    void send(const QByteArray& bytes);
    // Takes the pair away, as a device unplugged; start() again plugs it back.
    void stop();

  private:
    QString folder_;
    std::unique_ptr<QProcess> socat_;
    QSerialPort peer_;
};
