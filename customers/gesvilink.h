#pragma once
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpSocket>
#include <QTimer>
#include <QVector>

// The identity-document reader's service on this machine: one XML request sent,
// the reply gathered until its closing tag, and the values it carries named by the
// customer columns they fill. A reader that cannot be reached, does not answer in
// time or answers what cannot be read is reported, never left waiting.
class GesviLink : public QObject {
    Q_OBJECT
  public:
    explicit GesviLink(QObject* parent = nullptr);

    // The request as sent (without the closing CR LF): eleven lines joined by CR LF.
    QString Memo1;
    // The reader's reply, read as text once it is whole.
    QString memo2;
    QTcpSocket gesvi;
    // Gives up waiting for the rest of the reply.
    QTimer Timer1;

    static QString defaultRequest();
    // "Pasaporte" asks for a passport, "DNI" for an identity card again.
    void setPassport(bool passport);
    bool waitingForReply() const { return Timer1.isActive(); }

    // Sends the request to 127.0.0.1 on the port (the reader's own is 5254).
    void start(quint16 port = 5254);

    // The values of a whole reply, in document order, as (column, value); dates as
    // ISO dates ("1980-05-21"). Throws std::runtime_error when the reply is no XML.
    static QVector<QPair<QString, QString>> parseReply(const QString& reply);

    // How long the reader may take to answer, in milliseconds.
    int timeoutMs = 10000;

  signals:
    void finished(const QVector<QPair<QString, QString>>& values);
    void failed(const QString& message);

  private:
    void received();
    // The bytes as they came: a character may arrive split between two pieces.
    QByteArray reply_;
    void fail(const QString& message);
};
