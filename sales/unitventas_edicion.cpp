// Changing the lines of the open sale: the lines grid and its cells, quantities,
// deletion, prices, discounts of a line or of the whole sale, coupons, taxes
// removed, notes and the order of the lines. Every change that touches stock or
// several rows is written in one transaction, and each ends with the total again.
#include "core/dialogs.h"
#include "core/lineprices.h"
#include "core/mainwindowstate.h"
#include "core/regconfig.h"
#include "core/salefigures.h"
#include "core/staffrights.h"
#include "core/unitfunciones_money.h"
#include "core/unitfunciones_stock.h"
#include "core/unitfunciones_text.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "core/unitmodzelta.h"
#include "db/database.h"
#include "db/datasetmodel.h"
#include "db/dberror.h"
#include "sales/coupons.h"
#include "sales/linecells.h"
#include "sales/saleheader.h"
#include "sales/unitcambiotarifa.h"
#include "sales/unitpagar.h"
#include "sales/unitteclado.h"
#include "sales/unitventas.h"
#include "sales/workstation.h"
#include "widgets/columnwidth.h"
#include "widgets/touchbutton.h"

#include "ui_unitventas.h"
#include "widgets/selectonfocus.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSqlQuery>
#include <QStyledItemDelegate>
#include <QTextCursor>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

QString setting(const QString& name, const QString& def) {
    return RegConfig::current().ReadString("CONFIGURACION", name, def);
}

// cmd_promocionClick writes through this connection inside together, whose transaction is opened
// on the lines' own connection. Both have to be the same one, or those writes would not be undone
// with the rest.
QSqlDatabase shop() {
    return ModHotel->zeltahotel();
}

const QString impresoGeneral = QStringLiteral(
    "Ya se ha impreso el ticket, no dispone de sufientes privilegios para realizar esta accion");
const QString cocinaGeneral = QStringLiteral(
    "Ya se ha impreso el ticket de cocina, no dispone de sufientes privilegios para realizar esta accion");

using workstation::byLanguage;

// The stored amount of a line as SQL over its columns, with the discount percent bound:
// net after discount, times quantity, with VAT (the second tax is not part of it), to the
// cent: the decimal cast drops binary noise and rounds half away from zero like Redondea.
const QString storedTotal = QStringLiteral(
    "round(cast(precio * (1 - ? / 100) * cantidad * (1 + coalesce(avgiva, 0) / 100) as decimal(30,6)), 2)");

// Runs writes that belong together in one transaction. When any of them fails,
// everything is undone and the lines are read again, so the grid shows what is stored.
// The sale is locked first and must still be open: false, and nothing written, when
// another till closed it meanwhile.
template <typename Writes> bool together(Dataset* lines, qlonglong idVenta, Writes&& writes) {
    try {
        int attempt = 0;
        const bool open = saleheader::whileOpen(lines->database(), idVenta, [&] {
            // The writes change the grid's copy as they go: a second try starts from the stored lines.
            if (attempt++ > 0) {
                if (lines->state() != Dataset::State::Browse) lines->cancel();
                lines->refresh();
            }
            writes();
        });
        if (!open) lines->refresh();
        return open;
    } catch (...) {
        if (lines->state() != Dataset::State::Browse) lines->cancel();
        lines->refresh();
        throw;
    }
}

// The gross amount of a line before its discount, both taxes included.
double grossOf(const Dataset& lines, int row) {
    // The discount is passed as 0 whatever the line holds, so an amount of money is measured
    // against the full price and not against one already reduced. Two units at 10.00 with 10 % in
    // avgiva and no second tax count as 22.00, even if the line has a 50 % discount now.
    return lines.valueAt(row, "cantidad").toDouble() *
           TFrmFunciones::lineTotal(1, lines.valueAt(row, "precio").toDouble(), 0,
                                    lines.valueAt(row, "avgiva").toDouble(),
                                    lines.valueAt(row, "impuesto2").toDouble());
}

// Goes through the rows by index, so the cursor does not move. A sale without lines, or with free
// ones only, gives 0, and both callers test for that before they divide by the result.
double grossOfSale(const Dataset& lines) {
    double gross = 0;
    for (int row = 0; row < lines.recordCount(); ++row)
        gross += grossOf(lines, row);
    return gross;
}

using Shares = TFrmVentas::Shares;

// An amount off the whole sale comes off its total as shown, each line to the cent: the
// lines whose rounding would miss it take a percent of their own, a cent more or less
// than the sale's share.
Shares sharesOf(const Dataset& lines, double amount, double percent) {
    QList<salefigures::Line> figures;
    for (int row = 0; row < lines.recordCount(); ++row)
        figures.append({lines.valueAt(row, "cantidad").toDouble(), lines.valueAt(row, "precio").toDouble(),
                        lines.valueAt(row, "avgiva").toDouble(), lines.valueAt(row, "impuesto2").toDouble()});
    const QList<double> percents = salefigures::discountsTaking(amount, figures);
    Shares shares;
    for (int row = 0; row < percents.size(); ++row)
        if (percents[row] != percent) shares.append({lines.valueAt(row, "id_linea"), percents[row]});
    return shares;
}

struct AmountOff {
    double percent;
    Shares shares;
};

