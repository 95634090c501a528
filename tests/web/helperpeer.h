#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <atomic>
#include <thread>

// A small HTTP server of the test's own on 127.0.0.1 standing in for the bitcoin
// helper pages: each path answers the text the test set, and every post is kept.
class HelperPeer {
  public:
    struct Post {
        QString path;
        QByteArray body;
    };

    HelperPeer();
    ~HelperPeer();
    int port() const { return port_; }
    QString url() const { return QString("http://127.0.0.1:%1").arg(port_); }

    void answer(const QString& path, const QByteArray& text);
    QList<Post> posts() const;

  private:
    void serve();
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    mutable QMutex mutex_;
    QHash<QString, QByteArray> answers_;
    QList<Post> posts_;
};
