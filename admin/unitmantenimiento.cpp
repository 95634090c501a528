#include "admin/unitmantenimiento.h"

#include "core/dialogs.h"
#include "core/mainwindowstate.h"
#include "core/staffaccess.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "db/database.h"
#include "db/dberror.h"
#include "db/sqltransaction.h"

#include "ui_unitmantenimiento.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

Tfrmmantenimiento* frmmantenimiento = nullptr;

namespace {

// What is archived of each table: the rows before the date (?), in copy order.
struct Archived {
    QString table;
    // Goes after "where" in both the copy and the delete. It must hold exactly one ?, since
    // btncreaClick binds a single date.
    QString where;
};

const QList<Archived>& archiveRules() {
    // The order matters: ventadir_comg finds its old rows through ventadirecta, so it must come
    // before it. Were ventadirecta deleted first, the subquery would no longer find those sales
    // and their lines would stay behind.
    static const QList<Archived> rules = {
        {"pagoscobros", "fecha < ?"},
        {"apcajas", "fecha_cierre < ?"},
        {"ventadir_comg", "id_venta in (select id_venta from ventadirecta where fecha_venta < ?)"},
        {"ventadirecta", "fecha_venta < ?"},
        {"tiquet", "fecha_tiquet < ?"},
        // Invoices of room charges stay, whatever their date.
        {"factura", "fecha_factura < ? and coalesce(origen, '') <> 'H'"},
    };
    return rules;
}

// Table and column names cannot be bound as parameters, so they are quoted into the SQL. A
// backquote inside a name is doubled: a`b becomes `a``b`.
QString backquoted(const QString& name) {
    return '`' + QString(name).replace('`', "``") + '`';
}

QStringList columnsOf(QSqlDatabase d, const QString& table) {
    QStringList out;
    // Generated columns are left out because the server computes them and refuses explicit values
    // in an insert.
    QSqlQuery q =
        db::run(d,
                "select column_name from information_schema.columns where table_schema = database() "
                "and table_name = ? and extra not like '%GENERATED%' order by ordinal_position",
                {table});
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// A table of the archive or its source that is not there (dropped or never made).
struct MissingTable : std::runtime_error {
    explicit MissingTable(const QString& name)
        : std::runtime_error(
              TFrmFunciones::knownTranslation("Falta la tabla %1 en la base de datos; no se ha movido nada.")
                  .arg(name)
                  .toStdString()) {}
};

// The columns both tables share, in the archive's order: rows move by name, so a
// column added later to the source table (and not to its archive) moves nothing wrong.
QString sharedColumns(QSqlDatabase d, const QString& source) {
    const QStringList ours = columnsOf(d, source);
    if (ours.isEmpty()) throw MissingTable(source);
    const QStringList archive = columnsOf(d, source + "2");
    if (archive.isEmpty()) throw MissingTable(source + "2");
    QStringList out;
    for (const QString& c : archive)
        if (ours.contains(c, Qt::CaseInsensitive)) out << backquoted(c);
    return out.join(", ");
}

} // namespace

// Taken from archiveRules, so both share one order and a table added there is also created,
// counted and recovered.
const QStringList& Tfrmmantenimiento::archivedTables() {
    static const QStringList names = [] {
        QStringList n;
        for (const Archived& a : archiveRules())
            n << a.table;
        return n;
    }();
    return names;
}

Tfrmmantenimiento::Tfrmmantenimiento(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::Tfrmmantenimiento>()) {
    ui->setupUi(this);
    PageControl1 = ui->PageControl1;
    panelcrea = ui->panelcrea;
    panelrecupera = ui->panelrecupera;
    DateTimePicker1 = ui->DateTimePicker1;
    btncrea = ui->btncrea;
    btnrecupera = ui->btnrecupera;
    memoconsola = ui->memoconsola;
    btnconsola = ui->btnconsola;
    lblconsola = ui->lblconsola;
    DateTimePicker1->setDate(QDate::currentDate().addYears(-1));
    setAttribute(Qt::WA_DeleteOnClose);
    connect(btncrea, &QPushButton::clicked, this, &Tfrmmantenimiento::btncreaClick);
    connect(btnrecupera, &QPushButton::clicked, this, &Tfrmmantenimiento::btnrecuperaClick);
    connect(btnconsola, &QPushButton::clicked, this, &Tfrmmantenimiento::btnconsolaClick);
    consoleName_ = QString("mantenimiento-consola-%1").arg(reinterpret_cast<quintptr>(this));
    frmmantenimiento = this;
    TFrmFunciones::cargartextos(this);
    setOwner(staffaccess::provenWithoutPrompt());
    FormShow();
}

Tfrmmantenimiento::~Tfrmmantenimiento() {
    if (QSqlDatabase::contains(consoleName_)) {
        {
            QSqlDatabase d = QSqlDatabase::database(consoleName_, false);
            d.close();
        }
        QSqlDatabase::removeDatabase(consoleName_);
    }
    if (frmmantenimiento == this) frmmantenimiento = nullptr;
}

QSqlDatabase Tfrmmantenimiento::shop() const {
    return ModHotel->zeltahotel();
}

void Tfrmmantenimiento::showPanels(bool archiveExists) {
    panelcrea->setVisible(!archiveExists);
    panelrecupera->setVisible(archiveExists);
}

void Tfrmmantenimiento::FormShow() {
    try {
        QSqlDatabase d = shop();
        // Created empty, with exactly the source's columns; CREATE commits by
        // itself, so it runs before any archiving transaction.
        for (const QString& t : archivedTables())
            if (!db::scalar(d,
                            "select 1 from information_schema.tables where table_schema = database() and "
                            "table_name = ?",
                            {t + "2"})
                     .isValid())
                db::run(d, "create table " + backquoted(t + "2") + " select * from " + backquoted(t) +
                               " limit 0");
        qint64 rows = 0;
        for (const QString& t : archivedTables())
            rows += db::scalar(d, "select count(*) from " + backquoted(t + "2")).toLongLong();
        showPanels(rows > 0);
    } catch (const DbError& e) {
        panelcrea->hide();
        panelrecupera->hide();
        dialogs::alert(dialogs::failureText(e));
    }
}

// Returns the message for the first rule broken, or an empty string when the date is acceptable.
// Each query yields a row only if something would be archived and nothing would stay.
QString Tfrmmantenimiento::numberingGuard(const QString& before) {
    QSqlDatabase d = shop();
    // Documents are numbered per series from the highest one left: a series whose
    // documents would all be archived would start again at 1, on top of them.
    struct Guard {
        QString sql;
        int binds;
        const char* message;
    };
    // With tickets of 2022-03-01 and 2023-05-01 in a series, the date 2023-01-01 gives sums 1 and
    // 1 and passes, while 2024-01-01 gives 2 and 0 and is refused. A null date compares as null,
    // so "is null" counts that row as staying. The invoice condition must match the one in
    // archiveRules, or the guard would count other rows than those moved.
    const QList<Guard> guards = {
        {"select serie from tiquet group by serie having sum(fecha_tiquet < ?) > 0 and "
         "sum(not (fecha_tiquet < ?) or fecha_tiquet is null) = 0 limit 1",
         2,
         "Debes dejar algún ticket en la base de datos para preservar la numeración, seleccione una fecha "
         "anterior. / You must leave at least one ticket in the database to preserve the numbering, select "
         "an "
         "earlier date."},
        {"select serie from factura group by serie having "
         "sum(fecha_factura < ? and coalesce(origen, '') <> 'H') > 0 and "
         "sum(not (fecha_factura < ? and coalesce(origen, '') <> 'H') or fecha_factura is null) = 0 limit 1",
         2,
         "Debes dejar algúna factura en la base de datos para preservar la numeración, seleccione una fecha "
         "anterior. / You must leave at least one invoice in the database to preserve the numbering, select "
         "an "
         "earlier date."},
        {"select 1 from apcajas having sum(fecha_cierre < ?) > 0 and "
         "sum(not (fecha_cierre < ?) or fecha_cierre is null) = 0",
         2,
         "Debes dejar algún ciere de caja en la base de datos para preservar la numeración, seleccione una "
         "fecha "
         "anterior. / You must leave at least one cash opening in the database to preserve the numbering, "
         "select "
         "an earlier date."},
    };
    for (const Guard& g : guards) {
        QVariantList params;
        // Placeholders are positional, so the same date is bound once for each ? in the query.
        for (int i = 0; i < g.binds; ++i)
            params << before;
        if (db::scalar(d, g.sql, params).isValid()) return QString::fromUtf8(g.message);
    }
    return {};
}

void Tfrmmantenimiento::moveRows(const std::function<void(QSqlDatabase)>& moves) {
    try {
        QSqlDatabase d = shop();
        // Copies and deletes together: a failure half-way leaves every row where it was.
        db::writeTransaction(d, [&] {
            SqlTransaction tx(d);
            moves(d);
            tx.commit();
        });
    } catch (const DbError& e) {
        dialogs::alert(dialogs::failureText(e));
        return;
    } catch (const MissingTable& e) {
        dialogs::alert(QString::fromStdString(e.what()));
        return;
    }
    FormShow();
    dialogs::alert("OK");
}

void Tfrmmantenimiento::btncreaClick() {
    const QString before = DateTimePicker1->date().toString("yyyy-MM-dd");
    try {
        if (const QString refused = numberingGuard(before); !refused.isEmpty()) {
            dialogs::ShowMessage(refused);
            return;
        }
    } catch (const DbError& e) {
        dialogs::alert(dialogs::failureText(e));
        return;
    }
    moveRows([&before](QSqlDatabase d) {
        QStringList columns;
        for (const Archived& a : archiveRules())
            columns << sharedColumns(d, a.table);
        for (int i = 0; i < archiveRules().size(); ++i) {
            const Archived& a = archiveRules()[i];
            const QString& cols = columns[i];
            db::run(d,
                    "insert into " + backquoted(a.table + "2") + " (" + cols + ") select " + cols + " from " +
                        backquoted(a.table) + " where " + a.where,
                    {before});
        }
        for (const Archived& a : archiveRules())
            db::run(d, "delete from " + backquoted(a.table) + " where " + a.where, {before});
    });
}

void Tfrmmantenimiento::btnrecuperaClick() {
    moveRows([](QSqlDatabase d) {
        QStringList order = archivedTables();
        std::reverse(order.begin(), order.end());
        QHash<QString, QString> columns;
        for (const QString& t : order)
            columns.insert(t, sharedColumns(d, t));
        for (const QString& t : order) {
            const QString& cols = columns[t];
            db::run(d, "insert into " + backquoted(t) + " (" + cols + ") select " + cols + " from " +
                           backquoted(t + "2"));
            db::run(d, "delete from " + backquoted(t + "2"));
        }
    });
}

bool Tfrmmantenimiento::consoleAllowed(int idCamarero) {
    if (!ModHotel || idCamarero <= 0) return false;
    try {
        return staffaccess::allowedAll(idCamarero, {69, 65});
    } catch (const DbError&) {
        return false;
    }
}

void Tfrmmantenimiento::setOwner(int idCamarero) {
    owner_ = idCamarero;
    // The console page is not offered to whom it would refuse.
    PageControl1->setTabEnabled(1, consoleAllowed(owner_));
}

QSqlDatabase Tfrmmantenimiento::console() {
    // A connection of its own: what is typed here never runs inside a transaction
    // or session state of the windows' shared connection.
    if (!QSqlDatabase::contains(consoleName_)) db::configure(consoleName_, db::settingsOf(shop()));
    QSqlDatabase d = QSqlDatabase::database(consoleName_, false);
    if (!d.isOpen()) db::open(d);
    return d;
}

void Tfrmmantenimiento::btnconsolaClick() {
    // Read again now: a right taken away since the window opened counts.
    if (!consoleAllowed(owner_)) {
        dialogs::ShowMessage("No tiene permiso para usar la consola.");
        return;
    }
    const QString text = memoconsola->toPlainText().trimmed();
    if (text.isEmpty()) return;
    try {
        QSqlQuery q(console());
        if (!q.exec(text)) {
            const QSqlError e = q.lastError();
            dialogs::alert(e.databaseText().isEmpty() ? e.text() : e.databaseText());
            return;
        }
    } catch (const DbError& e) {
        dialogs::alert(dialogs::failureText(e));
        return;
    }
    dialogs::alert("OK");
}