// An amount off the sale as its lines are stored: they are read again first, inside the
// transaction that holds the sale. Nothing when the sale is worth nothing, or less than the
// amount unless the amount may take the whole sale (a coupon worth more makes it free).
std::optional<AmountOff> amountOff(Dataset& lines, double amount, bool upToTheSale = false) {
    lines.refresh();
    const double gross = grossOfSale(lines);
    if (upToTheSale) amount = std::min(amount, gross);
    if (!(gross > 0) || amount > gross) return std::nullopt;
    const double percent = std::clamp(amount * 100 / gross, 0.0, 100.0);
    return AmountOff{percent, sharesOf(lines, amount, percent)};
}

// Written after the sale's percent, in the same transaction.
void writeShares(QSqlDatabase database, qlonglong idVenta, const Shares& shares) {
    for (const auto& [line, share] : shares)
        db::run(database,
                "update ventadir_comg set descuento = ?, total = " + storedTotal +
                    " where id_venta = ? and id_linea = ?",
                {share, share, idVenta, line});
}

// The box asking a text, captioned and with its prompt, as the coupon code is asked.
class InputBox : public QDialog {
  public:
    // The widgets are children of the box and live as long as it does, so the caller can still
    // read the text after the dialog has closed. Cancelling shows only in the dialog's result; the
    // text typed stays in the field.
    InputBox(const QString& caption, const QString& prompt, QWidget* parent) : QDialog(parent) {
        setObjectName("InputBox");
        setWindowTitle(caption);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(prompt, this));
        edit = new QLineEdit(this);
        layout->addWidget(edit);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    }
    QLineEdit* edit;
};

} // namespace

// ---------------------------------------------------------------- set-up

void TFrmVentas::setupLineEditing() {
    BtnBorrarlinea = ui->BtnBorrarlinea;
    BitBtnPrecioManual = ui->BitBtnPrecioManual;
    AdvGlowButton18 = ui->AdvGlowButton18;
    SpeedButton2 = ui->SpeedButton2;
    cmb_descuentototal = ui->cmb_descuentototal;
    cmd_promocion = ui->cmd_promocion;
    AdvGlowButton29 = ui->AdvGlowButton29;
    BitBtnCambTarifa = ui->BitBtnCambTarifa;
    AdvGlowButton19 = ui->AdvGlowButton19;
    AdvGlowButton2 = ui->AdvGlowButton2;
    Labeldto = ui->Labeldto;
    DBEdit3 = ui->DBEdit3;
    selectAllOnFocus(DBEdit3);
    DBEdit1 = ui->DBEdit1;
    DBMemo1 = ui->DBMemo1;

    // The line's amounts as the grid and the second screen show them.
    QLineas->addCalculatedField("subtotal", [](const Dataset& d) -> QVariant {
        if (d.isEmpty()) return {};
        return d.number("cantidad") * TFrmFunciones::RestaDto(d.number("precio"), d.number("descuento"));
    });
    QLineas->addCalculatedField("ivaamp", [](const Dataset& d) -> QVariant {
        if (d.isEmpty()) return {};
        const double subtotal =
            d.number("cantidad") * TFrmFunciones::RestaDto(d.number("precio"), d.number("descuento"));
        return TFrmFunciones::lineTotal(d.number("cantidad"), d.number("precio"), d.number("descuento"),
                                        d.number("avgiva"), d.number("impuesto2")) -
               subtotal;
    });
    for (const char* picture : {"borrar", "opc", "obs", "subir", "bajar"})
        QLineas->addCalculatedField(picture, [](const Dataset&) { return QVariant(); });
    // Whatever changed on the line, its stored amount follows: net after discount,
    // times quantity, with VAT.
    QLineas->beforePost = [](Dataset& d) {
        d.setValue("total", TFrmFunciones::Redondea(
                                2, TFrmFunciones::SumaIVA(
                                       TFrmFunciones::RestaDto(d.number("precio"), d.number("descuento")) *
                                           d.number("cantidad"),
                                       d.number("avgiva"))));
    };

    linesModel_->setColumns(
        {"borrar", "id_linea", "id_complementog", "complementog", "pvp", "descuento", "cantidad", "TotLinea",
         "opc", "obs", "subir", "bajar", "bloque_cocina"},
        {"", " ", "Id", "Producto", "Precio", "Dto%", "Cant", "Total", "Opc", "Obs", "", "", "C"});
    auto picture = [this](Glyph glyph, bool onlySeveral = false) -> LineCell::Picture {
        return [this, glyph, onlySeveral](int) {
            return onlySeveral && QLineas->recordCount() < 2 ? Glyph::None : glyph;
        };
    };
    auto noted = [this](const char* field) -> LineCell::Picture {
        return [this, field](int row) {
            return QLineas->valueAt(row, field).toString().trimmed().isEmpty() ? Glyph::Add : Glyph::Note;
        };
    };
    const LineCell::Picture cells[] = {
        picture(Glyph::Delete),
        {},
        {},
        [this](int row) { return tieneComponentes(row) ? Glyph::Edit : Glyph::None; },
        {},
        {},
        {},
        {},
        noted("nota"),
        noted("observaciones"),
        picture(Glyph::Up, true),
        picture(Glyph::Down, true),
        {}};
    const int decimals[] = {-1, -1, -1, -1, 2, 2, 3, 2, -1, -1, -1, -1, -1};
    for (int column = 0; column < 13; ++column)
        DBGrid1->setItemDelegateForColumn(
            column, new LineCell(decimals[column], cells[column], column == 3, DBGrid1));
    QHeaderView* header = DBGrid1->horizontalHeader();
    // Small captions over the columns, so the values below get the width; set here so the
    // window's scaling takes it as the design font.
    QFont captions = DBGrid1->font();
    captions.setPixelSize(11);
    captions.setBold(true);
    header->setFont(captions);
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setSectionResizeMode(3, QHeaderView::Stretch);
    // Fixed widths, since a grid that measured its cells would lay out every line's text at every
    // line added: thirteen columns beside the touch grids, each as wide as what it shows, the name
    // taking the rest.
    fitLineColumns();
    DBGrid1->setColumnHidden(2, true);
    if (setting("hosteleria", "S") == "N") {
        DBGrid1->setColumnHidden(8, true);
        DBGrid1->setColumnHidden(12, true);
    }
    connect(DBGrid1, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (!QLineas->isOpen() || index.row() >= QLineas->recordCount()) return;
        QLineas->moveTo(index.row());
        DBGrid1CellClick(index.column());
        // The selection goes back to the line number, whatever was touched.
        if (QLineas->recNo() >= 0) DBGrid1->setCurrentIndex(linesModel_->index(QLineas->recNo(), 1));
    });

    connect(BtnBorrarlinea, &QPushButton::clicked, this, &TFrmVentas::BtnBorrarlineaClick);
    connect(BitBtnPrecioManual, &QPushButton::clicked, this, &TFrmVentas::BitBtnPrecioManualClick);
    connect(AdvGlowButton18, &QPushButton::clicked, this, &TFrmVentas::AdvGlowButton18Click);
    connect(SpeedButton2, &QPushButton::clicked, this, &TFrmVentas::SpeedButton2Click);
    connect(cmb_descuentototal, &QPushButton::clicked, this, &TFrmVentas::cmb_descuentototalClick);
    connect(cmd_promocion, &QPushButton::clicked, this, &TFrmVentas::cmd_promocionClick);
    connect(AdvGlowButton29, &QPushButton::clicked, this, &TFrmVentas::AdvGlowButton29Click);
    connect(BitBtnCambTarifa, &QPushButton::clicked, this, &TFrmVentas::BitBtnCambTarifaClick);
    connect(AdvGlowButton19, &QPushButton::clicked, this, &TFrmVentas::AdvGlowButton19Click);
    connect(AdvGlowButton2, &QPushButton::clicked, this, &TFrmVentas::AdvGlowButton2Click);
    connect(ui->btncerraracciones, &QPushButton::clicked, this, &TFrmVentas::cerrarPanelAcciones);
    connect(ui->btntecladodto, &QPushButton::clicked, this, &TFrmVentas::tecladoTactilClick);
    connect(ui->btntecladoobs, &QPushButton::clicked, this, &TFrmVentas::tecladoTactilClick);
    connect(DBEdit3, &QLineEdit::textChanged, this, [this] { DBEdit3->setStyleSheet(QString()); });
    // The note is as long as the line's column holds.
    limitToColumn(DBMemo1, QLineas, "observaciones");
}

