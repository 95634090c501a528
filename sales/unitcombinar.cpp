/*
 * Shows the components that go with an article as buttons and acts on a touch according to the
 * article's kind, tipo_. Kind "1" puts one id in the sale's articulocombinado and closes; kinds
 * "2" and "3" add a free or a charged line to the open sale and let the employee go on choosing.
 * The static openers at the end set articulo, and modo where needed, before FormShow, which reads
 * the kind, builds the buttons and takes the quantity. In "actualizando" mode a new component line
 * goes directly under the line the window was opened from.
 */
#include "sales/unitcombinar.h"

#include "core/dialogs.h"
#include "core/regconfig.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "db/database.h"
#include "db/dataset.h"
#include "db/dberror.h"
#include "db/sqltransaction.h"
#include "sales/tboton.h"
#include "sales/unitventas.h"

#include "ui_unitcombinar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHash>
#include <QLabel>
#include <QSqlQuery>

TFrmCombinar* FrmCombinar = nullptr;

namespace {

QSqlDatabase shop() {
    return ModHotel->zeltahotel();
}

// The order of the buttons (setting orderpro): the fixed columns it may name.
QString orderColumn(const QString& setting) {
    if (setting == "1") return "c.complementog";
    if (setting == "2") return "c.sort_order";
    // Any other setting, the default "0" included, orders by the component's id.
    return "m.id_complementog1";
}

// Quantity of each line of the sale that holds the article, by line number.
QHash<int, double> linesOf(qlonglong sale, const QString& article) {
    // An article may stand on several lines of one sale. addComponent takes this picture before
    // and after adding and compares the two.
    QHash<int, double> out;
    QSqlQuery q = db::run(shop(),
                          "select id_linea, cantidad from ventadir_comg where id_venta = ? and "
                          "id_complementog = ?",
                          {sale, article});
    while (q.next())
        out.insert(q.value(0).toInt(), q.value(1).toDouble());
    return out;
}

// Lines under the given one move one place down (or back up), the farthest first so
// that no two lines ever share a number.
void shiftLines(qlonglong sale, int after, int step) {
    db::run(shop(),
            QString("update ventadir_comg set id_linea = id_linea + ? where id_venta = ? and id_linea > ? "
                    "order by id_linea %1")
                .arg(step > 0 ? "desc" : "asc"),
            {step, sale, after});
}

} // namespace

// Nothing about the article is read yet: the opener sets articulo afterwards and then calls
// FormShow.
TFrmCombinar::TFrmCombinar(TFrmVentas& screen, QWidget* parent)
    : QDialog(parent), screen_(screen), ui(std::make_unique<Ui::TFrmCombinar>()) {
    ui->setupUi(this);
    LabelProducto = ui->LabelProducto;
    Labelid = ui->Labelid;
    Panel1 = ui->Panel1;
    Labelid->hide();
    connect(ui->AdvGlowButton1, &QPushButton::clicked, this, &TFrmCombinar::AdvGlowButton1Click);
    FrmCombinar = this;
    FormCreate();
}

TFrmCombinar::~TFrmCombinar() {
    if (FrmCombinar == this) FrmCombinar = nullptr;
}

void TFrmCombinar::FormCreate() {
    modo = "insertando";
    TFrmFunciones::cargartextos(this);
}

void TFrmCombinar::readArticle() {
    QSqlQuery q = db::run(shop(),
                          "select complementog, id_complementog, tipo_combinado, opcion_combinado from "
                          "complementog where id_complementog = ? limit 1",
                          {articulo});
    // An article that is not found leaves the labels and the kinds as they were.
    if (!q.next()) return;
    LabelProducto->setText(q.value(0).toString());
    Labelid->setText(q.value(1).toString());
    tipo_ = q.value(2).toString();
    opcion_ = q.value(3).toString();
}

void TFrmCombinar::FormShow() {
    try {
        // The kind has to be known first, because CreaBotones uses it to pick the id each button
        // carries.
        readArticle();
        CreaBotones();
    } catch (const DbError& e) {
        dialogs::alert(dialogs::failureText(e));
    }
    // Every component follows the parent's quantity: the line it was opened from, or the
    // article just added.
    cantidad_ = screen_.sale.cantidadAnadida;
    if (modo == "actualizando" && screen_.QLineas->isOpen() && !screen_.QLineas->isEmpty()) {
        // Kept now, because addComponent later moves this cursor to the last line.
        idLinea_ = screen_.QLineas->integer("id_linea");
        cantidad_ = screen_.QLineas->number("cantidad");
    }
}

// Rereads the article each time the window gains the focus. The buttons are not rebuilt and keep
// the ids they were given.
void TFrmCombinar::FormActivate() {
    try {
        readArticle();
    } catch (const DbError&) {
        // The kinds read when shown stay.
    }
}

