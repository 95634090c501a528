/*
 * Shows the open sales of today that still have articles to serve from the kitchen, one card per
 * sale, and marks lines or whole orders as served. A timer starts a read on a worker thread; its
 * result comes back through reading_ to showOrders, which keeps it in orders_ and rebuilds the
 * cards only when something changed. Option changes and the first display read directly in the
 * window's thread instead. Serving writes to the database first and then takes the same lines out
 * of orders_, so the wall follows at once. Widgets and orders_ belong to the window's thread; the
 * worker gets a copy of the options and its own connection.
 */
#include "dining/unitpanelcocina.h"

#include "core/colortext.h"
#include "core/dialogs.h"
#include "core/mainwindowstate.h"
#include "core/regconfig.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "db/database.h"
#include "db/dberror.h"
#include "widgets/touchbutton.h"

#include "ui_unitpanelcocina.h"

#include <QGroupBox>
#include <QHash>
#include <QRadioButton>
#include <QSqlQuery>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

Tpanelcocina* panelcocina = nullptr;

namespace {

QString setting(const QString& name, const QString& def) {
    return RegConfig::current().ReadString("CONFIGURACION", name, def);
}

// The lowest byte is red and the third is blue, the reverse of the usual RGB number: 255 gives
// (255, 0, 0), pure red.
QColor fromDelphi(int bgr) {
    return QColor(bgr & 0xff, (bgr >> 8) & 0xff, (bgr >> 16) & 0xff);
}

// A strip of the card: a coloured frame of a fixed height.
QFrame* strip(QWidget* card, int height, const QColor& colour, bool border) {
    auto* s = new QFrame(card);
    s->setFixedHeight(height);
    // Without this the frame would not paint its palette's Window colour and the strip would show
    // no colour of its own.
    s->setAutoFillBackground(true);
    QPalette p = s->palette();
    p.setColor(QPalette::Window, colour);
    s->setPalette(p);
    if (border) s->setFrameStyle(QFrame::Box | QFrame::Plain);
    return s;
}

QLabel* text(QWidget* parent, const QString& caption, int size, bool bold, bool italic = false) {
    auto* l = new QLabel(caption, parent);
    l->setProperty("noTranslate", true);
    // The display's own size, over the window's style.
    l->setStyleSheet(QString("font-size: %1pt; font-weight: %2; font-style: %3;")
                         .arg(std::max(1, size))
                         .arg(bold ? "bold" : "normal", italic ? "italic" : "normal"));
    // The style sheet's font takes effect when the label is polished; doing that now lets
    // adjustSize, and heightForWidth later, measure with the right font.
    l->ensurePolished();
    l->adjustSize();
    return l;
}

// With no button checked this answers 0, so the first choice acts as the default.
int checkedIndex(const QGroupBox* group) {
    const QList<QRadioButton*> items = group->findChildren<QRadioButton*>();
    for (int i = 0; i < items.size(); ++i)
        if (items[i]->isChecked()) return i;
    return 0;
}

// A kitchen article of the display (of this till's display with "Este panel").
QString kitchenArticle(bool thisPanel) {
    return QString("exists (select 1 from complementog c where c.id_complementog = vc.id_complementog and "
                   "c.cocina = 'Y'%1)")
        .arg(thisPanel ? " and c.panelcocina = ?" : "");
}

} // namespace