void TFrmVentas::fitLineColumns() {
    // A column is as wide as its widest usual value and its header's caption; the delete and
    // move pictures are a finger's width.
    QHeaderView* header = DBGrid1->horizontalHeader();
    // These widths are the screen's own: the grids' general fitting leaves them alone.
    DBGrid1->setProperty("fixedColumns", true);
    // A font given by a style sheet is only applied when the widget is polished; measuring before
    // that would use the wrong font.
    DBGrid1->ensurePolished();
    // The header makes no section narrower than its minimum, so this is lowered to let the
    // one-digit column be as small as its content.
    header->setMinimumSectionSize(12);
    const QFontMetrics metrics(DBGrid1->font());
    const QFontMetrics captionMetrics(header->font());
    // Usual values as the cells show them, in the workstation's number format.
    const QLocale locale = DBGrid1->locale();
    // One sample for each column; an empty one means the width comes from the pictures table
    // below, or from the caption alone when that is 0 too.
    const QString samples[] = {{},
                               "99",
                               {},
                               {},
                               locale.toString(999.99, 'f', 2),
                               locale.toString(10.0, 'f', 2),
                               locale.toString(99.0, 'f', 3),
                               locale.toString(9999.99, 'f', 2),
                               {},
                               {},
                               {},
                               {},
                               "9"};
    const int pictures[] = {32, 0, 0, 0, 0, 0, 0, 0, 26, 26, 32, 32, 0};
    for (int column = 0; column < 13; ++column) {
        // The stretch mode sizes the name column, so it gets no width of its own.
        if (column == 3) continue;
        const int value =
            samples[column].isEmpty() ? pictures[column] : metrics.horizontalAdvance(samples[column]) + 8;
        const QString title = linesModel_->headerData(column, Qt::Horizontal).toString().trimmed();
        const int caption = title.isEmpty() ? 0 : captionMetrics.horizontalAdvance(title) + 10;
        // The wider of value and caption wins. If the sample quantity measures 40 pixels and its
        // caption 24, the column gets max(48, 34) = 48. The first column has neither sample nor
        // caption and gets its 32. The second has a blank caption, which is trimmed to nothing, so
        // only its sample counts.
        DBGrid1->setColumnWidth(column, std::max(value, caption));
    }
}