void TFrmCombinar::FormDeactivate() {
    // A modal window the sales screen opened meanwhile (the price keypad) keeps the front.
    if (!isVisible() || isModal() || QApplication::activeModalWidget()) return;
    // Only the chooser shown beside the sales screen comes this far; it takes the front back when
    // the focus goes elsewhere.
    raise();
    activateWindow();
}

void TFrmCombinar::CreaBotones() {
    qDeleteAll(buttons_);
    buttons_.clear();
    const RegConfig& config = RegConfig::current();
    const QString order = orderColumn(config.ReadString("CONFIGURACION", "orderpro", "0"));
    QFont font(config.ReadString("PREFERENCIAS", "FuenteNombre", "Arial"));
    font.setPointSize(config.ReadInteger("PREFERENCIAS", QString::fromUtf8("FuenteTamaño"), 7));
    const int style = config.ReadInteger("PREFERENCIAS", "FuenteEstilo", 0);
    font.setBold(style == 1);
    font.setItalic(style == 2);
    // The order comes from the fixed list above, never from the setting's text itself.
    QSqlQuery q = db::run(shop(),
                          "select m.id_complementog1, m.pack_generado, c.complementog, (select i.imagen from "
                          "complementogimg i where i.id_complementog = m.id_complementog1 limit 1) from "
                          "combinados m join complementog c on m.id_complementog1 = c.id_complementog where "
                          "m.id_complementog = ? order by " +
                              order,
                          {articulo});
    int n = 0;
    while (q.next()) {
        auto* b = new TBoton(TBoton::Kind::Article, Panel1);
        // Kind "1" carries the combination's pack_generado, the other kinds the component's own
        // id, so the click code can treat both alike.
        const QString choice = tipo_ == "1" ? q.value(1).toString() : q.value(0).toString();
        b->Cadenas = QStringList{choice, q.value(2).toString()};
        b->setText(q.value(2).toString());
        b->setFont(font);
        b->setColor(Qt::white);
        b->setPictureData(q.value(3).toByteArray(), true);
        // Rows of nine; the eighth row takes every button from the 64th on.
        const int row = std::min(n / 9, 7);
        // n = 62 is column 8 of the seventh row; n = 63 starts the eighth at column 0, and n = 72
        // goes on there in column 9.
        const int column = row < 7 ? n % 9 : n - 63;
        b->setGeometry(18 + column * 78, 26 + row * 78, 78, 78);
        b->cell = n;
        b->show();
        connect(b, &TBoton::clicked, this, [this, b] { botonClick(b); });
        buttons_ << b;
        ++n;
    }
}

void TFrmCombinar::botonClick(TBoton* button) {
    // A button already taken off the list, here or by FormClose, is ignored if a touch still
    // arrives.
    if (!buttons_.contains(button)) return;
    const QString choice = button->Cadenas.value(0);
    // Settled before the action, since a focus change during it can make FormActivate read the
    // kinds again.
    const bool once = tipo_ != "1" && opcion_ == "1";
    BitBtnTipoClick(choice);
    // This runs inside the button's own clicked signal, so the button may only be deleted later.
    if (once && buttons_.removeOne(button)) button->deleteLater();
}

