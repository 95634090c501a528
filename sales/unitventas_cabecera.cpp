// What the open sale carries besides its lines: the customer with the prices and
// taxes of the customer's type, the table and diners, observations and alias, and
// the warehouse the screen sells from.
#include "core/dialogs.h"
#include "core/mainwindowstate.h"
#include "core/regconfig.h"
#include "core/unitfunciones_money.h"
#include "core/unitmodhotel.h"
#include "db/database.h"
#include "db/dataset.h"
#include "db/dberror.h"
#include "sales/saleheader.h"
#include "sales/unitteclado.h"
#include "sales/unitventas.h"
#include "sales/workstation.h"
#include "widgets/touchbutton.h"

#include "ui_unitventas.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace {

// The second argument is the value callers work with when the key is not in CONFIGURACION, so each
// call states its own default: "S" for hosteleria, "N" for ComedorIni.
QString setting(const QString& name, const QString& def) {
    return RegConfig::current().ReadString("CONFIGURACION", name, def);
}

QSqlDatabase shop() {
    return ModHotel->zeltahotel();
}

// Spanish needs an exact "es"; every other language value falls through to the English text.
QString byLanguage(const QString& es, const QString& en) {
    return workstation::language() == "es" ? es : en;
}

const char* const impresoGeneral =
    "Ya se ha impreso el ticket, no dispone de sufientes privilegios para realizar esta accion";

// The button belongs to parent, which deletes it. NoFocus keeps a tap from pulling the keyboard
// focus out of the field being used, and the caption is decoded as UTF-8 because captions such as
// "Añadir Observaciones" carry accents.
TouchButton* headerButton(QWidget* parent, const char* name, const char* caption) {
    auto* b = new TouchButton(QString::fromUtf8(caption), parent);
    b->setObjectName(name);
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumSize(64, 48);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return b;
}

} // namespace