// The grid asks this for the picture of column 3 whenever it paints, so the answer is kept by
// article and escombinado is called only the first time. A negative answer is kept as well. An
// article whose components change keeps its old answer until its entry is removed.
bool TFrmVentas::tieneComponentes(int row) {
    const QString article = QLineas->valueAt(row, "id_complementog").toString();
    auto found = componentes_.constFind(article);
    if (found != componentes_.constEnd()) return found.value();
    const bool has = escombinado(article);
    componentes_.insert(article, has);
    return has;
}

// ---------------------------------------------------------------- checks

bool TFrmVentas::permitido(const char* column) {
    return staffrights::has(shop(), sale.idCamarero(), column);
}

bool TFrmVentas::permiteTicketImpreso(const QString& refusal) {
    const bool printed =
        db::scalar(shop(), "select imppretiquet from ventadirecta where id_venta = ?", {sale.idVenta()})
            .toString() == "S";
    if (!printed || permitido("modtraspreticket")) return true;
    dialogs::alert(refusal);
    return false;
}

bool TFrmVentas::permiteCocina(const QString& refusal, bool wholeSale) {
    if (QLineas->isEmpty()) return true;
    const double cocina =
        wholeSale ? db::scalar(shop(),
                               "select count(*) from ventadir_comg where id_venta = ? and "
                               "coalesce(cocina, 0) <> 0 and coalesce(precio, 0) <> 0",
                               {sale.idVenta()})
                        .toDouble()
                  : db::scalar(shop(), "select cocina from ventadir_comg where id_venta = ? and id_linea = ?",
                               {sale.idVenta(), QLineas->value("id_linea")})
                        .toDouble();
    if (cocina == 0 || permitido("modtiquet")) return true;
    dialogs::alert(refusal);
    return false;
}

// ---------------------------------------------------------------- the grid's cells

void TFrmVentas::DBGrid1CellClick(int column) {
    if (!QLineas->isOpen() || QLineas->isEmpty()) return;
    switch (column) {
    case 0:
        BtnBorrarlineaClick();
        break;
    case 3: {
        const QString article = QLineas->text("id_complementog");
        if (windows.editCombination && tieneComponentes(QLineas->recNo()))
            windows.editCombination(*this, article);
        break;
    }
    case 4:
        if (permitido("preciomanual")) BitBtnPrecioManualClick();
        break;
    case 5:
        AdvGlowButton18Click();
        break;
    case 6: {
        if (!permiteTicketImpreso(impresoGeneral) || !permiteCocina(cocinaGeneral)) return;
        // The keypad changes the quantity of the line being edited, with its stock.
        QLineas->edit();
        modoteclado = 'Q';
        TFrmTeclado keypad(this);
        dialogs::runModal(&keypad);
        if (QLineas->state() != Dataset::State::Browse) QLineas->cancel();
        break;
    }
    case 8:
        if (windows.kitchenOptions) windows.kitchenOptions(*this);
        break;
    case 9:
        SpeedButton2Click();
        break;
    case 10:
        moverLinea(-1);
        break;
    case 11:
        moverLinea(1);
        break;
    case 12: {
        modoteclado = 'O';
        TFrmTeclado keypad(this);
        dialogs::runModal(&keypad);
        break;
    }
    default:
        break;
    }
}

// ---------------------------------------------------------------- quantity

void TFrmVentas::cambiarCantidad(int step) {
    // With a panel open the change is ignored, because the panel is working on a line of its own.
    if (panelAbierto() || !QLineas->isOpen() || QLineas->isEmpty()) return;
    if (!permiteTicketImpreso(impresoGeneral) || !permiteCocina(cocinaGeneral)) return;
    if (!together(QLineas, sale.idVenta(), [&] {
            QLineas->edit();
            // The step carries its sign and the stock receives the same step, not the new
            // quantity: going from 2 to 3 passes 1, and going from 3 to 2 passes -1. Both writes
            // are in one transaction, so quantity and stock cannot drift apart when either fails.
            QLineas->setValue("cantidad", QLineas->number("cantidad") + step);
            QLineas->post();
            TFrmFunciones::restastock(QLineas->text("id_complementog"), QLineas->integer("variacion"), step,
                                      QLineas->text("id_almacen"));
        })) {
        saleNoLongerOpen(sale.idVenta());
        return;
    }
    calculartotal();
}

// ---------------------------------------------------------------- deleting

