/*
 * Serves HTTP on a loopback port from one background thread, one connection at a time. It reads a
 * whole request, keeps its path and body, and replies with the text set for that path, or with 404
 * when there is none. The test thread and the serving thread share the answers and posts under the
 * mutex and the stop flag as an atomic.
 */
#include "tests/web/helperpeer.h"

#include <QMutexLocker>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

HelperPeer::HelperPeer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one, so test programs running side by side do not
    // collide. getsockname then tells which it was.
    a.sin_port = 0;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener_, 8);
    socklen_t len = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // Started last, because serve() uses the listening socket at once.
    thread_ = std::thread([this] { serve(); });
}

// The thread is joined before the socket is closed, so it never polls a closed descriptor.
HelperPeer::~HelperPeer() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
}

void HelperPeer::answer(const QString& path, const QByteArray& text) {
    QMutexLocker lock(&mutex_);
    answers_[path] = text;
}

// Returns a copy taken under the lock, so the caller can read it while more requests arrive.
QList<HelperPeer::Post> HelperPeer::posts() const {
    QMutexLocker lock(&mutex_);
    return posts_;
}

void HelperPeer::serve() {
    while (!stop_) {
        pollfd p{listener_, POLLIN, 0};
        // The short timeout lets the loop look at the stop flag about twenty times a second even
        // when nobody connects.
        if (::poll(&p, 1, 50) <= 0) continue;
        const int c = ::accept(listener_, nullptr, nullptr);
        if (c < 0) continue;
        QByteArray in;
        char buf[4096];
        qsizetype headerEnd = -1;
        qsizetype length = 0;
        while (true) {
            pollfd q{c, POLLIN, 0};
            // A client that falls silent for two seconds is given up, and what has arrived so far
            // is still recorded and answered.
            if (::poll(&q, 1, 2000) <= 0) break;
            const ssize_t n = ::read(c, buf, sizeof buf);
            if (n <= 0) break;
            in.append(buf, n);
            if (headerEnd < 0 && (headerEnd = in.indexOf("\r\n\r\n")) >= 0) {
                for (const QByteArray& line : in.left(headerEnd).split('\n'))
                    if (line.toLower().startsWith("content-length:"))
                        length = line.mid(15).trimmed().toLongLong();
            }
            // The 4 is the blank line after the headers. Without a Content-Length header the
            // length stays 0 and the request ends there.
            if (headerEnd >= 0 && in.size() >= headerEnd + 4 + length) break;
        }
        const QList<QByteArray> request = in.left(in.indexOf("\r\n")).split(' ');
        const QString path = request.size() > 1 ? QString::fromLatin1(request[1]) : QString();
        QByteArray reply;
        bool known = false;
        {
            QMutexLocker lock(&mutex_);
            // Kept before the reply is sent, so a test whose client has its answer is sure to find
            // the post.
            posts_ << Post{path, headerEnd >= 0 ? in.mid(headerEnd + 4) : QByteArray()};
            known = answers_.contains(path);
            reply = answers_.value(path);
        }
        const QByteArray head =
            (known ? QByteArray("HTTP/1.1 200 OK") : QByteArray("HTTP/1.1 404 Not Found")) +
            "\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(reply.size()) +
            "\r\nConnection: close\r\n\r\n";
        const QByteArray out = head + reply;
        ::send(c, out.constData(), size_t(out.size()), MSG_NOSIGNAL);
        ::close(c);
    }
}