// Builds the header's controls in code and wires them. The form's own widgets used here without
// being created, among them BitBtn3, panelobservaciones, Label19, Label9 and BitBtnAsignar, must
// exist before this runs. What is created here hangs from a parent widget, so nothing needs
// deleting by hand.
void TFrmVentas::setupHeaderActions() {
    QWidget* header = ui->Panelcabecera;
    auto* grid = qobject_cast<QGridLayout*>(header->layout());
    AdvGlowButton27 = headerButton(header, "AdvGlowButton27", "Asignar a Cliente");
    JvTransparentButton2 = headerButton(header, "JvTransparentButton2", "Añadir Observaciones");
    auto* dinersCaption = new QLabel(QStringLiteral("Comensales:"), header);
    dinersCaption->setObjectName("Label29");
    DBText6 = new QLabel(QStringLiteral("0"), header);
    DBText6->setObjectName("DBText6");
    DBText6->setCursor(Qt::PointingHandCursor);
    DBText3 = new QLabel(header);
    DBText3->setObjectName("DBText3");
    if (grid) {
        // The row is read once, before anything is added, because addWidget makes rowCount grow.
        // With 3 rows already there, the buttons land on row 3 and the diners on row 4, below what
        // the form already shows.
        const int row = grid->rowCount();
        grid->addWidget(BitBtn3, row, 0, 1, 2);
        grid->addWidget(AdvGlowButton27, row, 2, 1, 2);
        grid->addWidget(JvTransparentButton2, row, 4, 1, 2);
        grid->addWidget(dinersCaption, row + 1, 0);
        grid->addWidget(DBText6, row + 1, 1);
        grid->addWidget(DBText3, row + 1, 2, 1, 4);
    }
    // Only an exact "N" hides the diners. The label still exists and showHeader goes on filling
    // it, so no other code has to test the setting.
    if (setting("hosteleria", "S") == "N") {
        dinersCaption->hide();
        DBText6->hide();
    }

    // Observations and alias of the sale, over the bottom of the screen while they are written.
    auto* obs = new QGridLayout(panelobservaciones);
    auto* obsCaption = new QLabel(QStringLiteral("Observaciones"), panelobservaciones);
    obsCaption->setObjectName("Label30");
    auto* aliasCaption = new QLabel(QStringLiteral("Alias"), panelobservaciones);
    aliasCaption->setObjectName("Label31");
    DBMemo2 = new QPlainTextEdit(panelobservaciones);
    DBMemo2->setObjectName("DBMemo2");
    DBMemo3 = new QPlainTextEdit(panelobservaciones);
    DBMemo3->setObjectName("DBMemo3");
    for (QPlainTextEdit* memo : {DBMemo2, DBMemo3})
        memo->setMaximumHeight(90);
    AdvGlowButton32 = headerButton(panelobservaciones, "AdvGlowButton32", "Guardar");
    obs->addWidget(aliasCaption, 0, 0);
    obs->addWidget(DBMemo3, 0, 1);
    obs->addWidget(obsCaption, 1, 0);
    obs->addWidget(DBMemo2, 1, 1);
    // Spans both rows of column 2, so the one button stands beside alias and observations and
    // saves the two together.
    obs->addWidget(AdvGlowButton32, 0, 2, 2, 1);

    // The warehouses to choose from, under the warehouse's label.
    pselectalmacen = new QFrame(this);
    pselectalmacen->setObjectName("pselectalmacen");
    pselectalmacen->setFrameShape(QFrame::StyledPanel);
    pselectalmacen->setAutoFillBackground(true);
    auto* list = new QVBoxLayout(pselectalmacen);
    DBCtrlGrid1 = new QListWidget(pselectalmacen);
    DBCtrlGrid1->setObjectName("DBCtrlGrid1");
    DBCtrlGrid1->setStyleSheet("QListWidget::item { min-height: 48px; }");
    list->addWidget(DBCtrlGrid1);
    // The frame is in no layout. It stays hidden until Label19Click fills the list, then places
    // and raises it.
    pselectalmacen->hide();

    connect(AdvGlowButton27, &QPushButton::clicked, this, &TFrmVentas::AdvGlowButton27Click);
    connect(BitBtnAsignar, &QPushButton::clicked, this, &TFrmVentas::BitBtnAsignarClick);
    connect(btnvercomedor, &QPushButton::clicked, this, &TFrmVentas::btnvercomedorClick);
    connect(JvTransparentButton2, &QPushButton::clicked, this, &TFrmVentas::JvTransparentButton2Click);
    connect(AdvGlowButton32, &QPushButton::clicked, this, &TFrmVentas::AdvGlowButton32Click);
    // itemClicked hands over the item while DBCtrlGrid1Click takes a row number, so the lambda
    // translates between them.
    connect(DBCtrlGrid1, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { DBCtrlGrid1Click(DBCtrlGrid1->row(item)); });
    for (QWidget* w :
         {static_cast<QWidget*>(Label19), static_cast<QWidget*>(Label9), static_cast<QWidget*>(DBText6)})
        w->installEventFilter(this);
    // Both signals lead to the same repaint, so a change of sale or of table made anywhere through
    // SaleState reaches the header without a call from here.
    connect(&sale, &SaleState::saleChanged, this, &TFrmVentas::showHeader);
    connect(&sale, &SaleState::tableChanged, this, &TFrmVentas::showHeader);
}

// Plain labels emit no click signal, so a mouse release on one of the three filtered labels stands
// in for it. The result is true only when a handler ran; false tells the caller that the event was
// not used here.
bool TFrmVentas::headerEvent(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonRelease) return false;
    if (watched == Label19)
        Label19Click();
    else if (watched == Label9)
        Label9Click();
    else if (watched == DBText6)
        DBText6Click();
    else
        return false;
    return true;
}