void TFrmVentas::BtnBorrarlineaClick() {
    if (!QLineas->isOpen() || QLineas->isEmpty()) return;
    if (!permitido("borrarlinea")) {
        dialogs::alert(byLanguage("No dispone de sufientes privilegios para realizar esta accion",
                                  "You do not have privileges to delete items."));
        return;
    }
    if (!permiteCocina(
            byLanguage("Este producto ha sido enviado a cocina, no dispone de sufientes privilegios para "
                       "realizar esta accion",
                       "This item has been sent to kitchen, you do not have privileges to delete it.")))
        return;
    if (!permiteTicketImpreso(
            byLanguage("Este producto ha sido impreso en un ticket, no dispone de sufientes "
                       "privilegios para realizar esta accion",
                       "This item has been printed on a receipt, you do not have privileges to "
                       "delete it.")))
        return;
    if (QLineas->recordCount() == 1) {
        // Deleting the last line cancels the sale: that needs the right to cancel too.
        if (!mayAct("cancelartiquet")) return;
        CancelarVenta();
        return;
    }
    const QVariant line = QLineas->value("id_linea");
    QSqlDatabase database = QLineas->database();
    if (!together(QLineas, sale.idVenta(), [&] {
            TFrmFunciones::restaurastock(QLineas->text("id_complementog"), QLineas->integer("variacion"),
                                         QLineas->number("cantidad"), QLineas->text("id_almacen"));
            db::run(database,
                    "insert into lineaseliminadas select * from ventadir_comg where id_venta = ? and "
                    "id_linea = ?",
                    {sale.idVenta(), line});
            db::run(database, "delete from ventadir_comg where id_venta = ? and id_linea = ?",
                    {sale.idVenta(), line});
        })) {
        saleNoLongerOpen(sale.idVenta());
        return;
    }
    QLineas->refresh();
    calculartotal();
}

void TFrmVentas::CancelarVenta() {
    if (!QLineas->isOpen() || QLineas->isEmpty()) return;
    // As F9: without the right nothing happens.
    if (!mayAct("cancelartiquet", true)) return;
    if (!permiteTicketImpreso(impresoGeneral)) return;
    sale.cancelarconfirmado = dialogs::askYesNo("¿Cancelar Venta?");
    if (!sale.cancelarconfirmado) return;
    // The one who cancels proves a code before anything is settled, and needs the right.
    if (setting("IDCamareroVentasFin", "N") == "S" && (!askEmployeeCode() || !mayAct("cancelartiquet")))
        return;
    // Whatever was paid on the sale is settled against nothing due.
    sale.aceptado = true;
    {
        Tfrmpagar tender(this);
        tender.modo = "venta";
        tender.importe = 0;
        tender.labelimporte->setText("0");
        tender.idventa = int(sale.idVenta());
        tender.autopago = true;
        if (checkrapida->isChecked()) tender.ventarapida = "S";
        dialogs::runModal(&tender);
    }
    if (!sale.aceptado) return;

    const qlonglong id = sale.idVenta();
    QSqlDatabase database = shop();
    Dataset* header = nullptr;
    bool open = false;
    try {
        // Held until the commit: a sale another till closed (its ticket issued) is not
        // cancelled, and its stock stays where that closing left it.
        open = saleheader::whileOpen(database, id, [&] {
            struct Back {
                QString article;
                int variation;
                double quantity;
                QString warehouse;
            };
            QList<Back> back;
            QSqlQuery q =
                db::run(database,
                        "select id_complementog, variacion, cantidad, id_almacen from ventadir_comg "
                        "where id_venta = ? order by id_linea",
                        {id});
            while (q.next())
                back << Back{q.value(0).toString(), q.value(1).toInt(), q.value(2).toDouble(),
                             q.value(3).toString()};
            for (const Back& b : back)
                TFrmFunciones::restaurastock(b.article, b.variation, b.quantity, b.warehouse);
            coupons::giveBack(database, id);
            header = &saleHeader(id, true);
            const QDateTime now = QDateTime::currentDateTime();
            header->edit();
            header->setValue("id_camarero", sale.idCamarero());
            header->setValue("cerrada", "C");
            header->setValue("fecha_venta", now.date());
            header->setValue("hora", now.time());
            header->post();
        });
    } catch (...) {
        if (header) {
            if (header->state() != Dataset::State::Browse) header->cancel();
            header->refresh();
        }
        throw;
    }
    if (!open) {
        saleNoLongerOpen(id);
        return;
    }
    sale.setTotal(0);
    GuardarLineas('n');
}

// ---------------------------------------------------------------- price

void TFrmVentas::BitBtnPrecioManualClick() {
    if (!QLineas->isOpen() || QLineas->isEmpty()) return;
    if (!permiteTicketImpreso(byLanguage(impresoGeneral,
                                         "Ticket printed, you do not have privileges to change price now",
                                         "Ticket werd geprint en kan niet meer aangepast worden")))
        return;
    // An article can have several rows. The comparison is 1 for the row of this company and centre
    // and 0 for the others, so descending order puts that row first and falls back on another if
    // there is none. No row or a null value gives an empty text, which allows the change; only N
    // forbids it.
    const QString allowed =
        db::scalar(shop(),
                   "select permitircambioprecio from complementog where id_complementog = ? "
                   "order by (id_empresa = ? and id_centro = ?) desc limit 1",
                   {QLineas->text("id_complementog"), Tmodzelta::idEmpresaCentro(), Tmodzelta::idCentro()})
            .toString();
    if (allowed == "N") {
        dialogs::alert(byLanguage("Este producto está configurado para que no se le pueda cambiar el precio",
                                  "You can not change this product price",
                                  "Prijs kan niet aangepast worden"));
        return;
    }
    askLinePrice();
    QLineas->refresh();
    calculartotal();
    // The cursor ends on the last line, not on the one whose price was changed.
    QLineas->last();
}