// Uses nothing but its arguments, which is what lets the worker thread call it; the connection
// must belong to the calling thread. The first query gives the sales in display order, the second
// their pending lines, and both apply the same pending condition. A line is pending when more was
// sent to the kitchen than was served, with a missing served quantity counting as zero.
QList<Tpanelcocina::Order> Tpanelcocina::readOrders(QSqlDatabase database, const Options& o) {
    const QString kitchen = kitchenArticle(o.estePanel);
    const QString pending = "vc.cocina > coalesce(vc.servido_cocina, 0) and " + kitchen;
    // The same list serves both queries because each contains the kitchen condition exactly once.
    QVariantList params;
    if (o.estePanel) params << o.idCaja;
    QList<Order> orders;
    QHash<qlonglong, int> index;
    QSqlQuery q =
        db::run(database,
                "select v.id_venta, v.turno, v.fecha_venta, v.hora, v.observaciones, "
                "(select m.descripcion from mesa m where m.num_mesa = v.num_mesa limit 1), "
                "(select w.nombre from camareros w where w.id_camarero = v.id_camarero limit 1) "
                "from ventadirecta v where v.fecha_venta >= curdate() and v.cerrada in ('N', 'M') "
                "and exists (select 1 from ventadir_comg vc where vc.id_venta = v.id_venta and " +
                    pending + ") order by " +
                    (o.porFecha ? QString("v.fecha_venta asc, v.hora asc") : QString("v.id_venta asc")),
                params);
    while (q.next()) {
        Order order;
        order.idVenta = q.value(0).toLongLong();
        order.turno = q.value(1).toInt();
        order.fecha = q.value(2).toDate();
        order.hora = q.value(3).toTime();
        order.observaciones = q.value(4).toString();
        order.mesa = q.value(5).toString();
        order.camarero = q.value(6).toString();
        // Remembers each sale's position in the list, so the lines of the second query find their
        // order even though they are sorted by sale number and the orders may be sorted by date.
        index.insert(order.idVenta, int(orders.size()));
        orders << order;
    }
    if (orders.isEmpty()) return orders;
    QSqlQuery l = db::run(database,
                          "select vc.id_venta, vc.id_linea, coalesce(vc.bloque_cocina, 0), vc.complementog, "
                          "vc.cocina - coalesce(vc.servido_cocina, 0), vc.nota, vc.observaciones, "
                          "(select t.color from tipo_comg t where t.id_tipo_comg = vc.id_tipo_comg limit 1) "
                          "from ventadir_comg vc join ventadirecta v on v.id_venta = vc.id_venta "
                          "where v.fecha_venta >= curdate() and v.cerrada in ('N', 'M') and " +
                              pending + " order by vc.id_venta, vc.id_linea",
                          params);
    while (l.next()) {
        const auto at = index.constFind(l.value(0).toLongLong());
        if (at == index.constEnd()) continue; // a sale that arrived between the two reads
        Order& order = orders[*at];
        const int course = l.value(2).toInt();
        Line line;
        line.idLinea = l.value(1).toInt();
        line.articulo = l.value(3).toString();
        // What is left to serve, not what was ordered: 3 sent and 1 served shows 2.
        line.pendiente = l.value(4).toDouble();
        line.nota = l.value(5).toString();
        line.observaciones = l.value(6).toString();
        line.color = l.value(7).toString();
        // Courses in the order their first line was rung up, lines likewise.
        auto c = std::find_if(order.cursos.begin(), order.cursos.end(),
                              [course](const Course& x) { return x.numero == course; });
        // Lines arrive by line number, so a course is added when its first line turns up. Lines of
        // courses 2, 1, 2 give course 2 with two lines, followed by course 1 with one.
        if (c == order.cursos.end()) {
            order.cursos << Course{course, {}};
            c = order.cursos.end() - 1;
        }
        c->lineas << line;
    }
    return orders;
}

// Makes the turn number start over at 1 after reset, and never shows 0 for a multiple of it. With
// reset 100, turn 100 stays 100, 101 shows 1 and 200 shows 100. A reset of 0 or less turns this
// off.
int Tpanelcocina::turnoMostrado(int turno, int reset) {
    if (reset <= 0 || turno <= reset) return turno;
    const int shown = turno % reset;
    return shown == 0 ? reset : shown;
}

Tpanelcocina::Tpanelcocina(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::Tpanelcocina>()) {
    ui->setupUi(this);
    radioorden = ui->radioorden;
    radioproductos = ui->radioproductos;
    resetnumero = ui->resetnumero;
    spinrefresco = ui->spinrefresco;
    panelcocinafont = ui->panelcocinafont;
    lblcuenta = ui->lblcuenta;
    lblcuenta->setProperty("noTranslate", true);
    // The caption every card's whole-order button copies, in the window's language.
    ui->BitBtnMarcar->hide();
    ScrollBox1 = ui->ScrollBox1;
    BitBtnSalir = ui->BitBtnSalir;
    ScrollBox1->viewport()->installEventFilter(this);
    Timer1 = new QTimer(this);
    connect(Timer1, &QTimer::timeout, this, &Tpanelcocina::Timer1Timer);
    // Runs in the window's thread, so it may touch the cards. A read that failed comes back with
    // ok false and leaves the wall as it was.
    connect(&reading_, &QFutureWatcher<Reading>::finished, this, [this] {
        if (reading_.future().resultCount() == 0) return;
        const Reading r = reading_.result();
        if (r.ok) showOrders(r.orders);
    });
    connect(BitBtnSalir, &QPushButton::clicked, this, &Tpanelcocina::BitBtnSalirClick);
    panelcocina = this;
    FormCreate();
}