// The diners, the customer's name and the table's name of the sale as stored.
void TFrmVentas::showHeader() {
    // Without a sale the labels keep their last text; nothing is queried or blanked.
    if (sale.idVenta() <= 0) return;
    // For the sale whose id is held in freshSale_, the diners come from memory and both names are
    // blank, which saves the query. Code that gives that sale a customer or a table must also see
    // that freshSale_ stops matching, or the names stay blank here.
    if (sale.idVenta() == freshSale_) {
        DBText6->setText(QString::number(freshDiners_));
        DBText3->setText(QString());
        DBText1->setText(QString());
        return;
    }
    // Both joins are left joins, so a sale without customer or table still returns its row, with
    // empty names. An empty dni and table "00" are kept out of the joins because they mean none.
    // The trim covers a missing half of the name: "Ana" with no surname comes out of concat as
    // "Ana " and is shown as "Ana".
    QSqlQuery q =
        db::run(shop(),
                "select v.comensales, coalesce(trim(concat(coalesce(c.nombre, ''), ' ', "
                "coalesce(c.apellidos, ''))), ''), coalesce(m.descripcion, '') from ventadirecta v "
                "left join cliente c on c.dni = v.dni and v.dni <> '' left join mesa m on m.num_mesa = "
                "v.num_mesa and v.num_mesa <> '00' where v.id_venta = ?",
                {sale.idVenta()});
    if (!q.next()) return;
    DBText6->setText(QString::number(q.value(0).toInt()));
    DBText3->setText(q.value(1).toString());
    DBText1->setText(q.value(2).toString());
}

// ---------------------------------------------------------------- customer

