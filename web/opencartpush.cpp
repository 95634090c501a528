#include "web/opencartpush.h"

#include "core/mainwindowstate.h"
#include "core/regconfig.h"
#include "core/secrets.h"
#include "core/unitfunciones_text.h"
#include "core/unitfunciones_textos.h"
#include "db/database.h"
#include "db/dberror.h"
#include "db/sqltransaction.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>

using webtransfer::Failure;
using webtransfer::Fields;

// One active row of the table opencart. The FTP password stays here in its stored form, which may
// be protected; upload decrypts it only when it connects.
struct OpencartPush::Shop {
    QString id;
    QString url;
    QString version;
    QString token;
    webtransfer::FtpSettings ftp;
    QString ftppath;
    QString sinctallas;
    QString txttallas;
    QString ofertas; // id_tarifa_oferta
};

namespace {

using Row = QHash<QString, QVariant>;

// Reads the whole result into memory, so callers can run further queries on the same connection
// while they loop. Field names become lower case, so lookups must use lower-case names, and of two
// columns with the same name the later one wins.
QList<Row> rows(QSqlDatabase db, const QString& sql, const QVariantList& params = {}) {
    QSqlQuery q = db::run(db, sql, params);
    QList<Row> result;
    while (q.next()) {
        Row r;
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i)
            r.insert(rec.fieldName(i).toLower(), q.value(i));
        result << r;
    }
    return result;
}

// A null value and a field the query did not select both come out as an empty string.
QString text(const Row& r, const char* field) {
    return r.value(field).toString();
}

// Numbers travel with "." as the decimal point whatever the workstation's language,
// as the shop's scripts read them.
QString number(const QVariant& v) {
    // A missing value goes out empty, so the shop does not receive it as a zero.
    if (v.isNull()) return QString();
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 is sent as "0.3", not
    // "0.30000000000000004".
    return QString::number(v.toDouble(), 'g', 15);
}

// Cuts toward zero and does not round: 2.9 gives "2" and -2.9 gives "-2".
QString whole(double v) {
    return QString::number(qlonglong(std::trunc(v)));
}

QPair<QString, QString> field(const QString& name, const QString& value) {
    return {name, value};
}

QString friendlyOf(const QString& stored, const QString& name) {
    return stored.isEmpty() ? TFrmFunciones::creafriendly(name) : stored;
}

// The path is joined as it stands, so ftppath must end in "/": "/www/" with version "2.0" gives
// "/www/image/catalog/". Any version text other than the two listed gives an empty folder.
QString pictureFolder(const QString& ftppath, const QString& version) {
    if (version == "1.5") return ftppath + "image/data/";
    if (version == "2.0") return ftppath + "image/catalog/";
    return QString();
}

// Takes the tax out of a price that includes it: 121 at 21 percent gives 121 / 1.21 = 100.
double withoutTax(double price, double vat) {
    return price / (1 + vat / 100);
}

} // namespace

OpencartPush::OpencartPush(QSqlDatabase database, Options options)
    : db_(database), options_(std::move(options)) {}

OpencartPush::Options OpencartPush::defaultOptions(RegConfig& config) {
    Options o;
    o.resultFile = QDir(MainWindowState::programDir()).filePath("resultado.txt");
    o.keyFile = config.installationKeyFileName();
    return o;
}

// Tells whether a push should start. The tests run from the local setting over the database to the
// internet check, and the first one that fails ends it. A missing setting counts as "Y"; only
// exactly "N" turns the push off.
bool OpencartPush::due(RegConfig& config, QSqlDatabase shop) {
    if (config.ReadString("CONFIGURACION", "pcopencart", "Y") == "N") return false;
    try {
        if (db::scalar(shop, "select count(*) from opencart where activo = 'Y'").toInt() == 0) return false;
    } catch (const DbError&) {
        return false; // the connection check of the main window tells about a lost server
    }
    return MainWindowState::IsConnectedToInternet();
}

bool OpencartPush::refused(const QString& reply) {
    const QString t = reply.trimmed();
    // Only the bridge answers in plain words: nothing at all, or a whole web page (a
    // host's "site suspended", a login or a proxy's page), is some other server's.
    static const QRegularExpression page("^<!doctype html|<html[\\s>]|<body[\\s>]",
                                         QRegularExpression::CaseInsensitiveOption);
    return t.isEmpty() || t.startsWith("error", Qt::CaseInsensitive) || t.contains("Fatal error") ||
           t.contains("Parse error") || page.match(t).hasMatch();
}