// ---------------------------------------------------------------- discounts

bool TFrmVentas::panelAbierto() const {
    // The outer panel alone does not count; one of the two inside it must be showing as well.
    // isHidden is asked instead of isVisible because it tells whether the panel itself was hidden,
    // even when the window around it is not on screen.
    const bool actions = !PanelAcciones->isHidden() && (!Panelobs->isHidden() || !Paneldto->isHidden());
    return actions || !panelobservaciones->isHidden();
}

void TFrmVentas::abrirPanel(QFrame* panel, const QString& article) {
    // The line is remembered by its number and not by its row, so the accepting button finds the
    // same one after the cursor has moved or the lines were read again.
    panelLinea_ = QLineas->integer("id_linea");
    Paneldto->setVisible(panel == Paneldto);
    Panelobs->setVisible(panel == Panelobs);
    // Over the touch tabs, which wait while the panel is open.
    PanelAcciones->setGeometry(QRect(PageControl1->mapTo(this, QPoint(0, 0)), PageControl1->size()));
    PanelAcciones->show();
    PanelAcciones->raise();
    if (panel == Paneldto) {
        Labeldto->setText(article);
        // The panel opens on percent, because the value filled in below is the stored percent;
        // with the second option it would be read as money.
        setItemIndex(RadioGroup1, 0);
        DBEdit3->setText(QLocale().toString(QLineas->number("descuento"), 'g', 10));
        DBEdit3->setFocus();
        DBEdit3->selectAll();
    }
}

void TFrmVentas::cerrarPanelAcciones() {
    PanelAcciones->hide();
    Paneldto->hide();
    Panelobs->hide();
    // The flag is cleared on closing, so a discount for the whole sale does not carry over to the
    // next line. Accepting must therefore use it before it closes the panel.
    descuentototal = false;
}

void TFrmVentas::AdvGlowButton18Click() {
    if (!QLineas->isOpen() || QLineas->isEmpty()) return;
    if (!permitido("invitacion")) return;
    if (!permiteTicketImpreso(impresoGeneral)) return;
    descuentototal = false;
    abrirPanel(Paneldto, QLineas->text("complementog"));
}

void TFrmVentas::cmb_descuentototalClick() {
    if (!QLineas->isOpen() || QLineas->isEmpty()) return;
    if (!mayAct("invitacion", true)) return;
    if (!permiteTicketImpreso(impresoGeneral)) return;
    descuentototal = true;
    QLineas->first();
    abrirPanel(Paneldto, QString());
}

void TFrmVentas::refuseDiscount() {
    DBEdit3->setStyleSheet("background: rgb(255, 0, 0);");
    DBEdit3->setFocus();
    DBEdit3->selectAll();
}

void TFrmVentas::AdvGlowButton19Click() {
    if (!QLineas->isOpen() || QLineas->isEmpty()) {
        cerrarPanelAcciones();
        return;
    }
    if (!descuentototal && !QLineas->locate("id_linea", panelLinea_)) {
        cerrarPanelAcciones();
        return;
    }
    double typed = 0;
    if (!workstation::parseAmount(DBEdit3->text(), typed) || !std::isfinite(typed)) {
        refuseDiscount();
        return;
    }
    double percent = typed;
    if (itemIndex(RadioGroup1) == 1) {
        // An amount of money: the percent of what it is taken from, both taxes included,
        // so the line or the whole sale drops by exactly that amount.
        const double gross = descuentototal ? grossOfSale(*QLineas) : grossOf(*QLineas, QLineas->recNo());
        if (!(gross > 0) || typed < 0 || typed > gross) {
            refuseDiscount();
            return;
        }
        percent = typed * 100 / gross;
        // One line keeps the five decimals shown; the whole sale keeps the exact share.
        if (!descuentototal) percent = TFrmFunciones::Redondea(5, percent);
        QSignalBlocker block(DBEdit3);
        DBEdit3->setText(QLocale().toString(percent, 'f', 5));
    } else if (typed < 0 || typed > 100) {
        refuseDiscount();
        return;
    }
    const bool amountOffSale = descuentototal && itemIndex(RadioGroup1) == 1;
    if (!escribirDescuento(percent, descuentototal, {}, amountOffSale ? typed : -1)) {
        // Another till took lines off the sale meanwhile, and the amount is more than is left.
        QLineas->refresh();
        calculartotal();
        refuseDiscount();
        return;
    }
    cerrarPanelAcciones();
    calculartotal();
}