void TFrmVentas::AdvGlowButton27Click() {
    const qlonglong venta = sale.idVenta();
    if (venta <= 0) return;
    // The customer's prices and taxes change the lines: after a printed pre-ticket that
    // needs the same right as changing them by hand.
    if (!QLineas->isEmpty() && !permiteTicketImpreso(impresoGeneral)) return;
    // dniAlbaran is how the customer window hands back its choice. Emptying it first means that
    // closing the window without choosing leaves it empty and the method stops, instead of
    // applying a customer picked earlier.
    sale.setDniAlbaran(QString());
    if (windows.assignCustomer) windows.assignCustomer(*this);
    const QString dni = sale.dniAlbaran().trimmed();
    if (dni.isEmpty()) return;

    QSqlDatabase database = shop();
    QString rateText;
    try {
        // The customer, the rate and the lines are all changed inside this one body, which
        // saleheader ties to the sale still being open. The database comes first; the sale in
        // memory and the screen follow only after it has succeeded.
        const bool open = saleheader::whileOpen(database, venta, [&] {
            // rateText lives outside the body, so each run begins by emptying it; text from an
            // earlier run could otherwise reach setRate below.
            rateText.clear();
            db::run(database, "update ventadirecta set dni = ? where id_venta = ?", {dni, venta});
            // The inner join on tipo_cliente returns no row for a customer without a type. Then
            // only the dni is stored, and rate, prices and second tax stay as they were. The left
            // join on tarifa keeps the row of a type that has no rate, because its second tax
            // still has to be applied.
            QSqlQuery type = db::run(database,
                                     "select tc.id_tarifa, r.nombre, r.id_tarifa is not null, c.sujetoimp2 "
                                     "from cliente c join tipo_cliente tc on tc.id_tipo_cliente = "
                                     "c.id_tipo_cliente left join tarifa r on r.id_tarifa = tc.id_tarifa "
                                     "where c.dni = ? and c.id_tipo_cliente <> '' limit 1",
                                     {dni});
            if (type.next()) {
                const QVariant rate = type.value(0);
                const bool secondTax = type.value(3).toString() == "Y";
                if (!rate.isNull()) {
                    // The sale stores the rate as one text, id and name together: id 2 named
                    // "Socios" becomes "2 - Socios".
                    rateText = rate.toString() + " - " + type.value(1).toString();
                    db::run(database, "update ventadirecta set tarifa = ? where id_venta = ?",
                            {rateText, venta});
                }
                // Every line takes the type's price where the rate has one (a line given away at 0
                // stays so), and the second tax exactly when this customer pays it.
                QSqlQuery lines =
                    db::run(database,
                            "select l.id_linea, l.cantidad, l.precio, l.descuento, l.avgiva, "
                            "t.pvptarifa, coalesce(a.impuesto2, 0) from ventadir_comg l "
                            "left join comg_tarifa t on t.id_tarifa = ? and t.id_complementog = "
                            "l.id_complementog left join complementog a on a.id_complementog = "
                            "l.id_complementog where l.id_venta = ? order by l.id_linea",
                            {rate.isNull() ? QVariant(QString()) : rate, venta});
                struct Change {
                    QVariant line;
                    double precio, pvptiquet, total, impuesto2;
                    bool repriced;
                };
                // All lines are read and worked out before the first update, so the select on
                // ventadir_comg is not still being stepped through while the same table is
                // written.
                QList<Change> changes;
                while (lines.next()) {
                    double precio = lines.value(2).toDouble();
                    const double cantidad = lines.value(1).toDouble();
                    const double descuento = lines.value(3).toDouble();
                    const double vat = lines.value(4).toDouble();
                    // Three things must hold: the type has a rate, the line's price is not 0, and
                    // the rate has a price for this article. pvptarifa is null when the left join
                    // finds none, and such a line keeps its current price.
                    const bool repriced = !rate.isNull() && precio != 0 && !lines.value(5).isNull();
                    double pvptiquet = 0;
                    if (repriced) {
                        // The rate's price is stored unchanged as pvptiquet, and precio is derived
                        // from it with the line's own avgiva. lineAmount then works from precio,
                        // so these steps cannot change places.
                        pvptiquet = lines.value(5).toDouble();
                        precio = TFrmFunciones::RestaIVAPVP(pvptiquet, vat);
                    }
                    const double total = lineAmount(precio, descuento, cantidad, vat);
                    // The second tax is set for every line, also downwards. An article with
                    // impuesto2 5.2 gets 5.2 when the customer's sujetoimp2 is "Y" and 0.0
                    // otherwise, which clears what a previous customer left on the line.
                    changes << Change{
                        lines.value(0), precio, pvptiquet, total, secondTax ? lines.value(6).toDouble() : 0.0,
                        repriced};
                }
                for (const Change& c : changes) {
                    // A line that was not repriced has only its impuesto2 written. The total
                    // computed for it above is dropped, so its stored price and total remain.
                    if (c.repriced)
                        db::run(
                            database,
                            "update ventadir_comg set pvptiquet = ?, precio = ?, total = ?, impuesto2 = ? "
                            "where id_venta = ? and id_linea = ?",
                            {c.pvptiquet, c.precio, c.total, c.impuesto2, venta, c.line});
                    else
                        db::run(database,
                                "update ventadir_comg set impuesto2 = ? where id_venta = ? and id_linea = ?",
                                {c.impuesto2, venta, c.line});
                }
            }
        });
        // The body did not take effect because the sale is no longer open, so the customer must
        // not be set in memory either.
        if (!open) {
            saleNoLongerOpen(venta);
            return;
        }
    } catch (const DbError& e) {
        // The sale in memory has not been touched yet at this point; rereading the lines is enough
        // to bring the grid back to what is stored.
        dialogs::ShowMessage(dialogs::failureText(e));
        QLineas->refresh();
        return;
    }
    // From here on the change is stored. The updates went straight to the tables, so header and
    // lines are fetched again before the total is worked out. setRate is skipped when the type has
    // no rate, which leaves the sale's current rate in force.
    sale.setCliente(dni);
    if (!rateText.isEmpty()) sale.setRate(rateText);
    saleHeader(venta, true);
    QLineas->refresh();
    QLineas->last();
    calculartotal();
    showHeader();
}

// ---------------------------------------------------------------- table and diners