QByteArray OpencartPush::jpeg(const QByteArray& picture) {
    if (picture.startsWith("\xFF\xD8\xFF")) return picture;
    QImage image;
    if (!image.loadFromData(picture))
        throw Failure(TFrmFunciones::knownTranslation("La imagen no se puede convertir a JPEG."));
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPG"))
        throw Failure(TFrmFunciones::knownTranslation("La imagen no se puede convertir a JPEG."));
    return out;
}

QString OpencartPush::ftpPassword(const QString& stored, const QString& keyFile) {
    if (!secrets::isProtected(stored)) return stored;
    QByteArray key;
    try {
        key = secrets::key(keyFile, false);
    } catch (const std::exception& e) {
        throw Failure(QString::fromStdString(e.what()));
    }
    if (key.isEmpty())
        throw Failure(TFrmFunciones::knownTranslation(
            "Este equipo no tiene la llave de la instalación: no puede leer la contraseña FTP de "
            "la tienda. Importe la llave en la configuración."));
    const QString plain = secrets::unprotect(stored, keyFile);
    if (plain.isEmpty())
        throw Failure(TFrmFunciones::knownTranslation(
            "La contraseña FTP de la tienda no se puede leer con la llave de este equipo."));
    return plain;
}

QString OpencartPush::scriptUrl(const QString& opencarturl, const QString& script) {
    QString base = opencarturl.trimmed();
    if (!base.startsWith("http://", Qt::CaseInsensitive) && !base.startsWith("https://", Qt::CaseInsensitive))
        base = "http://" + base;
    while (base.endsWith('/'))
        base.chop(1);
    return base + "/zeltavekopencart/" + script;
}

void OpencartPush::logRow(const QString& item, const QString& result) {
    // The shop's reply is the peer's to size: the log keeps what its columns hold.
    db::run(db_, "insert into opencart_log (fecha, item, resultado) values (now(), ?, ?)",
            {TFrmFunciones::cutToColumnOf(db_, "opencart_log", "item", item),
             TFrmFunciones::cutToColumnOf(db_, "opencart_log", "resultado", result)});
}

void OpencartPush::writeResult(const QString& reply) {
    if (options_.resultFile.isEmpty()) return;
    QFile f(options_.resultFile);
    // Truncating keeps just the latest reply in the file. A file that cannot be opened is passed
    // over, so this trace never stops a push.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(reply.toUtf8());
}

void OpencartPush::step() {
    ++done_;
    // With 8 steps in total, the second one reports 25. The inner qMax avoids a division by zero,
    // and the cap holds the value at 100 if more articles are sent than run counted beforehand.
    if (options_.progress) options_.progress(qMin(100, done_ * 100 / qMax(1, total_)));
}

QString OpencartPush::post(const Shop& shop, const QString& script, const Fields& fields) {
    const QString reply = webtransfer::postForm(scriptUrl(shop.url, script), fields, options_.limits);
    if (refused(reply))
        throw Failure(
            QString("%1 (%2): %3")
                .arg(script, shop.url,
                     reply.trimmed().isEmpty()
                         ? QStringLiteral("la tienda no ha contestado nada / the shop answered nothing")
                         : reply.trimmed().left(2000)));
    return reply;
}

void OpencartPush::upload(const Shop& shop, const QString& name, const QByteArray& picture) {
    // Converted before connecting, so a picture that cannot be read fails without opening a
    // session.
    const QByteArray data = jpeg(picture);
    // The session is opened by the first picture and then reused, whatever shop is passed in. run
    // therefore has to reset it before the next shop, or pictures would go to the previous shop's
    // server.
    if (!ftp_) {
        // The plain password goes into this copy, so the shop record keeps the stored form.
        webtransfer::FtpSettings s = shop.ftp;
        s.password = ftpPassword(s.password, options_.keyFile);
        ftp_ = std::make_unique<webtransfer::FtpSession>(s, options_.limits);
    }
    ftp_->upload(pictureFolder(shop.ftppath, shop.version), name, data);
}

