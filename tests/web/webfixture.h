/*
 * Prepares a database and two local peers so that tests can run the whole push without a real
 * shop. Shops, families and articles are inserted straight into the tables; addShop comes first,
 * since the id it returns links the others to it. A test then calls push and checks the outcome
 * with pending, uploaded or the peers' own records.
 */
#pragma once
#include "core/secrets.h"
#include "core/unitmodhotel.h"
#include "tests/support/dbfixture.h"
#include "tests/support/webpeers.h"
#include "web/opencartpush.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

// A shop database with online shops whose bridge is a local HTTP peer and whose
// pictures go to a local FTP peer.
class WebTest : public DbTest {
  protected:
    void SetUp() override {
        DbTest::SetUp();
        connectModules();
        http_ = std::make_unique<HttpPeer>();
        ftp_ = std::make_unique<FtpPeer>();
        // A peer without a port cannot be reached; a fatal failure here keeps the test body from
        // running.
        ASSERT_GT(http_->port(), 0);
        ASSERT_GT(ftp_->port(), 0);
    }
    void TearDown() override {
        http_.reset();
        ftp_.reset();
        DbTest::TearDown();
    }

    // Sealing in addShop and reading in the push must use this same key file, or the password
    // could not be recovered.
    QString keyFile() { return settings().installationKeyFileName(); }

    // A shop row; its FTP password sealed with the installation key. Its picture
    // folder is made on the FTP peer.
    int addShop(const QString& path, const QString& version, const QString& token,
                const QString& sinctallas = "N", const QString& ofertas = {}) {
        // An empty ofertas is stored as NULL rather than as an empty text.
        shopExec("insert into opencart (activo, token, ftphost, ftpuser, ftppasswd, ftpport, ftppath, "
                 "opencarturl, version, txttallas, id_tarifa_oferta, sinctallas, ftppasivo) values "
                 "('Y', ?, '127.0.0.1', 'tienda', ?, ?, ?, ?, ?, 'Talla', ?, ?, 'Y')",
                 {token, secrets::protect("secreto", keyFile()), ftp_->port(), path, http_->address(),
                  version, ofertas.isEmpty() ? QVariant() : QVariant(ofertas), sinctallas});
        // The path is joined without separators, so it must begin and end with a slash:
        // "/httpdocs/" with version "2.0" gives /httpdocs/image/catalog, while "1.5" gives
        // /httpdocs/image/data.
        QDir().mkpath(ftp_->root() + path + (version == "1.5" ? "image/data" : "image/catalog"));
        return shopScalar("select max(id) from opencart").toInt();
    }

    // An article published in the given shops, changed since its last push.
    void addArticle(const QString& id, const QString& name, const QList<int>& shops,
                    const QString& inventario = "S", const QString& family = "0001") {
        // Changed a minute ago but last pushed a day ago, so the article starts out pending. The
        // id also builds other codes: 00001 gives INT00001 and 8400001.
        shopExec(
            "insert into complementog (id_empresa, id_centro, id_tipo_comg, id_complementog, complementog, "
            "precio, pvp, avgiva, cafeteria, inventario, idinterno, codbarras, sort_order, peso, pvr, html, "
            "sinchtml, descripcion, sincopencart, date_mod, date_sinc) values ('001', '01', ?, ?, ?, 1.5, "
            "1.65, 10, 'S', ?, ?, ?, 7, 0.25, 12.1, '<p>x</p>', 'Y', 'Una descripción', 'Y', "
            "now() - interval 1 minute, now() - interval 1 day)",
            {family, id, name, inventario, "INT" + id, "84" + id});
        for (int s : shops)
            shopExec("insert into opencart_comg (id_complementog, id_opencart) values (?, ?)", {id, s});
    }
    void addFamily(const QString& id, const QString& name, const QVariant& padre, const QList<int>& shops,
                   const QByteArray& picture = {}) {
        // Without a picture, a null typed as bytes is bound, so the column holds NULL and not an
        // empty image.
        shopExec(
            "insert into tipo_comg (id_tipo_comg, tipo_comg, cafeteria, sort_order, padre, html, friendly, "
            "sinc, sincopencart, sinchtml, imagen) values (?, ?, 'S', 3, ?, 'h', '', 'N', 'Y', 'N', ?)",
            {id, name, padre, picture.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : picture});
        for (int s : shops)
            shopExec("insert into opencart_tipo_comg (id_tipo_comg, id_opencart) values (?, ?)", {id, s});
    }

    static QByteArray png(QColor colour = Qt::red) {
        QImage image(8, 8, QImage::Format_RGB32);
        // A new QImage has undefined pixels until it is filled.
        image.fill(colour);
        QByteArray bytes;
        QBuffer b(&bytes);
        b.open(QIODevice::WriteOnly);
        image.save(&b, "PNG");
        return bytes;
    }

    OpencartPush::Options options() {
        OpencartPush::Options o;
        o.resultFile = QDir(programDir()).filePath("resultado.txt");
        o.keyFile = keyFile();
        // Short limits make a stuck transfer fail instead of holding up the tests.
        o.limits.connectSeconds = 5;
        o.limits.transferSeconds = 20;
        return o;
    }
    // Each call builds a new push, so a second run in the same test starts from what the database
    // and files hold, not from the first object's state.
    QString push() { return OpencartPush(shop(), options()).run(); }

    bool pending(const QString& id) {
        // The comparison is strict: equal dates mean not pending. A null date gives a null result,
        // which toInt turns into 0, so that also counts as not pending.
        return shopScalar("select date_mod > date_sinc from complementog where id_complementog = ?", {id})
                   .toInt() == 1;
    }
    QByteArray uploaded(const QString& path) {
        QFile f(ftp_->root() + path);
        // A missing file and an empty one both give empty bytes.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    std::unique_ptr<HttpPeer> http_;
    std::unique_ptr<FtpPeer> ftp_;
};
