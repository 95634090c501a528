#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

// The bitcoin helper pages of the local web server, which talk to the wallet node
// for this program: a fresh receiving address for a payment, and what an address
// has received. Every post carries the node's address and login.
namespace bitcoinhelper {

struct Node {
    QString host;
    QString port;
    QString user;
    QString passwd;
};

// Where the helper pages are: the setting bitcoinhelper, "http://127.0.0.1:4406" by default.
QUrl baseUrl();
// The node's password travels only to a helper on this machine or over https.
bool mayCarryPassword(const QUrl& url);

struct Reply {
    bool ok = false; // the page answered with 200
    QString text;    // its answer, trimmed
    QString error;   // why there is no answer
};
// An HTTP form post of host, port, user, passwd and then fields to page.
Reply post(const QString& page, const Node& node, const QList<QPair<QString, QString>>& fields,
           int timeoutSeconds = 20);

// A receiving address as the node gives them: base58 (legacy and script) or
// bech32 (segwit, in one case). Anything else is refused before it is used.
bool validAddress(const QString& address);

} // namespace bitcoinhelper