QString OpencartPush::run() {
    current_.clear();
    done_ = 0;
    try {
        db::run(db_, "delete from opencart_log where fecha < date_sub(curdate(), interval 15 day)");

        QList<Shop> shops;
        for (const Row& r : rows(db_, "select * from opencart where activo = 'Y' order by id")) {
            Shop s;
            s.id = text(r, "id");
            s.url = text(r, "opencarturl");
            s.version = text(r, "version");
            s.token = text(r, "token");
            s.ftp.host = text(r, "ftphost");
            s.ftp.port = r.value("ftpport").isNull() ? 21 : r.value("ftpport").toInt();
            s.ftp.user = text(r, "ftpuser");
            s.ftp.password = text(r, "ftppasswd");
            s.ftp.passive = text(r, "ftppasivo") == "Y";
            s.ftppath = text(r, "ftppath");
            s.sinctallas = text(r, "sinctallas");
            s.txttallas = text(r, "txttallas");
            s.ofertas = text(r, "id_tarifa_oferta");
            shops << s;
        }
        if (shops.isEmpty()) return QString();
        const QList<Row> queue = rows(db_, "select tipo, item from opencart_remove");
        const QList<Row> changed =
            rows(db_, "select id_complementog, date_mod from complementog where cafeteria = 'S' "
                      "and sincopencart = 'Y' and date_mod > date_sinc order by id_complementog");
        total_ = int(shops.size() * (queue.size() + changed.size() + 1));

        for (const Shop& shop : shops)
            for (const Row& q : queue) {
                current_ = "REMOVE - " + text(q, "tipo") + " " + text(q, "item");
                post(shop, "remove.php",
                     {{"tipo", text(q, "tipo")}, {"item", text(q, "item")}, {"token", shop.token}});
            }

        // A family is marked as sent only once it reached every shop.
        QSet<QString> familiesSent;
        for (const Shop& shop : shops) {
            const QList<Row> families = rows(
                db_,
                "select id_tipo_comg, tipo_comg, friendly, html, sinchtml, sort_order, padre, imagen "
                "from tipo_comg t where cafeteria = 'S' and sinc = 'N' and sincopencart = 'Y' and exists "
                "(select 1 from opencart_tipo_comg o where o.id_tipo_comg = t.id_tipo_comg and "
                "o.id_opencart = ?) order by id_tipo_comg",
                {shop.id});
            for (const Row& f : families)
                familiesSent.insert(text(f, "id_tipo_comg"));
            pushFamilies(shop, families);
            pushArticles(shop, shops.size() == 1);
            ftp_.reset();
        }
        current_.clear();

        // What reached every shop is marked in one write: all of it or, after a
        // failure, none of it, which the next push sends again.
        db::writeTransaction(db_, [&] {
            SqlTransaction marks(db_);
            for (const Row& q : queue)
                db::run(db_, "delete from opencart_remove where tipo <=> ? and item <=> ? limit 1",
                        {q.value("tipo"), q.value("item")});
            for (const QString& id : familiesSent)
                db::run(db_, "update tipo_comg set sinc = 'Y' where id_tipo_comg = ?", {id});
            // An article changed while the push ran keeps its newer change time and goes again.
            for (const Row& a : changed)
                db::run(
                    db_,
                    "update complementog set date_sinc = now() where id_complementog = ? and date_mod = ?",
                    {a.value("id_complementog"), a.value("date_mod")});
            marks.commit();
        });
        if (options_.progress) options_.progress(100);
        return QString();
    } catch (const std::exception& e) {
        ftp_.reset();
        const QString message = QString::fromStdString(e.what());
        try {
            logRow(current_.isEmpty() ? QStringLiteral("ERROR") : "ERROR - " + current_, message);
        } catch (const std::exception&) {
        }
        return message;
    }
}

// Works in two passes over the same list: every family is sent first and parents are linked
// afterwards. With ids in ascending order, family 3 may have family 8 as its parent, which the
// shop would not know yet in a single pass.
void OpencartPush::pushFamilies(const Shop& shop, const QList<Row>& families) {
    for (const Row& f : families) {
        const QString id = text(f, "id_tipo_comg"), name = text(f, "tipo_comg");
        current_ = "CATEGORIA - " + name;
        Fields fields{{"version", shop.version},
                      {"categoria", name},
                      {"id_tipo_comg", id},
                      {"friendly", friendlyOf(text(f, "friendly"), name)},
                      {"html", text(f, "html")},
                      {"sinchtml", text(f, "sinchtml")},
                      {"sort_order", text(f, "sort_order")}};
        // A family without a parent belongs to the top level; the others get theirs in the second
        // pass.
        if (text(f, "padre").isEmpty()) fields.append(field("top", "Y"));
        fields.append(field("token", shop.token));
        const QString reply = post(shop, "updatecategory.php", fields);
        logRow(current_, reply);
        writeResult(reply);
        const QByteArray picture = f.value("imagen").toByteArray();
        if (!picture.isEmpty()) upload(shop, id + ".jpg", picture);
    }
    for (const Row& f : families) {
        current_ = "CATEGORIA - " + text(f, "tipo_comg");
        if (!text(f, "padre").isEmpty())
            post(shop, "cattree.php",
                 {{"version", shop.version},
                  {"categoria", text(f, "id_tipo_comg")},
                  {"padre", text(f, "padre")},
                  {"token", shop.token}});
    }
    // Sent once after all links are set, and not at all when no family changed.
    if (!families.isEmpty()) {
        current_ = "CATEGORIA";
        post(shop, "repaircat.php", {{"token", shop.token}});
    }
}

