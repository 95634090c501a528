/*
 * Asks a document reader on the local machine for one document over TCP and turns its XML reply
 * into values for customer columns. start() sends the request and starts Timer1, whose running
 * state also marks a reply as awaited. received() gathers bytes until the closing tag is there and
 * gives the text to parseReply(). Refused connections, early closings and time-outs end in fail().
 */
#include "customers/gesvilink.h"

#include <QDate>
#include <QHostAddress>
#include <QXmlStreamReader>
#include <algorithm>
#include <stdexcept>

namespace {

const char* const closingTag = "</NAH>";

struct FieldOfName {
    const char* name;
    const char* column;
    bool date;
};
constexpr FieldOfName fieldMap[] = {
    {"IDNum", "dni", false},
    {"PassportNumber", "dni", false},
    {"Nombre", "nombre", false},
    {"Name", "nombre", false},
    {"Apellido", "apellidos", false},
    {"Surname1", "apellidos", false},
    {"Apellido2", "apellido2", false},
    {"Surname2", "apellido2", false},
    {"Domicilio", "direccion", false},
    {"Localidad", "poblacion", false},
    {"Provincia", "provincia", false},
    {"country", "pais", false},
    {"Country", "pais", false},
    {"Sex", "sexo", false},
    {"FechaNacimiento", "fecha_nacimiento", true},
    {"BirthDate", "fecha_nacimiento", true},
    {"FechaExpedicion", "fecha_expedicion", true},
    {"ExpeditionDate", "fecha_expedicion", true},
};

// The comparison is case-sensitive, which is why the table lists both "country" and "Country"; an
// unknown name gives nullptr and its element is ignored.
const FieldOfName* fieldNamed(const QString& name) {
    for (const FieldOfName& f : fieldMap)
        if (name == QLatin1String(f.name)) return &f;
    return nullptr;
}

// Each pair of hex digits is one character ("4A55" is "JU"); a text that is not
// hexadecimal stays as it is.
QString fromHex(const QString& text) {
    const QString digits = text.trimmed();
    if (digits.size() % 2 != 0) return text;
    QString out;
    for (int i = 0; i < digits.size(); i += 2) {
        bool ok = false;
        // Two digits give a code from 0 to 255, so the result is read as Latin-1: "D1" is 209,
        // "Ñ".
        const int code = digits.mid(i, 2).toInt(&ok, 16);
        if (!ok) return text;
        out += QChar(code);
    }
    return out;
}

} // namespace

GesviLink::GesviLink(QObject* parent) : QObject(parent), Memo1(defaultRequest()) {
    Timer1.setSingleShot(true);
    connect(&gesvi, &QTcpSocket::readyRead, this, &GesviLink::received);
    connect(&gesvi, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        // The reader closing its side after a whole reply is no failure.
        if (!waitingForReply() || e == QAbstractSocket::RemoteHostClosedError) return;
        fail("No se puede conectar con el lector de documentos.");
    });
    connect(&gesvi, &QTcpSocket::disconnected, this, [this] {
        // What arrived with the closing of the connection counts.
        if (gesvi.bytesAvailable() > 0) received();
        if (waitingForReply()) fail("El lector de documentos cortó la conexión sin terminar su respuesta.");
    });
    connect(&Timer1, &QTimer::timeout, this, [this] { fail("El lector de documentos no responde."); });
}

QString GesviLink::defaultRequest() {
    const QStringList lines{"<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                            "<NAH>",
                            "<version>1.0</version>",
                            "<Request id=\"2\">",
                            "<Operation>",
                            "<Type>READ_DOCUMENT</Type>",
                            "<Data encoding=\"UTF-8\" hexadecimal=\"false\" ",
                            "name=\"TypeOfDocument\">DNI</Data>",
                            "</Operation>",
                            "</Request>",
                            "</NAH>"};
    return lines.join("\r\n");
}