Tpanelcocina::~Tpanelcocina() {
    Timer1->stop();
    // The worker reads into this window: it must be done before the window goes.
    reading_.waitForFinished();
    if (panelcocina == this) panelcocina = nullptr;
}

// The stored values go into the spin boxes before the signals are connected, so loading them
// neither writes them back nor builds cards from half-loaded settings.
void Tpanelcocina::FormCreate() {
    TFrmFunciones::cargartextos(this);
    resetnumero->setValue(int(setting("resetnumero", "0").toDouble()));
    spinrefresco->setMinimum(1);
    // Values below 1 are raised to 1; an interval of 0 seconds would make the timer fire without
    // pause.
    spinrefresco->setValue(std::max(1, int(setting("spinrefresco", "10").toDouble())));
    panelcocinafont->setMinimum(1);
    panelcocinafont->setValue(std::max(1, int(setting("panelcocinafont", "10").toDouble())));
    const std::pair<QSpinBox*, const char*> spins[] = {
        {resetnumero, "resetnumero"}, {spinrefresco, "spinrefresco"}, {panelcocinafont, "panelcocinafont"}};
    for (auto [spin, name] : spins) {
        const QString key = name;
        connect(spin, &QSpinBox::valueChanged, this, [this, key](int value) {
            RegConfig::current().WriteString("CONFIGURACION", key, QString::number(double(value)));
            // Numbering and font size change how the cards look, so they are rebuilt from the
            // orders already held. The refresh interval needs no redraw: the next tick picks it
            // up.
            if (key != "spinrefresco") buildCards();
        });
    }
    for (QGroupBox* group : {radioorden, radioproductos})
        for (QRadioButton* r : group->findChildren<QRadioButton*>())
            connect(r, &QRadioButton::toggled, this, [this](bool on) {
                // Switching a radio button also makes the previous one report a change to off;
                // reacting to on alone gives one read per choice.
                if (on) opcionCambiada();
            });
    refrescar();
    // The first tick comes after two seconds; Timer1Timer then sets the interval chosen in
    // spinrefresco.
    Timer1->start(2000);
}

// Collects the choices from the widgets in the window's thread. The result is a plain value that
// can be handed to the worker, which must not read widgets itself.
Tpanelcocina::Options Tpanelcocina::options() const {
    Options o;
    o.porFecha = checkedIndex(radioorden) == 1;
    o.estePanel = checkedIndex(radioproductos) == 1;
    o.idCaja = FrmPadre ? FrmPadre->idcaja : QString();
    // A workstation without a till shows the articles that name no display.
    if (o.idCaja.isEmpty()) o.idCaja = "0";
    return o;
}

// The direct read: the window waits for it and a failure is shown to the user, whereas a failed
// timer read stays silent.
void Tpanelcocina::refrescar() {
    try {
        showOrders(readOrders(ModHotel->zeltahotel(), options()));
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
    }
}

void Tpanelcocina::Timer1Timer() {
    Timer1->setInterval(spinrefresco->value() * 1000);
    // One read at a time; a slow server makes the display wait, never the screen.
    if (reading_.isRunning()) return;
    const Options o = options();
    // The options are captured by value, so later clicks do not affect a read under way. The
    // worker asks for a connection of its own because a Qt database connection may only be used in
    // the thread that made it.
    reading_.setFuture(QtConcurrent::run([o]() -> Reading {
        try {
            return {true, readOrders(db::threadConnection(TModHotel::connectionName), o)};
        } catch (const DbError&) {
            // The next tick tries again; what is shown stays meanwhile.
            return {};
        }
    }));
}

// A new choice is applied at once rather than at the next tick. The timer starts over afterwards,
// so the following read comes a full interval later.
void Tpanelcocina::opcionCambiada() {
    Timer1->stop();
    reading_.waitForFinished();
    refrescar();
    Timer1->start(spinrefresco->value() * 1000);
}