void TFrmVentas::BitBtnAsignarClick() {
    if (!permiteCocina(byLanguage("Este producto ha sido enviado a cocina, no dispone de sufientes "
                                  "privilegios para realizar esta accion",
                                  "This item has been sent to kitchen, you do not have privileges to do "
                                  "this action.")))
        return;
    if (!permiteTicketImpreso(byLanguage("Este producto ha sido impreso en un ticket, no dispone de "
                                         "sufientes privilegios para realizar esta accion",
                                         "This item has been printed on a receipt, you do not have "
                                         "privileges to do this action.")))
        return;
    // Reached only when both checks, kitchen first and printed ticket second, let the user
    // through. The map may have changed the table or the diners, hence the showHeader after it.
    if (windows.diningMap) windows.diningMap(*this);
    showHeader();
}

// With lines on the screen the sale is parked before the map opens; an empty sale goes straight to
// the map.
void TFrmVentas::btnvercomedorClick() {
    if (QLineas->isOpen() && !QLineas->isEmpty()) {
        // The sale on the screen waits, parked; with ComedorIni "S" the new sale showed the map already.
        BitBtn2Click();
        // Any value but "N" ends here, so the map is not opened a second time. With the default
        // "N" the method goes on to open it below.
        if (setting("ComedorIni", "N") != "N") return;
    }
    if (windows.diningMap) windows.diningMap(*this);
    showHeader();
}

void TFrmVentas::DBText6Click() {
    const qlonglong venta = sale.idVenta();
    if (venta <= 0) return;
    Dataset& header = saleHeader(venta);
    header.edit();
    // Kept for comparison: if the keypad leaves the same number, or the dataset has already gone
    // back to Browse, typed equals before and nothing is written.
    const QVariant before = header.value("comensales");
    modoteclado = 'N';
    {
        // The block destroys the keypad before the header is read.
        TFrmTeclado keypad(this);
        dialogs::runModal(&keypad);
    }
    // The keypad leaves the number typed in the held header; it is written only while the
    // sale is still open.
    const QVariant typed = header.state() != Dataset::State::Browse ? header.value("comensales") : before;
    // The edit served only to receive the typed number. It is cancelled so that this dataset never
    // posts the row itself; setDiners does the writing.
    if (header.state() != Dataset::State::Browse) header.cancel();
    if (typed != before && !saleheader::setDiners(shop(), venta, typed.toInt())) {
        saleNoLongerOpen(venta);
        return;
    }
    saleHeader(venta, true);
    showHeader();
}

// Adds to the sale, once per diner, the articles marked both cafeteria and autoadd. It reacts to
// the field name "comensales" alone. With 4 diners and two such articles, PonerLineas runs twice,
// each time with a pending quantity of "4".
void TFrmVentas::autoadd(const QString& name) {
    if (name != "comensales" || sale.idVenta() <= 0) return;
    // The diners as just typed: the header row when it holds this sale, else as stored.
    Dataset& header = *ModHotel->ventadirecta;
    const int diners =
        header.isOpen() && !header.isEmpty() && header.value("id_venta").toLongLong() == sale.idVenta()
            ? header.value("comensales").toInt()
            : db::scalar(shop(), "select comensales from ventadirecta where id_venta = ?", {sale.idVenta()})
                  .toInt();
    // The ids are collected first so that the query is finished before PonerLineas starts its own
    // work.
    QStringList articles;
    QSqlQuery q =
        db::run(shop(), "select id_complementog, autoadd from complementog where cafeteria = 'S' and "
                        "autoadd = 'S' order by id_complementog");
    while (q.next())
        articles << q.value(0).toString();
    for (const QString& article : articles) {
        // Set again on every pass, so each article starts from the number of diners whatever the
        // previous PonerLineas left pending.
        sale.setPendingQuantity(QString::number(diners));
        PonerLineas(article, 0);
    }
}

// ---------------------------------------------------------------- observations and alias