// The change condition is asked again for each shop, so with several shops no article may be
// marked in between: the next shop's query would no longer find it.
void OpencartPush::pushArticles(const Shop& shop, bool onlyShop) {
    const QList<Row> articles = rows(
        db_,
        "select c.id_complementog, c.id_tipo_comg, c.complementog, c.idinterno, c.codbarras, c.sort_order, "
        "c.precio, c.peso, c.pvr, c.avgiva, c.html, c.sinchtml, c.descripcion, c.friendly, c.inventario, "
        "c.date_mod, f.nombre as fabricante, f.friendly as fabricantefriendly "
        "from complementog c left join fabricante f on f.id = c.id_fabricante "
        "where c.cafeteria = 'S' and c.sincopencart = 'Y' and c.date_mod > c.date_sinc and exists "
        "(select 1 from opencart_comg o where o.id_complementog = c.id_complementog and o.id_opencart = ?) "
        "order by c.id_complementog",
        {shop.id});
    for (const Row& a : articles) {
        pushArticle(shop, a, onlyShop);
        step();
    }
}

// Sends one article with everything that hangs on it. The article itself goes before its families,
// pictures, prices and options, since those posts refer to it by id. Any failure leaves the
// article unmarked, and the next push sends all of it again.
void OpencartPush::pushArticle(const Shop& shop, const Row& a, bool onlyShop) {
    const QString id = text(a, "id_complementog"), name = text(a, "complementog");
    current_ = "PRODUCTO - " + name;
    const bool managed = text(a, "inventario") == "S";
    // Articles without stock keeping report a fixed 1000 and skip the query. For the others the
    // sum is cut to a whole number, so 3.7 in stock is sent as "3".
    auto stockOf = [&](const QString& sql, const QVariantList& params) {
        if (!managed) return QStringLiteral("1000");
        return whole(db::scalar(db_, sql, params).toDouble());
    };

    // 1. The main picture, then the article itself.
    const QList<Row> main = rows(db_, "select imagen, extension from productoimg where id = ? limit 1", {id});
    // No row and a row with an empty picture are treated alike: nothing is uploaded and the post
    // says imagen "N".
    const QByteArray picture = main.isEmpty() ? QByteArray() : main.first().value("imagen").toByteArray();
    if (!picture.isEmpty()) upload(shop, id + ".jpg", picture);
    const double vat = a.value("avgiva").toDouble();
    Fields fields{{"version", shop.version},
                  {"id_complementog", id},
                  {"id_tipo_comg", text(a, "id_tipo_comg")},
                  {"idinterno", text(a, "idinterno")},
                  {"codbarras", text(a, "codbarras")},
                  {"sort_order", QString::number(a.value("sort_order").toInt())},
                  {"precio", number(a.value("precio"))},
                  {"peso", number(a.value("peso"))},
                  {"pvr", number(a.value("pvr"))},
                  {"pvr", number(withoutTax(a.value("pvr").toDouble(), vat))},
                  {"avgiva", number(a.value("avgiva"))},
                  {"html", text(a, "html")},
                  {"sinchtml", text(a, "sinchtml")},
                  {"nombre", name},
                  {"descripcion", text(a, "descripcion")},
                  {"friendly", friendlyOf(text(a, "friendly"), name)},
                  {"stock", stockOf("select coalesce(sum(cantidad), 0) from almacen_complementg where "
                                    "id_complementog = ?",
                                    {id})}};
    if (picture.isEmpty()) {
        fields.append(field("imagen", "N"));
        fields.append(field("extension", ""));
    } else {
        // Every picture is uploaded as "<id>.jpg", so that is its extension on the
        // shop when the stored row names none.
        const QString extension = text(main.first(), "extension");
        fields.append(field("extension", extension.isEmpty() ? QStringLiteral("jpg") : extension));
    }
    // The left join gives null when the article has no manufacturer; both fields are then left
    // out, not sent empty.
    if (!a.value("fabricante").isNull()) {
        fields.append(field("fabricante", text(a, "fabricante")));
        fields.append(field("fabricantefriendly", text(a, "fabricantefriendly")));
    }
    fields.append(field("token", shop.token));
    fields.append(field("sinctallas", shop.sinctallas));
    const QString reply = post(shop, "updateproduct.php", fields);
    logRow(current_, reply);
    writeResult(reply);

    // 2. Its main family, then the others it is shown in.
    QStringList families{text(a, "id_tipo_comg")};
    for (const Row& r : rows(db_, "select id_tipo_comg from tipo_comg_comg where id_complementog = ?", {id}))
        families << text(r, "id_tipo_comg");
    for (const QString& family : families)
        post(shop, "product_category.php",
             {{"version", shop.version},
              {"id_tipo_comg", family},
              {"id_complementog", id},
              {"token", shop.token}});

    // 3. Further pictures.
    for (const Row& r :
         rows(db_, "select id, imagen from productoimgs where id_complementog = ? order by id", {id})) {
        const QByteArray extra = r.value("imagen").toByteArray();
        // An empty picture gets neither upload nor post, so the shop is not told of a file that
        // does not exist.
        if (extra.isEmpty()) continue;
        // Picture 3 of article 12 becomes "12-3.jpg". The post below carries only the two ids, so
        // this naming must stay as the script expects it.
        upload(shop, id + "-" + text(r, "id") + ".jpg", extra);
        post(shop, "product_image.php",
             {{"version", shop.version},
              {"id", text(r, "id")},
              {"id_complementog", id},
              {"token", shop.token}});
    }

    // 4. Prices of the price lists that customer types use, as discounts of that type.
    for (const Row& r : rows(db_,
                             "select pvptarifa as pvp, tarifa.nombre, tipo_cliente.tipo_cliente as tipo from "
                             "comg_tarifa, tarifa, tipo_cliente where comg_tarifa.id_complementog = ? and "
                             "comg_tarifa.id_tarifa = tarifa.id_tarifa and tipo_cliente.id_tarifa = "
                             "tarifa.id_tarifa",
                             {id}))
        post(shop, "product_special.php",
             {{"version", shop.version},
              {"id_complementog", id},
              {"token", shop.token},
              {"precio", number(withoutTax(r.value("pvp").toDouble(), vat))},
              {"tipo", text(r, "tipo")},
              {"tipoentrada", "descuento"}});

    // 5. The shop's offer price list.
    if (!shop.ofertas.isEmpty()) {
        // An article that is not on the offer list sends nothing here. Unlike the discounts above,
        // the offer names no customer type.
        const QVariant offer = db::scalar(
            db_, "select pvptarifa from comg_tarifa where id_complementog = ? and id_tarifa = ? limit 1",
            {id, shop.ofertas});
        if (offer.isValid())
            post(shop, "product_special.php",
                 {{"version", shop.version},
                  {"id_complementog", id},
                  {"token", shop.token},
                  {"precio", number(withoutTax(offer.toDouble(), vat))},
                  {"tipoentrada", "oferta"}});
    }

    // 6. Size and colour options.
    if (shop.sinctallas == "Y") {
        // Only variations with both colour and size are sent; the comparison with '' drops null
        // values too. The left joins keep a variation whose colour or size has no master row, and
        // that part of the name is then empty.
        for (const Row& v :
             rows(db_,
                  "select v.id, v.codbarras, c.nombre as color, t.nombre as talla from variaciones "
                  "v left join colores c on c.id_color = v.id_color left join tallas t on "
                  "t.id_talla = v.id_talla where v.id_complementog = ? and v.id_color <> '' and v.id_talla "
                  "<> '' "
                  "order by v.id",
                  {id})) {
            // Counts only this variation's stock, while the article's own post carried the sum
            // over all its stock rows. Without stock keeping each variation reports 1000.
            const QString stock = stockOf("select coalesce(sum(cantidad), 0) from almacen_complementg where "
                                          "id_complementog = ? and variacion = ?",
                                          {id, v.value("id")});
            // The option value joins both names, such as "Rojo-M", under the option title
            // configured for the shop.
            const QString tallas = post(shop, "updatetallas.php",
                                        {{"stock", stock},
                                         {"version", shop.version},
                                         {"id_complementog", id},
                                         {"idinterno", text(a, "idinterno")},
                                         {"token", shop.token},
                                         {"option", shop.txttallas},
                                         {"variacion", text(v, "color") + "-" + text(v, "talla")},
                                         {"codbarras", text(v, "codbarras")}});
            writeResult(tallas);
        }
    }

    // 7. With one shop the article is done now, so a later failure does not send it again.
    if (onlyShop)
        db::run(db_, "update complementog set date_sinc = now() where id_complementog = ? and date_mod = ?",
                {id, a.value("date_mod")});
}