void Tpanelcocina::showOrders(const QList<Order>& orders) {
    lblcuenta->setText(QString::number(orders.size()));
    // Unchanged orders leave the cards as they are: the wall does not flicker.
    if (built_ && orders == orders_) return;
    orders_ = orders;
    buildCards();
}

// Lays the cards out from left to right in rows, three across on a wide wall. With a viewport of
// 1000 a card is 313 wide: cards stand at 0, 318 and 636, and since 636 + 313 passes 900 the next
// one starts a new row.
void Tpanelcocina::buildCards() {
    built_ = true;
    QWidget* wall = ui->panelpedidos;
    wall->setUpdatesEnabled(false);
    qDeleteAll(cards_);
    cards_.clear();
    const int viewport = ScrollBox1->viewport()->width();
    const int width = std::max(120, viewport / 3 - 20);
    int x = 0, y = 0, rowHeight = 0, bottom = 0;
    for (const Order& order : orders_) {
        QFrame* card = buildCard(order, width);
        card->move(x, y);
        card->show();
        cards_ << card;
        // A new row starts below the tallest card of the one before, so cards of different heights
        // do not overlap. The bottom value keeps the lowest edge of all rows for the size of the
        // wall.
        rowHeight = std::max(rowHeight, card->height());
        bottom = std::max(bottom, y + card->height());
        if (x + width <= viewport - 100) {
            x += width + 5;
        } else {
            x = 0;
            y += rowHeight + 5;
            rowHeight = 0;
        }
    }
    // The wall is never smaller than the visible area, and grows with the cards so that the scroll
    // box can reach the last row.
    wall->resize(std::max(viewport, width), std::max(bottom, ScrollBox1->viewport()->height()));
    wall->setUpdatesEnabled(true);
    wall->update();
}

QFrame* Tpanelcocina::buildCard(const Order& order, int width) {
    const int size = panelcocinafont->value();
    auto* card = new QFrame(ui->panelpedidos);
    card->setObjectName(QString("pedido%1").arg(order.idVenta));
    card->setAutoFillBackground(true);
    QPalette white = card->palette();
    white.setColor(QPalette::Window, Qt::white);
    card->setPalette(white);
    card->setFixedWidth(width);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    int height = 0;
    // Adds up the heights of the strips, which become the card's fixed height at the end. A strip
    // must therefore have its final height before it is added; the layout's zero margins and
    // spacing keep the sum exact.
    auto add = [&](QFrame* s) {
        column->addWidget(s);
        height += s->height();
    };

    QFrame* title = strip(card, 35, fromDelphi(65535), true);
    QString table = order.mesa;
    QLabel* heading = text(
        title,
        QString("%1 - %2 - %3 - %4 - %5")
            .arg(turnoMostrado(order.turno, resetnumero->value()))
            .arg(order.fecha.toString("dd/MM/yyyy"), order.hora.toString("HH:mm"), table, order.camarero),
        size, true);
    heading->setObjectName("titulo");
    // A long table or waiter name takes a second line rather than being cut off.
    heading->setWordWrap(true);
    // The strip follows the wrapped text plus 14 pixels, but is at least 35 high: a text of 18
    // keeps 35, one of 40 gives 54.
    const int textHeight = heading->heightForWidth(width - 14);
    heading->setGeometry(10, 10, width - 14, textHeight);
    title->setFixedHeight(std::max(35, textHeight + 14));
    title->setObjectName("cabecera");
    add(title);

    for (const Course& course : order.cursos) {
        QFrame* number = strip(card, 30, fromDelphi(12632256), false);
        QLabel* n = text(number, QString::number(course.numero), size, true);
        n->setObjectName("curso");
        n->move(10, 1);
        add(number);
        for (const Line& line : course.lineas) {
            // The article takes 40 pixels, and the note and the remarks 20 each when present: 40
            // with neither, 60 with one, 80 with both. The loop below places them with the same
            // steps.
            const int h = 40 + (line.nota.isEmpty() ? 0 : 20) + (line.observaciones.isEmpty() ? 0 : 20);
            QFrame* s = strip(card, h, colortext::fromText(line.color, Qt::white), false);
            s->setObjectName(QString("linea%1").arg(line.idLinea));
            QLabel* name = text(s, line.articulo, size, true);
            name->setObjectName("articulo");
            name->move(10, 1);
            name->resize(std::max(20, width - 120), 36);
            QLabel* qty = text(s, QLocale().toString(line.pendiente), size, true);
            qty->setObjectName("pendiente");
            auto* ok = new TouchButton(s);
            ok->setText("Ok");
            ok->setObjectName("ok");
            ok->setProperty("noTranslate", true);
            ok->setGeometry(width - 40 - 42, 4, 42, 32);
            qty->move(width - 40 - 42 - 60, 6);
            // The button keeps the two numbers rather than a reference to the order or line, since
            // orders_ can be replaced or shortened while the card is shown.
            const qlonglong sale = order.idVenta;
            const int id = line.idLinea;
            connect(ok, &QPushButton::clicked, this, [this, sale, id] { servirLinea(sale, id); });
            int below = 40;
            for (const QString& extra : {line.nota, line.observaciones}) {
                if (extra.isEmpty()) continue;
                QLabel* e = text(s, extra, size, false, true);
                e->setWordWrap(true);
                e->move(10, below - 2);
                e->resize(width - 20, 20);
                below += 20;
            }
            add(s);
        }
    }
    if (!order.observaciones.isEmpty()) {
        QFrame* obs = strip(card, 40, fromDelphi(15793151), true);
        QLabel* o = text(obs, "Obs: " + order.observaciones, 10, false);
        o->setObjectName("observaciones");
        o->setWordWrap(true);
        o->setGeometry(4, 2, width - 8, 36);
        add(obs);
    }
    QFrame* all = strip(card, 41, fromDelphi(15780518), true);
    auto* button = new TouchButton(all);
    button->setObjectName("marcartodo");
    button->setText(ui->BitBtnMarcar->text());
    button->setIcon(ui->BitBtnMarcar->icon());
    button->setStyleSheet(QString("font-size: %1pt;").arg(size));
    button->setGeometry(1, 1, width - 2, 39);
    const qlonglong sale = order.idVenta;
    // As with the lines, only the sale's number is kept; the order is looked up again when the
    // button is touched.
    connect(button, &QPushButton::clicked, this, [this, sale] { servirPedido(sale); });
    add(all);
    card->setFixedHeight(height);
    return card;
}