void TFrmVentas::JvTransparentButton2Click() {
    const qlonglong venta = sale.idVenta();
    if (venta <= 0) return;
    // Asks for the header afresh, so the memos start from the stored texts and saving does not put
    // back older ones.
    Dataset& header = saleHeader(venta, true);
    DBMemo2->setPlainText(header.text("observaciones"));
    DBMemo3->setPlainText(header.text("alias"));
    panelobservaciones->show();
    DBMemo3->setFocus();
}

void TFrmVentas::AdvGlowButton32Click() {
    const qlonglong venta = sale.idVenta();
    if (venta > 0) {
        // As long as the sale's columns hold: what does not fit is not silently lost.
        const QString obs = DBMemo2->toPlainText();
        const QString alias = DBMemo3->toPlainText();
        // Exactly 249 and 200 characters still pass; 250 or 201 do not. Returning with the panel
        // open keeps the typed text there to be shortened.
        if (obs.size() > 249 || alias.size() > 200) {
            dialogs::ShowMessage(QString("Las observaciones admiten 249 caracteres y el alias 200. / "
                                         "Observations take up to 249 characters and the alias 200."));
            return;
        }
        // A false result means the sale is no longer open. The panel is closed first because its
        // text has no sale to go to.
        if (!saleheader::setNotes(shop(), venta, obs, alias)) {
            panelobservaciones->hide();
            saleNoLongerOpen(venta);
            return;
        }
        saleHeader(venta, true);
    }
    panelobservaciones->hide();
}

// ---------------------------------------------------------------- warehouse

void TFrmVentas::Label19Click() {
    // The workstation's warehouse is a setting of the screen: it needs the right to configure it.
    if (!mayAct("configurarventas")) return;
    // The list is refilled at each opening; without the clear, every warehouse would appear again
    // each time.
    DBCtrlGrid1->clear();
    QSqlQuery q = db::run(shop(), "select id_almacen, nom_almacen from almacen order by id_almacen");
    while (q.next()) {
        // Passing the list to the constructor already appends the item. The name is what is shown
        // and the id travels in UserRole, where DBCtrlGrid1Click picks it up.
        auto* item = new QListWidgetItem(q.value(1).toString(), DBCtrlGrid1);
        item->setData(Qt::UserRole, q.value(0).toString());
    }
    const QPoint under = Label19->mapTo(this, QPoint(0, Label19->height()));
    // The height follows the number of warehouses up to a ceiling: one gives 112, four give 268,
    // and five would give 320 but stop at 300, after which the list scrolls. An empty list still
    // gets the height of one row.
    pselectalmacen->setGeometry(under.x(), under.y(), 320,
                                std::min(300, 60 + 52 * std::max(1, DBCtrlGrid1->count())));
    pselectalmacen->raise();
    pselectalmacen->show();
}

void TFrmVentas::DBCtrlGrid1Click(int row) {
    QListWidgetItem* item = DBCtrlGrid1->item(row);
    // item() returns null for a row outside the list, and then nothing changes.
    if (!item) return;
    const QString id = item->data(Qt::UserRole).toString();
    const QString name = item->text();
    // The open sale takes id and name at once, while only the name is written to the settings.
    sale.setAlmacen(id, name);
    RegConfig::current().WriteString("CONFIGURACION", "NombreAlmacen", name);
    // The main window may not exist. Its text is read back from the settings, so it shows what was
    // really stored.
    if (FrmPadre)
        FrmPadre->showLinkedWarehouse(RegConfig::current().ReadString("CONFIGURACION", "NombreAlmacen", ""));
    pselectalmacen->hide();
}

// ---------------------------------------------------------------- size

void TFrmVentas::Label9Click() {
    if (isMaximized()) {
        // The size has to be taken before showNormal, which changes it. The window thus leaves the
        // maximized state but keeps its maximized size, placed at the top left with its upper edge
        // 10 pixels above the origin.
        const QSize size = this->size();
        showNormal();
        setGeometry(0, -10, size.width(), size.height());
    } else {
        showMaximized();
    }
}