bool TFrmCombinar::addComponent(const QString& choice, bool free) {
    const qlonglong sale = screen_.sale.idVenta();
    const bool updating = modo == "actualizando";
    // A quantity typed while the chooser is open waits for the next article.
    const QString typed = screen_.sale.pendingQuantity();
    auto restore = [&] {
        screen_.sale.pedirprecio = true;
        screen_.sale.lineaGratis = false;
        screen_.sale.setPendingQuantity(typed);
    };
    // True while the gap under the parent line is open, so that a failure knows whether to close
    // it.
    bool shifted = false;
    try {
        if (updating) {
            shiftLines(sale, idLinea_, +1);
            shifted = true;
        }
        // Read after the shift, so that its line numbers can be compared with those read
        // afterwards.
        const QHash<int, double> before = linesOf(sale, choice);
        const int highest =
            db::scalar(shop(), "select coalesce(max(id_linea), 0) from ventadir_comg where id_venta = ?",
                       {sale})
                .toInt();
        {
            // However the line ends, the next article is charged again and asks its price.
            struct Restore {
                // The destructor runs at the end of this block, whether PonerLineas returns or
                // throws.
                decltype(restore)& r;
                ~Restore() { r(); }
            } restoreAfter{restore};
            if (free) {
                screen_.sale.pedirprecio = false;
                screen_.sale.lineaGratis = true;
            }
            screen_.QLineas->refresh();
            // The component's quantity travels as the pending one. Fifteen digits keep 1234.567
            // whole, where the default of six would give 1234.57.
            screen_.sale.setPendingQuantity(QString::number(cantidad_, 'g', 15));
            screen_.PonerLineas(choice, 0);
        }

        // The component's line: a new one, or the earlier one it merged into.
        const QHash<int, double> after = linesOf(sale, choice);
        int line = 0;
        bool isNew = false;
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            if (it.key() > highest && !before.contains(it.key())) {
                line = it.key();
                isNew = true;
            } else if (!isNew && before.contains(it.key()) && before.value(it.key()) != it.value()) {
                line = it.key();
            }
        }
        db::writeTransaction(shop(), [&] {
            SqlTransaction write(shop());
            // Only a new free line gets the arrow, cut to 100 characters; a line that was merged
            // into keeps its name.
            if (line != 0 && isNew && free && !screen_.checkincremento->isChecked())
                db::run(
                    shop(),
                    "update ventadir_comg set complementog = left(concat('-->', complementog), 100) where "
                    "id_venta = ? and id_linea = ?",
                    {sale, line});
            if (updating && isNew) {
                db::run(shop(), "update ventadir_comg set id_linea = ? where id_venta = ? and id_linea = ?",
                        {idLinea_ + 1, sale, line});
            } else if (shifted) {
                // Nothing new sits under the line: the lines close up again.
                shiftLines(sale, idLinea_ + 1, -1);
            }
            write.commit();
        });
        // The numbering is committed, so an error in the refreshes below must not move the lines
        // again.
        shifted = false;
        screen_.QLineas->refresh();
        screen_.QLineas->last();
        if (ModHotel->ventadir_comg->isOpen()) ModHotel->ventadir_comg->openDeferred();
        screen_.calculartotal();
        return line != 0;
    } catch (const DbError& e) {
        restore();
        if (shifted) {
            // A failure while closing the gap is dropped, so that the first error is the one
            // shown.
            try {
                // The moved lines start at idLinea_ + 2, so all those above idLinea_ + 1 go back
                // by one.
                shiftLines(sale, idLinea_ + 1, -1);
            } catch (const DbError&) {
            }
        }
        screen_.QLineas->refresh();
        dialogs::alert(dialogs::failureText(e));
        return false;
    }
}

// Kinds "2" and "3" leave the window open for more components; an unknown kind does nothing.
void TFrmCombinar::BitBtnTipoClick(const QString& choice) {
    if (tipo_ == "1") {
        screen_.sale.articulocombinado = choice;
        close();
    } else if (tipo_ == "2") {
        addComponent(choice, true);
    } else if (tipo_ == "3") {
        addComponent(choice, false);
    }
}

void TFrmCombinar::AdvGlowButton1Click() {
    // Leaving without a choice puts the article itself in as the choice; in "actualizando" mode
    // the sale's value is not touched.
    if (modo == "insertando") screen_.sale.articulocombinado = articulo;
    close();
}

// FormShow is not called from here: the openers run it once before showing, so showing the window
// does not rebuild the buttons.
void TFrmCombinar::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
}

void TFrmCombinar::closeEvent(QCloseEvent* event) {
    FormClose();
    QDialog::closeEvent(event);
}

// Only the list is emptied; the buttons are children of Panel1 and are deleted with the window.
void TFrmCombinar::FormClose() {
    // The chooser beside the screen frees itself as it closes (WA_DeleteOnClose).
    buttons_.clear();
}

void TFrmCombinar::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // The same event comes when the focus is gained and when it is lost; isActiveWindow tells
    // which.
    if (event->type() != QEvent::ActivationChange) return;
    if (isActiveWindow())
        FormActivate();
    else
        FormDeactivate();
}

// Blocks until the window closes; a choice of kind "1" is then in the sale's articulocombinado.
void TFrmCombinar::choose(TFrmVentas& screen, const QString& article) {
    TFrmCombinar chooser(screen, &screen);
    chooser.articulo = article;
    chooser.FormShow();
    dialogs::runModal(&chooser);
}

void TFrmCombinar::open(TFrmVentas& screen, const QString& article) {
    // Keeps a single chooser beside the screen. The old one is deleted later, when FrmCombinar
    // already points to the new one, and its destructor then leaves the pointer alone.
    if (FrmCombinar) FrmCombinar->close();
    auto* chooser = new TFrmCombinar(screen, &screen);
    chooser->setWindowFlag(Qt::Tool);
    // No caller keeps this pointer, so the window has to free itself.
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->articulo = article;
    chooser->FormShow();
    chooser->show();
}

void TFrmCombinar::edit(TFrmVentas& screen, const QString& article) {
    TFrmCombinar chooser(screen, &screen);
    chooser.articulo = article;
    // Has to be set before FormShow, which takes the line number and quantity at the cursor only
    // in this mode.
    chooser.modo = "actualizando";
    chooser.FormShow();
    dialogs::runModal(&chooser);
}