// Swaps the first occurrence only. Asking twice for the same document finds nothing to replace and
// leaves the request as it is.
void GesviLink::setPassport(bool passport) {
    const QString from = passport ? "DNI" : "EU_PASSPORT";
    const QString to = passport ? "EU_PASSPORT" : "DNI";
    const int at = Memo1.indexOf(from);
    if (at >= 0) Memo1.replace(at, from.size(), to);
}

void GesviLink::start(quint16 port) {
    memo2.clear();
    reply_.clear();
    gesvi.abort();
    Timer1.start(timeoutMs);
    gesvi.connectToHost(QHostAddress::LocalHost, port);
    // connectToHost() returns before the connection exists; the socket keeps these bytes and sends
    // them once connected.
    gesvi.write((Memo1 + "\r\n").toUtf8());
}

void GesviLink::received() {
    reply_ += gesvi.readAll();
    // The search covers everything gathered so far, so a closing tag split between two pieces is
    // still found.
    if (!waitingForReply() || !reply_.contains(closingTag)) return;
    memo2 = QString::fromUtf8(reply_);
    // Stopped before the socket closes, so the disconnected handler no longer sees a reply awaited
    // and reports no failure.
    Timer1.stop();
    gesvi.disconnectFromHost();
    try {
        // Text after the closing tag is cut off, since content behind the root element would be an
        // XML error.
        emit finished(parseReply(memo2.left(memo2.indexOf(closingTag) + int(qstrlen(closingTag)))));
    } catch (const std::exception&) {
        emit failed("La respuesta del lector de documentos no se puede leer.");
    }
}

void GesviLink::fail(const QString& message) {
    // The timer stops first: abort() can emit disconnected, and that handler would otherwise
    // report a second failure.
    Timer1.stop();
    gesvi.abort();
    emit failed(message);
}

QVector<QPair<QString, QString>> GesviLink::parseReply(const QString& reply) {
    struct Open {
        QXmlStreamAttributes attributes;
        QString text;
        int order;
    };
    struct Found {
        int order;
        QString column, value;
    };
    QVector<Open> open;
    QVector<Found> found;
    int order = 0;
    QXmlStreamReader xml(reply);
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            open.append({xml.attributes(), QString(), order++});
            break;
        case QXmlStreamReader::Characters:
            if (!open.isEmpty()) open.last().text += xml.text().toString();
            break;
        case QXmlStreamReader::EndElement: {
            // The XML reader reports an end only for a tag that was opened, so the stack is not
            // empty here.
            const Open element = open.takeLast();
            QString value = element.text;
            const FieldOfName* target = nullptr;
            for (const QXmlStreamAttribute& a : element.attributes) {
                // Attributes are taken in their written order; only texts under 100 characters are
                // decoded.
                if (a.name() == QLatin1String("hexadecimal") && a.value() == QLatin1String("true") &&
                    value.size() < 100)
                    value = fromHex(value);
                else if (a.name() == QLatin1String("name"))
                    target = fieldNamed(a.value().toString());
            }
            if (!target) break;
            if (target->date) {
                // Only the first eight characters count: "19800521" becomes "1980-05-21". An
                // invalid date is left out, while an empty text below is kept as an empty value.
                const QDate d = QDate::fromString(value.trimmed().left(8), "yyyyMMdd");
                if (d.isValid()) found.append({element.order, target->column, d.toString(Qt::ISODate)});
            } else {
                found.append({element.order, target->column, value.trimmed()});
            }
            break;
        }
        default:
            break;
        }
    }
    // One XML error discards the values already found, so a caller gets a whole reply or none.
    if (xml.hasError()) throw std::runtime_error(xml.errorString().toStdString());
    // Parents before children, children in document order: the order the tags opened.
    std::stable_sort(found.begin(), found.end(),
                     [](const Found& a, const Found& b) { return a.order < b.order; });
    QVector<QPair<QString, QString>> values;
    for (const Found& f : found)
        values.append({f.column, f.value});
    return values;
}
