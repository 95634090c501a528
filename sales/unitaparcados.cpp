#include "sales/unitaparcados.h"

#include "core/dialogs.h"
#include "core/mainwindowstate.h"
#include "core/regconfig.h"
#include "core/salefigures.h"
#include "core/staffrights.h"
#include "core/unitfunciones_sql.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "db/database.h"
#include "db/dataset.h"
#include "db/dberror.h"
#include "sales/heldsales.h"
#include "sales/unitteclado.h"
#include "sales/unitventas.h"
#include "widgets/masterwindow.h"
#include "widgets/touchbutton.h"

#include "ui_unitaparcados.h"

#include <QHeaderView>
#include <QLocale>
#include <QSqlQuery>

TFrmAparcados* FrmAparcados = nullptr;
// Holds no function until one is assigned, so cmbfacturarClick tests invoiceAll before calling it.
TFrmAparcados::Windows TFrmAparcados::windows;

namespace {

QSqlDatabase shop() {
    return ModHotel->zeltahotel();
}

QString setting(const QString& name, const QString& def) {
    return RegConfig::current().ReadString("CONFIGURACION", name, def);
}

QString openSales() {
    return "from ventadirecta v where " + heldsales::listedSql() + " and v.id_venta <> ?";
}

QString idList(const QList<qlonglong>& sales) {
    QStringList ids;
    for (qlonglong id : sales)
        ids << QString::number(id);
    return ids.join(", ");
}

} // namespace

TFrmAparcados::TFrmAparcados(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFrmAparcados>()) {
    ui->setupUi(this);
    DateTimePicker1 = ui->DateTimePicker1;
    DateTimePicker2 = ui->DateTimePicker2;
    Edit1 = ui->Edit1;
    Edit2 = ui->Edit2;
    DBGrid1 = ui->DBGrid1;
    DBGrid2 = ui->DBGrid2;
    BitBtn1 = ui->BitBtn1;
    cmbfacturar = ui->cmbfacturar;
    BitBtnSalir = ui->BitBtnSalir;
    idioma = ui->idioma;
    current_ = FrmVentas ? FrmVentas->sale.idVenta() : 0;

    QAparcados = new Dataset("QAparcados", TModHotel::connectionName, this);
    QAparcados->addCalculatedField("Rec", [](const Dataset&) { return QVariant(QStringLiteral("✎")); });
    QAparcados->addCalculatedField(
        "totaltexto", [](const Dataset& d) { return QLocale().toString(d.number("total"), 'f', 2); });
    QLineas = new Dataset("QLineasAparcadas", TModHotel::connectionName, this);
    QLineas->setSql(QString("select l.id_linea, l.complementog, l.cantidad, %1 as totlinea "
                            "from ventadir_comg l where l.id_venta = ? order by l.id_linea asc")
                        .arg(salefigures::lineAmountSql("l")));
    setupGrid(
        DBGrid1, QAparcados,
        {"id_venta", "caja", "NomCamarero", "fecha_venta", "mesa", "cliente", "alias", "totaltexto", "Rec"},
        {"Venta", "Caja", "Empleado", "Fecha", "Mesa", "Cliente", "Alias", "Total", "Rec"});
    setupGrid(DBGrid2, QLineas, {"complementog", "cantidad", "totlinea"}, {"Producto", "Cant", "Total"});

    connect(QAparcados, &Dataset::currentChanged, this, [this] { QAparcadosAfterScroll(); });
    connect(QAparcados, &Dataset::rowsReset, this, [this] { QAparcadosAfterScroll(); });
    connect(DBGrid1, &QTableView::clicked, this, [this](const QModelIndex& index) {
        QAparcados->moveTo(index.row());
        if (index.column() == 8) BitBtn1Click();
    });
    for (QDateEdit* d : {DateTimePicker1, DateTimePicker2})
        connect(d, &QDateEdit::dateChanged, this, [this] {
            if (created_) buscar();
        });
    for (QLineEdit* e : {Edit1, Edit2})
        connect(e, &QLineEdit::textChanged, this, [this] {
            if (created_) buscar();
        });
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmAparcados::BitBtn1Click);
    connect(cmbfacturar, &QPushButton::clicked, this, &TFrmAparcados::cmbfacturarClick);
    connect(BitBtnSalir, &QPushButton::clicked, this, &TFrmAparcados::BitBtnSalirClick);
    FrmAparcados = this;
    FormCreate();
}

TFrmAparcados::~TFrmAparcados() {
    // A window built later may have taken over the pointer, and then it must stay as it is.
    if (FrmAparcados == this) FrmAparcados = nullptr;
}

void TFrmAparcados::FormCreate() {
    idioma->setVisible(setting("traducir", "N") != "N");
    TFrmFunciones::cargartextos(this);
    DBGrid1->setColumnHidden(4, setting("hosteleria", "S") == "N");
    try {
        // The range runs from the earliest to the latest open sale, whatever order they are listed in.
        QSqlQuery range = db::run(
            shop(), QString("select min(v.fecha_venta), max(v.fecha_venta) %1").arg(openSales()), {current_});
        QDate from = QDate::currentDate(), to = QDate::currentDate();
        if (range.next() && !range.value(0).isNull()) {
            from = range.value(0).toDate();
            to = range.value(1).toDate();
        }
        DateTimePicker1->setDate(from);
        DateTimePicker2->setDate(to);
        const int waiter = FrmVentas ? FrmVentas->sale.idCamarero() : 0;
        cmbfacturar->setVisible(staffrights::has(shop(), waiter, "finalizarventas"));
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
    }
    buscar();
    created_ = true;
    setWindowState(windowState() | Qt::WindowMaximized);
}