bool TFrmVentas::escribirDescuento(double percent, bool wholeSale, const Shares& shares, double amount) {
    QSqlDatabase database = QLineas->database();
    bool taken = true;
    if (!together(QLineas, sale.idVenta(), [&] {
            if (wholeSale) {
                Shares parts = shares;
                if (amount >= 0) {
                    // An amount comes off the sale as it is stored now, the sale locked: a line
                    // another till added since the panel opened takes its share too.
                    const std::optional<AmountOff> off = amountOff(*QLineas, amount);
                    if (!off) {
                        taken = false;
                        return;
                    }
                    percent = off->percent;
                    parts = off->shares;
                }
                db::run(database,
                        "update ventadir_comg set descuento = ?, total = " + storedTotal +
                            " where id_venta = ?",
                        {percent, percent, sale.idVenta()});
                writeShares(database, sale.idVenta(), parts);
                // The sale's own discount replaces a coupon's: the coupon is free again.
                coupons::giveBack(database, sale.idVenta());
            } else {
                QLineas->edit();
                QLineas->setValue("descuento", percent);
                QLineas->post();
            }
        })) {
        saleNoLongerOpen(sale.idVenta());
        return true;
    }
    if (wholeSale) QLineas->refresh();
    return taken;
}

// ---------------------------------------------------------------- coupons

void TFrmVentas::cmd_promocionClick() {
    if (!QLineas->isOpen() || QLineas->isEmpty()) return;
    InputBox box(
        "Vek",
        byLanguage("Introduzca el código promocional", "Input the promo code", "Geef de promotiecode in"),
        this);
    if (dialogs::runModal(&box) != QDialog::Accepted) return;
    const QString code = box.edit->text().trimmed();
    if (code.isEmpty()) return;

    QSqlDatabase database = shop();
    const std::optional<coupons::Coupon> coupon = coupons::find(database, code, QDate::currentDate());
    if (!coupon) {
        dialogs::alert(byLanguage("Código de promoción no encontrado", "Promo Code not found",
                                  "Promotiecode niet gevonden"));
        return;
    }
    const QString usedUp = TextoMensaje("prounica");
    if (coupon->singleUse && coupon->used) {
        dialogs::ShowMessage(usedUp);
        return;
    }
    auto worthNothing = [] {
        dialogs::alert(byLanguage("El cupón no se puede aplicar a una venta sin importe",
                                  "The promo code cannot be applied to a sale without amount",
                                  "De promotiecode kan niet worden toegepast op een verkoop zonder bedrag"));
    };
    double percent = coupon->dto;
    if (coupon->amount) {
        // The amount as a share of the sale before discounts, both taxes included; a coupon
        // worth more than the sale makes it free, and a sale worth nothing takes no amount.
        const double gross = grossOfSale(*QLineas);
        if (!(gross > 0)) {
            worthNothing();
            return;
        }
        percent = coupon->dto * 100 / gross;
    }
    percent = std::clamp(percent, 0.0, 100.0);
    Shares shares;

    bool taken = false, worthless = false;
    if (!together(QLineas, sale.idVenta(), [&] {
            if (coupon->amount) {
                // Taken off the sale as it is stored now (another till may have changed its
                // lines since they were shown); a coupon worth more than the sale makes it free.
                const std::optional<AmountOff> off = amountOff(*QLineas, coupon->dto, true);
                worthless = !off;
                if (!off) return;
                percent = off->percent;
                shares = off->shares;
            }
            // Only one sale gets a single-use coupon, whichever till asks at the same moment.
            if (!coupons::take(database, code)) return;
            // A coupon the sale held before is given back for this one.
            if (coupons::heldBy(database, sale.idVenta()) != code)
                coupons::giveBack(database, sale.idVenta());
            db::run(database,
                    "update ventadir_comg set descuento = ?, total = " + storedTotal + " where id_venta = ?",
                    {percent, percent, sale.idVenta()});
            writeShares(database, sale.idVenta(), shares);
            db::run(database, "update ventadirecta set codbarras_promocion = ? where id_venta = ?",
                    {code, sale.idVenta()});
            taken = true;
        })) {
        saleNoLongerOpen(sale.idVenta());
        return;
    }
    if (!taken) {
        QLineas->refresh();
        calculartotal();
        if (worthless)
            worthNothing();
        else
            dialogs::ShowMessage(usedUp);
        return;
    }
    QLineas->refresh();
    calculartotal();
}

// ---------------------------------------------------------------- taxes

void TFrmVentas::AdvGlowButton29Click() {
    if (!QLineas->isOpen() || QLineas->isEmpty()) return;
    if (!mayAct("eliminarimpuestos", true)) return;
    if (!permiteTicketImpreso(impresoGeneral)) return;
    QSqlDatabase database = QLineas->database();
    if (!together(QLineas, sale.idVenta(), [&] {
            db::run(database,
                    "update ventadir_comg set avgiva = 0, impuesto2 = 0, pvptiquet = precio, "
                    "total = round(cast(precio * (1 - descuento / 100) * cantidad as decimal(30,6)), 2) "
                    "where id_venta = ?",
                    {sale.idVenta()});
        })) {
        saleNoLongerOpen(sale.idVenta());
        return;
    }
    QLineas->refresh();
    calculartotal();
}

// ---------------------------------------------------------------- notes

void TFrmVentas::SpeedButton2Click() {
    if (!QLineas->isOpen() || QLineas->isEmpty()) return;
    // The note is edited in a box that is not bound to the dataset. Nothing is stored until
    // AdvGlowButton2Click copies it back, so closing the panel discards the changes.
    abrirPanel(Panelobs, QString());
    DBEdit1->setText(QLineas->text("complementog"));
    DBMemo1->setPlainText(QLineas->text("observaciones"));
    DBMemo1->setFocus();
    DBMemo1->moveCursor(QTextCursor::End);
}

