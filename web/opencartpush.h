#pragma once
#include "web/webtransfer.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class RegConfig;

// One push of the catalogue to every active online shop: the deletion queue, the
// changed families with their pictures and tree, and the changed articles with
// stock, pictures, extra families, special prices and size and colour options. It
// speaks the shop's bridge scripts by form posts and uploads pictures by FTP. A
// failure stops it where it happened: what was not marked as sent stays pending and
// goes again with the next push, and the failure is written to the log.
class OpencartPush {
  public:
    struct Options {
        webtransfer::Limits limits;
        // Where the last reply of a script is written ("resultado.txt" of the program).
        QString resultFile;
        // The installation's key, which unseals the FTP passwords of the shop rows.
        QString keyFile;
        // Share of the work done, 0 to 100.
        std::function<void(int)> progress;
    };

    OpencartPush(QSqlDatabase database, Options options);

    // Runs the push; an empty text when everything reached every shop, else what failed.
    QString run();

    // The default result file, the installation key and the time-outs of this workstation.
    static Options defaultOptions(RegConfig& config);
    // Whether this workstation pushes now: the setting pcopencart is not "N", a shop
    // row is active and the workstation is online.
    static bool due(RegConfig& config, QSqlDatabase shop);

    // A bridge script's reply that says it failed: an answer starting with "error"
    // or a PHP error in the page.
    static bool refused(const QString& reply);
    // A picture as the shops take it: a JPEG as stored, anything else converted.
    // Throws webtransfer::Failure when the bytes are no picture.
    static QByteArray jpeg(const QByteArray& picture);
    // The FTP password of a shop row in clear; throws webtransfer::Failure when it is
    // sealed and this workstation lacks the installation key.
    static QString ftpPassword(const QString& stored, const QString& keyFile);
    // The address of a script of the shop's bridge: "http://" + the shop's address,
    // unless the stored address names its scheme ("https://...").
    static QString scriptUrl(const QString& opencarturl, const QString& script);

  private:
    struct Shop;
    using Row = QHash<QString, QVariant>;
    void pushFamilies(const Shop& shop, const QList<Row>& families);
    void pushArticles(const Shop& shop, bool onlyShop);
    void pushArticle(const Shop& shop, const Row& article, bool onlyShop);
    QString post(const Shop& shop, const QString& script, const webtransfer::Fields& fields);
    void upload(const Shop& shop, const QString& name, const QByteArray& picture);
    void logRow(const QString& item, const QString& result);
    void writeResult(const QString& reply);
    void step();

    QSqlDatabase db_;
    Options options_;
    QString current_;                              // the item being sent, for the log of a failure
    std::unique_ptr<webtransfer::FtpSession> ftp_; // of the shop being pushed, opened at its first picture
    int done_ = 0, total_ = 1;
};