void Tpanelcocina::servirLinea(qlonglong idVenta, int idLinea) {
    serve(idVenta, idLinea);
}

void Tpanelcocina::servirPedido(qlonglong idVenta) {
    serve(idVenta, 0);
}

void Tpanelcocina::serve(qlonglong idVenta, int idLinea) {
    // Served becomes what was sent, in one statement: a second display or a second
    // touch finds nothing left to serve and serves nothing twice.
    QString sql = "update ventadir_comg set servido_cocina = cocina where id_venta = ? and "
                  "cocina > coalesce(servido_cocina, 0)";
    QVariantList params{idVenta};
    if (idLinea > 0) {
        sql += " and id_linea = ?";
        params << idLinea;
    }
    try {
        db::run(ModHotel->zeltahotel(), sql, params);
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
        // On failure orders_ and the cards stay untouched, so the wall does not show as served
        // what was not stored.
        return;
    }
    // The card loses the line (or the whole order goes) without waiting for the next read.
    for (int i = 0; i < orders_.size(); ++i) {
        Order& order = orders_[i];
        if (order.idVenta != idVenta) continue;
        if (idLinea > 0) {
            // Courses left without lines go too, so no empty course heading remains. When the last
            // course goes, the order goes with it, as it would be absent from the next read.
            for (Course& c : order.cursos)
                c.lineas.removeIf([idLinea](const Line& l) { return l.idLinea == idLinea; });
            order.cursos.removeIf([](const Course& c) { return c.lineas.isEmpty(); });
        }
        if (idLinea == 0 || order.cursos.isEmpty()) orders_.removeAt(i);
        // A sale appears once in the list, so the search ends here; this also keeps the loop from
        // going on with an index that the removal has shifted.
        break;
    }
    lblcuenta->setText(QString::number(orders_.size()));
    buildCards();
}

void Tpanelcocina::BitBtnSalirClick() {
    close();
}

bool Tpanelcocina::eventFilter(QObject* watched, QEvent* event) {
    // The cards take their width from the wall's: a new width lays them out again.
    if (watched == ScrollBox1->viewport() && event->type() == QEvent::Resize && built_) buildCards();
    return QDialog::eventFilter(watched, event);
}