void TFrmVentas::AdvGlowButton2Click() {
    // Found again by number, as the cursor may have moved. If the line is gone, the panel just
    // closes and the text is dropped.
    if (QLineas->isOpen() && QLineas->locate("id_linea", panelLinea_)) {
        QLineas->edit();
        QLineas->setValue("observaciones", DBMemo1->toPlainText());
        // When the note cannot be stored the panel stays open with the text in it, so nothing
        // typed is lost.
        if (!QLineas->tryPost()) return;
    }
    cerrarPanelAcciones();
}

void TFrmVentas::tecladoTactilClick() {
    const QString program = QDir(MainWindowState::programDir()).filePath("Teclado.exe");
    // A result of 0 is how the start of the program reports that it failed.
    if (TFrmFunciones::ejecutarProceso(program) == 0) dialogs::alert("No se puede iniciar " + program);
}

// ---------------------------------------------------------------- order of the lines

void TFrmVentas::moverLinea(int step) {
    if (!QLineas->isOpen() || QLineas->isEmpty()) return;
    const int row = QLineas->recNo();
    const int other = row + step;
    // The first line cannot go up nor the last one down; the touch is then ignored.
    if (other < 0 || other >= QLineas->recordCount()) return;
    const int line = QLineas->integer("id_linea");
    const int neighbour = QLineas->valueAt(other, "id_linea").toInt();
    QSqlDatabase database = QLineas->database();
    // The order of the lines is the order of their numbers, so moving one means exchanging two
    // numbers. The placeholders are the new number, the sale and the old number.
    const QString swap = "update ventadir_comg set id_linea = ? where id_venta = ? and id_linea = ?";
    if (!together(QLineas, sale.idVenta(), [&] {
            // Through a number no line has (line numbers are positive) while both change places.
            db::run(database, swap, {-line, sale.idVenta(), neighbour});
            db::run(database, swap, {neighbour, sale.idVenta(), line});
            db::run(database, swap, {line, sale.idVenta(), -line});
        })) {
        saleNoLongerOpen(sale.idVenta());
        return;
    }
    QLineas->refresh();
    // The moved line now has its neighbour's number, so looking for that keeps the cursor on it
    // and it can be moved again at once.
    QLineas->locate("id_linea", neighbour);
}

// ---------------------------------------------------------------- rate

void TFrmVentas::BitBtnCambTarifaClick() {
    if (!mayAct("cambiartarifa", true)) return;
    TFrmCambioTarifa window(this);
    dialogs::runModal(&window);
}

bool TFrmVentas::cambiarTarifa(const QString& text, const QString& idTarifa, bool forNext) {
    if (sale.idVenta() <= 0) return false;
    if (!QLineas->isEmpty() && (!permiteTicketImpreso(impresoGeneral) || !permiteCocina(cocinaGeneral, true)))
        return false;
    QSqlDatabase database = QLineas->database();
    const int row = QLineas->recNo();
    struct RateGone {};
    try {
        if (!together(QLineas, sale.idVenta(), [&] {
                // The rate chosen from the list must still exist (and stay while the sale takes it).
                if (!idTarifa.isEmpty() &&
                    db::scalar(database, "select count(*) from tarifa where id_tarifa = ? lock in share mode",
                               {idTarifa})
                            .toInt() == 0)
                    throw RateGone();
                db::run(database, "update ventadirecta set tarifa = ? where id_venta = ?",
                        {text, sale.idVenta()});
                // The price of every line's article in one read: the rate's, or the article's own
                // (of this centre first, as a line is rung up).
                QSqlQuery q = db::run(database,
                                      "select l.id_linea, " + lineprices::priceSql(idTarifa) +
                                          " from ventadir_comg l where l.id_venta = ?",
                                      lineprices::priceParams(idTarifa) << sale.idVenta());
                QHash<int, QVariant> prices;
                while (q.next())
                    if (!q.value(1).isNull()) prices.insert(q.value(0).toInt(), q.value(1));
                for (QLineas->first(); !QLineas->eof(); QLineas->next()) {
                    // A free line stays free.
                    if (QLineas->number("precio") == 0) continue;
                    const auto price = prices.constFind(QLineas->integer("id_linea"));
                    if (price == prices.constEnd()) continue;
                    QLineas->edit();
                    priceLine(price.value().toDouble());
                    QLineas->post();
                }
            })) {
            saleNoLongerOpen(sale.idVenta());
            return false;
        }
    } catch (const RateGone&) {
        dialogs::ShowMessage(
            spanishOrEnglish("La tarifa ya no existe: otro puesto la ha borrado. La venta sigue "
                             "con sus precios.",
                             "The rate no longer exists: another workstation deleted it. The "
                             "sale keeps its prices."));
        return false;
    }
    if (row >= 0 && row < QLineas->recordCount()) QLineas->moveTo(row);
    sale.setRate(text);
    if (forNext) sale.setTarifa(text);
    calculartotal();
    return true;
}