void TFrmAparcados::buscar() {
    QString sql = QString("select v.id_venta, v.fecha_venta, v.hora, v.num_mesa, v.dni, v.alias, v.id_caja, "
                          "v.id_camarero, v.tarifa, "
                          "(select c.nombre from cajas c where c.id_caja = v.id_caja limit 1) as caja, "
                          "(select w.nombre from camareros w where w.id_camarero = v.id_camarero limit 1) "
                          "as NomCamarero, "
                          // A sale at the counter sits on the pseudo-table "00", which is no table to show.
                          "(select m.descripcion from mesa m where m.num_mesa = v.num_mesa "
                          "and v.num_mesa <> '00' limit 1) as mesa, "
                          "(select cl.nombre from cliente cl where cl.dni = v.dni limit 1) as cliente, "
                          "(select %1 from ventadir_comg l where l.id_venta = v.id_venta) "
                          "as total %2 and v.fecha_venta >= ? and v.fecha_venta < ? + interval 1 day")
                      .arg(salefigures::totalSql("l"), openSales());
    QVariantList params{current_, DateTimePicker1->date(), DateTimePicker2->date()};
    const QString customer = Edit1->text().trimmed();
    if (!customer.isEmpty()) {
        sql += " and v.dni in (select dni from cliente where nombre like ?)";
        params << TFrmFunciones::likeContaining(customer);
    }
    const QString number = Edit2->text().trimmed();
    if (!number.isEmpty()) {
        bool ok = false;
        const qlonglong n = number.toLongLong(&ok);
        // A number that is no sale number lists nothing rather than everything.
        sql += " and v.id_venta = ?";
        params << (ok ? n : -1);
    }
    sql += " order by v.id_venta";
    QAparcados->close();
    QAparcados->setSql(sql);
    QAparcados->setParams(params);
    try {
        QAparcados->open();
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
    }
}

void TFrmAparcados::QAparcadosAfterScroll() {
    QLineas->close();
    if (!QAparcados->isOpen() || QAparcados->isEmpty()) return;
    QLineas->setParams({QAparcados->value("id_venta")});
    try {
        QLineas->open();
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
    }
}

void TFrmAparcados::BitBtn1Click() {
    if (!QAparcados->isOpen() || QAparcados->isEmpty() || !FrmVentas) return;
    const qlonglong id = QAparcados->value("id_venta").toLongLong();
    TFrmVentas& v = *FrmVentas;
    try {
        // The list is only a view: a sale closed, or taken to a screen, since it was read is left alone
        // and the screen's own sale with it.
        if (!heldsales::listable(shop(), id)) {
            dialogs::ShowMessage(spanishOrEnglish(
                QString("La venta %1 ya no está pendiente: se ha cerrado o se está usando en otro puesto.")
                    .arg(id),
                QString("Sale %1 is no longer parked: it was closed or is in use at another workstation.")
                    .arg(id)));
            buscar();
            return;
        }
        if (v.sale.idVenta() > 0) {
            const int lines = db::scalar(shop(), "select count(*) from ventadir_comg where id_venta = ?",
                                         {v.sale.idVenta()})
                                  .toInt();
            if (lines > 0)
                v.AparcarTiquet();
            else
                // Only a sale still open and still without lines goes; a closed one stays.
                db::run(
                    shop(),
                    "delete from ventadirecta where id_venta = ? and cerrada in ('M', 'N') and not exists "
                    "(select 1 from ventadir_comg where id_venta = ?)",
                    {v.sale.idVenta(), v.sale.idVenta()});
        }
        if (v.sale.camareroAnterior() != nombrecamarero && setting("IDCamareroVentas", "N") == "S") {
            modoteclado = 'C';
            TFrmTeclado keypad(this);
            dialogs::runModal(&keypad);
        }
        v.recuperarVenta(id);
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
        return;
    }
    accept();
}

void TFrmAparcados::cmbfacturarClick() {
    if (!QAparcados->isOpen() || QAparcados->isEmpty()) return;
    QList<qlonglong> listed;
    for (int r = 0; r < QAparcados->recordCount(); ++r)
        listed << QAparcados->valueAt(r, "id_venta").toLongLong();
    try {
        // Only what is still parked now, none of whose lines another invoice took, is invoiced.
        QList<qlonglong> sales;
        QString dni;
        bool oneCustomer = true;
        QSqlQuery q = db::run(shop(),
                              QString("select v.id_venta, coalesce(v.dni, '') %1 and v.id_venta in (%2) and "
                                      "not exists (select 1 from ventadir_comg l where l.id_venta = "
                                      "v.id_venta and coalesce(l.id_factura, 0) <> 0) order by v.id_venta")
                                  .arg(openSales(), idList(listed)),
                              {current_});
        while (q.next()) {
            const QString d = q.value(1).toString();
            if (sales.isEmpty())
                dni = d;
            else if (d != dni)
                oneCustomer = false;
            sales << q.value(0).toLongLong();
        }
        QList<qlonglong> left;
        for (qlonglong id : listed)
            if (!sales.contains(id)) left << id;
        if (!left.isEmpty())
            dialogs::ShowMessage(spanishOrEnglish(
                QString("No se facturan las ventas %1: ya no están pendientes, se han cerrado o facturado "
                        "en otro puesto.")
                    .arg(idList(left)),
                QString("Sales %1 are not invoiced: they are no longer parked, they were closed or "
                        "invoiced at another workstation.")
                    .arg(idList(left))));
        // One customer for every sale is the invoice's; otherwise invoicing asks.
        if (!oneCustomer) dni.clear();
        if (!sales.isEmpty() && windows.invoiceAll) windows.invoiceAll(this, sales, dni);
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
    }
    buscar();
}

void TFrmAparcados::BitBtnSalirClick() {
    reject();
}
