// The touch tab of the sales screen: the family grid (favourites first, pages of
// sixteen, sub-family panels laid over it) and the article grid of the family
// touched (pages of 29, then 28), built from the catalogue at run time.
#include "core/colortext.h"
#include "core/dialogs.h"
#include "core/regconfig.h"
#include "core/unitfunciones_text.h"
#include "core/unitmodhotel.h"
#include "db/database.h"
#include "db/dberror.h"
#include "db/preparedsql.h"
#include "sales/tboton.h"
#include "sales/unitventas.h"
#include "sales/workstation.h"
#include "widgets/unitimagenes.h"

#include "ui_unitventas.h"

#include <QColorDialog>
#include <QEvent>
#include <QFontDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QRadioButton>
#include <QSqlQuery>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>

namespace {

// Each grid gives up cells to its page buttons. Families have 6 x 3 = 18 cells, with cell 0 for
// favourites, close or previous and cell 17 for next, which leaves 16. Articles have 6 x 5 = 30:
// the first page keeps only the last cell free for next (29), later pages also keep cell 0 for
// previous (28). A change of columns or rows means working the page sizes out again.
constexpr int columns = 6;
constexpr int familyRows = 3;
constexpr int articleRows = 5;
constexpr int familiesPerPage = 16;
constexpr int articlesFirstPage = 29;
constexpr int articlesLaterPages = 28;

QSqlDatabase shop() {
    return ModHotel->zeltahotel();
}

QString setting(const QString& name, const QString& def) {
    return RegConfig::current().ReadString("CONFIGURACION", name, def);
}

// The cells of a grid for the window's size: 78 x 78 pixels at 1024 x 768 with a
// margin of 8, scaled with the window, six to a row, no gap between them.
struct Cells {
    int width, height, left, top;
    int windowHeight;
    // Integer division rounds down: a 1920 x 1080 window gives cells of 146 x 109, a left margin
    // of 15 and a top one of 11. The values are fixed here, so a new Cells is needed after a
    // resize.
    explicit Cells(QSize window)
        : width(window.width() * 78 / 1024), height(window.height() * 78 / 768),
          left(window.width() * 8 / 1024), top(window.height() * 8 / 768), windowHeight(window.height()) {}
    int rowY(int row) const { return int(row * height + windowHeight * 8.0 / 768); }
    QRect at(int cell) const {
        return QRect(left + (cell % columns) * width, rowY(cell / columns), width, height);
    }
    QSize panel(int rows) const { return QSize(2 * left + columns * width, rowY(rows - 1) + height + top); }
};

// The ordering columns the settings choose between; anything else orders by creation.
QString orderColumn(const QString& settingName, const char* id, const char* name) {
    // The result is joined into the SQL text, so the setting only picks among fixed column names
    // and never reaches the query itself. The id as last key settles ties; without it LIMIT and
    // OFFSET could repeat or skip rows of equal name between pages.
    const QString value = setting(settingName, "0");
    if (value == "1") return QString("%1, %2").arg(name, id);
    if (value == "2") return QString("sort_order, %1").arg(id);
    return id;
}

// A font for one column of a grid, the other columns keep the grid's.
class ColumnFont : public QStyledItemDelegate {
  public:
    ColumnFont(const QFont& font, QObject* parent) : QStyledItemDelegate(parent), font_(font) {}
    void setFont(const QFont& font) { font_ = font; }

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        // The base call fills the option, its font included, from the view and the model. The
        // column's font has to be set after it or it would be overwritten.
        QStyledItemDelegate::initStyleOption(option, index);
        option->font = font_;
    }

  private:
    QFont font_;
};

// A column of -1, as columnCaptioned returns for a caption it can't find, is ignored. A ColumnFont
// already there is reused, and a delegate of another class is left in place, so that column keeps
// its own drawing and font.
void setColumnFont(QTableView* grid, int column, const QFont& font) {
    if (column < 0) return;
    QAbstractItemDelegate* current = grid->itemDelegateForColumn(column);
    if (auto* mine = dynamic_cast<ColumnFont*>(current)) {
        mine->setFont(font);
    } else if (!current) {
        // The view doesn't take ownership of a delegate, so the grid is also made its parent and
        // frees it.
        grid->setItemDelegateForColumn(column, new ColumnFont(font, grid));
    }
    grid->viewport()->update();
}

int columnCaptioned(const QTableView* grid, const QString& caption) {
    const QAbstractItemModel* model = grid->model();
    if (!model) return -1;
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal).toString() == caption) return c;
    return -1;
}

QString favouritesCaption() {
    const QString language = workstation::language();
    if (language == "en") return QStringLiteral("FAVORITES");
    if (language == "nl") return QStringLiteral("FAVORIETEN");
    return QStringLiteral("FAVORITOS");
}

} // namespace

// What the touch tab keeps between builds.
struct TFrmVentas::ButtonGrids : QObject {
    explicit ButtonGrids(TFrmVentas* window) : QObject(window), w(window) {}

    TFrmVentas* w;
    QString familia = "F"; // family shown on Panel3 ("F": favourites)
    int pagina = 0;        // its page offset
    int nesting = 3;       // where the next sub-family panel goes, right and down of Panel2
    int step = 3;
    QList<QFrame*> subpanels; // open, the deepest last
    QPointer<QWidget> busy;   // the button whose touch is being handled (freed last)
    QFont font;
    bool stretch = true;

    Cells cells() const { return Cells(w->size()); }

    // Runs a button's action; a grid rebuilt by it frees that button only afterwards.
    template <typename F> void touch(QWidget* button, F action) {
        // An action can run an event loop of its own, for instance by opening a window, and
        // another button may be touched inside it. The outer button is therefore remembered and
        // put back afterwards; both are QPointers, so one destroyed meanwhile reads as null
        // instead of dangling.
        QPointer<QWidget> previous = busy;
        busy = button;
        action();
        busy = previous;
    }

    void freeWidget(QWidget* widget) {
        // A widget freed with deleteLater stays a child of its panel until the event loop gets to
        // it; the mark lets botones leave it out.
        widget->setProperty("vekFreed", true);
        // Deleting a button inside its own clicked or pressed signal would pull the object from
        // under the running handler. The ancestor test covers closing a sub-family panel, where
        // the touched button lies inside the widget being freed.
        if (busy && (widget == busy || widget->isAncestorOf(busy))) {
            widget->hide();
            widget->deleteLater();
        } else {
            delete widget;
        }
    }

    void freeButtons(QWidget* panel) {
        for (TBoton* b : panel->findChildren<TBoton*>(Qt::FindDirectChildrenOnly))
            freeWidget(b);
    }

    TBoton* add(QWidget* panel, TBoton::Kind kind, int cell, const QString& caption = {}) {
        auto* b = new TBoton(kind, panel);
        b->cell = cell;
        b->setText(caption);
        b->setFont(font);
        b->setGeometry(cells().at(cell));
        b->show();
        return b;
    }

    // The tag is the offset of the page being shown, not of the page to go to: the click handlers
    // add or subtract a page themselves. Any kind but Next gets the second picture, so Close
    // shares it with Previous.
    TBoton* addPage(QWidget* panel, TBoton::Kind kind, int cell, int tag) {
        TBoton* b = add(panel, kind, cell);
        b->setTag(tag);
        const char* picture = kind == TBoton::Kind::Next ? "SiguienteCafe" : "AnteriorCafe";
        b->setPicture(TFrmImagenes::instance()->imagen(picture).pixmap(48, 48), false);
        b->setColor(QColor(242, 242, 242));
        return b;
    }

    // A family's button; touching it shows its articles and opens its sub-families.
    void addFamily(QWidget* panel, int cell, const prepared::Result& q) {
        // Expects the columns in the order id, name, alias, colour, picture, as the queries in
        // Creabotones and Creabotonessub select them. The id is copied to the button, so its click
        // no longer depends on the query row.
        const QString id = q.value(0).toString();
        const QString name = q.value(1).toString();
        const QString alias = q.value(2).toString();
        TBoton* b = add(panel, TBoton::Kind::Family, cell, alias.isEmpty() ? name : alias);
        b->Cadenas = {id, name};
        b->setToolTip(name);
        b->setColor(colortext::fromText(q.value(3).toString()));
        b->setPictureData(q.value(4).toByteArray(), stretch);
        connect(b, &QPushButton::clicked, this,
                [this, b] { touch(b, [&] { w->OnClickTipoImagen(b->Cadenas[0]); }); });
    }

    // Places every button again for the window's size (the cells scale with it).
    void relayout() {
        const Cells c = cells();
        // The grids sit on the touch page one under the other; the page is made as wide
        // as they are, its height is left to the window so the window never grows with them.
        const QSize families = c.panel(familyRows);
        w->Panel2->setGeometry(QRect(QPoint(2, 2), families));
        w->Panel3->setGeometry(QRect(QPoint(2, 4 + families.height()), c.panel(articleRows)));
        const int frame =
            w->PageControl1->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w->PageControl1);
        w->PageControl1->setMinimumWidth(families.width() + 4 + 2 * frame);
        QList<QWidget*> panels{w->Panel2, w->Panel3};
        for (QFrame* sub : subpanels)
            panels << sub;
        // Level marks are skipped because they share cell 0 with the close button and keep their
        // fixed 50 x 20 pixels; stretched to the cell they would cover it.
        for (QWidget* panel : panels)
            for (TBoton* b : panel->findChildren<TBoton*>(Qt::FindDirectChildrenOnly))
                if (b->kind() != TBoton::Kind::Level) b->setGeometry(c.at(b->cell));
        placeSubpanels();
    }

    // The offset was stored on each panel when it was opened, so closing another one doesn't shift
    // it. Positions start from Panel2->pos(), which fits only because the sub-family panels have
    // the same parent as Panel2.
    void placeSubpanels() {
        for (QFrame* sub : subpanels) {
            const int offset = sub->property("nesting").toInt();
            sub->setGeometry(QRect(w->Panel2->pos() + QPoint(offset, offset), w->Panel2->size()));
        }
    }

    // When a resize event arrives the widget already has its new size, so relayout can read it
    // from w. Returning false lets the events go on to the widgets, which still need them.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == w && event->type() == QEvent::Resize) relayout();
        if (watched == w->Panel2 && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
            placeSubpanels();
        return false;
    }
};

// ---------------------------------------------------------------- opening

void TFrmVentas::setupButtonGrids() {
    Panel2 = ui->Panel2;
    Panel3 = ui->Panel3;
    checkstretch = ui->checkstretch;
    AdvGlowButton15 = ui->AdvGlowButton15;
    cmbbuttongrid = ui->cmbbuttongrid;
    grids_ = new ButtonGrids(this);
    // The grid's cells are smaller than the touch look's least button.
    tabtactil->setStyleSheet("TBoton { min-width: 0px; min-height: 0px; padding: 0px; }");
    installEventFilter(grids_);
    Panel2->installEventFilter(grids_);

    {
        QSignalBlocker block(checkstretch);
        checkstretch->setChecked(setting("stretchimages", "S") != "N");
    }
    grids_->stretch = checkstretch->isChecked();
    connect(checkstretch, &QCheckBox::toggled, this, [this](bool on) {
        RegConfig::current().WriteString("CONFIGURACION", "stretchimages", on ? "S" : "N");
        grids_->stretch = on;
        Creabotones(0);
        BitBtnTipoClick(grids_->familia, grids_->pagina);
    });
    // The order groups write their setting first (readSettings), then the grid is built in that order.
    for (QRadioButton* r : groupordercat->findChildren<QRadioButton*>())
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            // Choosing another radio button fires toggled on two of them, one going off and one
            // going on; reacting only to on builds the grid once. While shown_ is false nothing is
            // built here.
            if (on && shown_) Creabotones(0);
        });
    for (QRadioButton* r : grouporderpro->findChildren<QRadioButton*>())
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on && shown_) BitBtnTipoClick(grids_->familia, grids_->pagina);
        });
    connect(AdvGlowButton15, &QPushButton::clicked, this, &TFrmVentas::AdvGlowButton15Click);
    connect(cmbbuttongrid, &QPushButton::clicked, this, &TFrmVentas::cmbbuttongridClick);

    const QString gridColour = setting("colorgrid", "");
    if (!gridColour.isEmpty()) colorLineas(colortext::fromText(gridColour));
}

void TFrmVentas::showButtonGrids() {
    RegConfig& config = RegConfig::current();
    // QFont::pointSize is -1 for a font set in pixels, whereas QFontInfo gives a usable point size
    // in that case too. setPointSize refuses values of 0 or less, hence the lower limit of 1 for
    // what the settings hold.
    const int defaultSize = QFontInfo(BitBtn1->font()).pointSize();
    grids_->font = QFont(config.ReadString("PREFERENCIAS", "FuenteNombre", "Arial"));
    grids_->font.setPointSize(std::max(1, config.ReadInteger("PREFERENCIAS", "FuenteTamano", defaultSize)));
    grids_->stretch = setting("stretchimages", "S") != "N";
    grids_->relayout();
    // Font and stretch have to be set by now, since add and addFamily read them as they make each
    // button.
    Creabotones(0);
    BitBtnTipoClick(grids_->familia, grids_->pagina);
}

// ---------------------------------------------------------------- families

void TFrmVentas::Creabotones(int offset) {
    // The old buttons go first, as freeButtons would otherwise take the new ones too. If one of
    // them is the button being touched, a page button for instance, it is only hidden here and
    // deleted later.
    grids_->freeButtons(Panel2);
    TFrmFunciones::LiberarMemoria();
    const QString order = orderColumn("ordercat", "id_tipo_comg", "tipo_comg");
    prepared::Result& q =
        prepared::run(shop(),
                      "SELECT id_tipo_comg, tipo_comg, alias, color, imagen FROM tipo_comg "
                      "WHERE padre IS NULL AND cafeteria = 'S' AND visibleen = '0' ORDER BY " +
                          order + " LIMIT ? OFFSET ?",
                      {familiesPerPage, std::max(0, offset)});
    // Cell 0 is left for the button added after the loop, favourites on the first page or previous
    // on later ones. It has to wait because favourites takes the colour of the first family, or
    // white when there is none.
    int cell = 1;
    QColor first = Qt::white;
    while (q.next()) {
        if (cell == 1) first = colortext::fromText(q.value(3).toString());
        grids_->addFamily(Panel2, cell++, q);
    }
    q.finish();
    const int families = cell - 1;
    if (offset <= 0) {
        TBoton* b = grids_->add(Panel2, TBoton::Kind::Favourites, 0, favouritesCaption());
        b->setPicture(TFrmImagenes::instance()->imagen("favorito").pixmap(48, 48), false);
        b->setColor(first);
        connect(b, &QPushButton::clicked, this,
                [this, b] { grids_->touch(b, [&] { OnClickFavoritoImagen(); }); });
    } else {
        TBoton* b = grids_->addPage(Panel2, TBoton::Kind::Previous, 0, offset);
        connect(b, &QPushButton::clicked, this,
                [this, b] { grids_->touch(b, [&] { BitBtnAnteriorClick(b->Tag()); }); });
    }
    // A full page is the only sign that more may follow, since no count is asked for. With exactly
    // 16 families next leads to a page that holds just the previous button.
    if (families == familiesPerPage) {
        TBoton* b = grids_->addPage(Panel2, TBoton::Kind::Next, columns * familyRows - 1, offset);
        connect(b, &QPushButton::clicked, this,
                [this, b] { grids_->touch(b, [&] { BitBtnSiguienteClick(b->Tag()); }); });
    }
}

void TFrmVentas::BitBtnSiguienteClick(int tag) {
    Creabotones(tag + familiesPerPage);
}

void TFrmVentas::BitBtnAnteriorClick(int tag) {
    Creabotones(std::max(0, tag - familiesPerPage));
}

// The family's own articles are listed whether or not it has sub-families. Buttons on a sub-family
// panel come here too, so one panel can open over another.
void TFrmVentas::OnClickTipoImagen(const QString& family) {
    BitBtnTipoClick(family, 0);
    // Only sub-families the terminals show: a panel of none would just hide the families.
    const QVariant child =
        prepared::scalar(shop(),
                         "SELECT id_tipo_comg FROM tipo_comg WHERE padre = ? AND cafeteria = "
                         "'S' AND visibleen = '0' LIMIT 1",
                         {family});
    if (child.isValid()) Creabotonessub(nullptr, family, 0);
}

void TFrmVentas::OnClickFavoritoImagen() {
    BitBtnTipoClick("F", 0);
}

// Without a panel a new one is opened over the families; with one, its buttons are replaced by
// those of another page. The family and the nesting offset live as properties on the panel, so the
// page buttons need only the panel and their tag.
QFrame* TFrmVentas::Creabotonessub(QFrame* panel, const QString& family, int offset) {
    if (!panel) {
        panel = new QFrame(Panel2->parentWidget());
        panel->setObjectName("panelsub");
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setProperty("familia", family);
        panel->setProperty("nesting", grids_->nesting);
        panel->setAutoFillBackground(true);
        grids_->subpanels << panel;
        grids_->nesting += grids_->step;
        grids_->placeSubpanels();
        panel->show();
        panel->raise();
    } else {
        grids_->freeButtons(panel);
        TFrmFunciones::LiberarMemoria();
    }
    const QVariant colour =
        prepared::scalar(shop(), "SELECT color FROM tipo_comg WHERE id_tipo_comg = ?", {family});
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, colortext::fromText(colour.toString()));
    panel->setPalette(palette);

    const QString order = orderColumn("ordercat", "id_tipo_comg", "tipo_comg");
    prepared::Result& q = prepared::run(shop(),
                                        "SELECT id_tipo_comg, tipo_comg, alias, color, imagen FROM tipo_comg "
                                        "WHERE padre = ? AND cafeteria = 'S' AND visibleen = '0' ORDER BY " +
                                            order + " LIMIT ? OFFSET ?",
                                        {family, familiesPerPage, std::max(0, offset)});
    int cell = 1;
    while (q.next())
        grids_->addFamily(panel, cell++, q);
    q.finish();
    const int families = cell - 1;
    if (offset <= 0) {
        TBoton* close = grids_->addPage(panel, TBoton::Kind::Close, 0, 0);
        connect(close, &QPushButton::clicked, this,
                [this, close, panel] { grids_->touch(close, [&] { BitBtnCerrarPanelClick(panel); }); });
        // With nesting starting at 3 and growing by 3, the first panel has offset 3 and is marked
        // Sub 1; one opened over it has 6 and is marked Sub 2.
        const int level = panel->property("nesting").toInt() / grids_->step;
        TBoton* mark = grids_->add(panel, TBoton::Kind::Level, 0, "Sub " + QString::number(level));
        mark->setFont(BitBtn1->font());
        mark->setColor(QColor(242, 242, 242));
        mark->setGeometry(0, 0, 50, 20);
        // The mark is made after the close button and lies on top of its corner; letting mouse
        // events through makes a touch there still close the panel.
        mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    } else {
        TBoton* b = grids_->addPage(panel, TBoton::Kind::Previous, 0, offset);
        connect(b, &QPushButton::clicked, this,
                [this, b, panel] { grids_->touch(b, [&] { BitBtnAnteriorsubClick(panel, b->Tag()); }); });
    }
    if (families == familiesPerPage) {
        TBoton* b = grids_->addPage(panel, TBoton::Kind::Next, columns * familyRows - 1, offset);
        connect(b, &QPushButton::clicked, this,
                [this, b, panel] { grids_->touch(b, [&] { BitBtnSiguientesubClick(panel, b->Tag()); }); });
    }
    return panel;
}

void TFrmVentas::BitBtnSiguientesubClick(QFrame* panel, int tag) {
    Creabotonessub(panel, panel->property("familia").toString(), tag + familiesPerPage);
}

void TFrmVentas::BitBtnAnteriorsubClick(QFrame* panel, int tag) {
    Creabotonessub(panel, panel->property("familia").toString(), std::max(0, tag - familiesPerPage));
}

void TFrmVentas::BitBtnCerrarPanelClick(QFrame* panel) {
    // A panel no longer in the list has been closed already; stopping here keeps it from being
    // freed twice and nesting from dropping a second step. When its close button was touched, that
    // button lies inside the panel, so freeWidget hides the panel and defers the deletion.
    if (!grids_->subpanels.removeOne(panel)) return;
    grids_->freeWidget(panel);
    grids_->nesting -= grids_->step;
}

QList<QFrame*> TFrmVentas::subpaneles() const {
    return grids_->subpanels;
}

// ---------------------------------------------------------------- articles

void TFrmVentas::BitBtnTipoClick(const QString& family, int offset) {
    // When a page button calls this, family refers to a string inside that very button, which is
    // freed here. It can still be read below because touch marked the button as busy, so
    // freeWidget only deletes it later.
    grids_->freeButtons(Panel3);
    const QString familia = family.isEmpty() ? QStringLiteral("F") : family;
    offset = std::max(0, offset);
    grids_->familia = familia;
    grids_->pagina = offset;
    const int size = offset == 0 ? articlesFirstPage : articlesLaterPages;
    // The order serves both queries. Favourites join two tables, so each column gets the prefix
    // c.: "complementog, id_complementog" becomes "c.complementog, c.id_complementog". The UNION
    // is ordered by columns it returns, which is why it selects sort_order although the loop below
    // doesn't read it.
    const QString order = orderColumn("orderpro", "id_complementog", "complementog");

    QColor familyColour = Qt::white;
    prepared::Result* q;
    if (familia == "F") {
        // Favourites come from every family: each keeps its own family's colour.
        q = &prepared::run(shop(),
                           "SELECT c.id_complementog, c.complementog, c.alias, c.id_tipo_comg, t.color "
                           "FROM complementog c LEFT JOIN tipo_comg t ON t.id_tipo_comg = c.id_tipo_comg "
                           "WHERE c.venta = 'S' AND c.cafeteria = 'S' AND c.favorito = 'Y' ORDER BY c." +
                               QString(order).replace(", ", ", c.") + " LIMIT ? OFFSET ?",
                           {size, offset});
    } else {
        familyColour = colortext::fromText(
            prepared::scalar(shop(), "SELECT color FROM tipo_comg WHERE id_tipo_comg = ?", {familia})
                .toString());
        // The family's own articles and those linked to it, each once.
        q = &prepared::run(
            shop(),
            "SELECT id_complementog, complementog, alias, id_tipo_comg, NULL AS color, sort_order "
            "FROM complementog WHERE venta = 'S' AND cafeteria = 'S' AND id_tipo_comg = ? "
            "UNION SELECT c.id_complementog, c.complementog, c.alias, c.id_tipo_comg, NULL, c.sort_order "
            "FROM tipo_comg_comg l JOIN complementog c ON c.id_complementog = l.id_complementog "
            "WHERE l.id_tipo_comg = ? AND c.venta = 'S' AND c.cafeteria = 'S' ORDER BY " +
                order + " LIMIT ? OFFSET ?",
            {familia, familia, size, offset});
    }
    int cell = offset == 0 ? 0 : 1;
    QMultiHash<QString, TBoton*> byId;
    QVariantList ids;
    while (q->next()) {
        const QString id = q->value(0).toString();
        const QString name = q->value(1).toString();
        const QString alias = q->value(2).toString();
        TBoton* b = grids_->add(Panel3, TBoton::Kind::Article, cell++, alias.isEmpty() ? name : alias);
        b->Cadenas = {id, name, q->value(3).toString()};
        b->setToolTip(name);
        b->setColor(familia == "F" ? colortext::fromText(q->value(4).toString()) : familyColour);
        // A touch adds the article as the finger goes down.
        connect(b, &QPushButton::pressed, this, [this, b] {
            // Adding the article may open a window, and this button can be freed meanwhile; the
            // QPointer tells whether it still exists before setDown is called on it.
            QPointer<TBoton> button = b;
            grids_->touch(b, [&] { MouseDownimagen(b->Cadenas[0]); });
            // A window opened on the way took the finger's release.
            if (button && !(QGuiApplication::mouseButtons() & Qt::LeftButton)) button->setDown(false);
        });
        if (!byId.contains(id)) ids << id;
        byId.insert(id, b);
    }
    q->finish();
    const int articles = cell - (offset == 0 ? 0 : 1);

    // The page's pictures in one read; a picture that cannot be read leaves its button without.
    if (!ids.isEmpty()) {
        try {
            // One placeholder for each id, "?,?,?" for three articles. With no ids the query would
            // read "IN ()", which is not valid SQL in common databases, hence the test before.
            QStringList marks(ids.size(), "?");
            QSqlQuery pictures = db::run(shop(),
                                         "SELECT id_complementog, imagen FROM complementogimg WHERE "
                                         "id_complementog IN (" +
                                             marks.join(",") + ") AND LENGTH(imagen) > 0",
                                         ids);
            // An id is done once one of its pictures could be loaded into a button, so a further
            // row for it is tried only while the earlier ones failed.
            QSet<QString> done;
            while (pictures.next()) {
                const QString id = pictures.value(0).toString();
                if (done.contains(id)) continue;
                for (TBoton* b : byId.values(id))
                    if (b->setPictureData(pictures.value(1).toByteArray(), grids_->stretch)) done << id;
            }
        } catch (const DbError&) {
        }
    }

    if (offset > 0) {
        TBoton* b = grids_->addPage(Panel3, TBoton::Kind::Previous, 0, offset);
        b->Cadenas = {familia};
        connect(b, &QPushButton::clicked, this, [this, b] {
            grids_->touch(b, [&] { BitBtnAnteriorProductosClick(b->Cadenas[0], b->Tag()); });
        });
    }
    if (articles == size) {
        TBoton* b = grids_->addPage(Panel3, TBoton::Kind::Next, columns * articleRows - 1, offset);
        b->Cadenas = {familia};
        connect(b, &QPushButton::clicked, this, [this, b] {
            grids_->touch(b, [&] { BitBtnSiguienteProductosClick(b->Cadenas[0], b->Tag()); });
        });
    }
}

// The first page is longer than the others, so the offsets go 0, 29, 57, 85.
void TFrmVentas::BitBtnSiguienteProductosClick(const QString& family, int tag) {
    BitBtnTipoClick(family, tag == 0 ? articlesFirstPage : tag + articlesLaterPages);
}

// The same steps backwards: 85, 57, 29, 0. From 29 a step of 28 would land on 1, so offsets up to
// 29 go straight to 0.
void TFrmVentas::BitBtnAnteriorProductosClick(const QString& family, int tag) {
    BitBtnTipoClick(family, tag <= articlesFirstPage ? 0 : tag - articlesLaterPages);
}

void TFrmVentas::MouseDownimagen(const QString& article) {
    PonerLineas(article, 0);
}

QString TFrmVentas::familiaActual() const {
    return grids_->familia;
}

int TFrmVentas::paginaActual() const {
    return grids_->pagina;
}

// Buttons hidden and waiting for deletion are left out. Close and Level share cell 0 on a
// sub-family panel, so the kind breaks that tie and gives a fixed order.
QList<TBoton*> TFrmVentas::botones(const QWidget* panel) const {
    QList<TBoton*> out;
    for (TBoton* b : panel->findChildren<TBoton*>(Qt::FindDirectChildrenOnly))
        if (!b->property("vekFreed").toBool()) out << b;
    std::sort(out.begin(), out.end(), [](const TBoton* a, const TBoton* b) {
        return std::pair(a->cell, int(a->kind())) < std::pair(b->cell, int(b->kind()));
    });
    return out;
}

// ---------------------------------------------------------------- the "Conf." tab

void TFrmVentas::AdvGlowButton15Click() {
    QFontDialog dialog(grids_->font, this);
    if (dialogs::runModal(&dialog) != QDialog::Accepted) return;
    const QFont font = dialog.selectedFont();
    RegConfig& config = RegConfig::current();
    config.WriteString("PREFERENCIAS", "FuenteNombre", font.family());
    config.WriteString("PREFERENCIAS", "FuenteTamano", QString::number(QFontInfo(font).pointSize()));
    grids_->font = font;
    Creabotones(0);
    BitBtnTipoClick(grids_->familia, grids_->pagina);
    // The product column is looked up by its caption; if no column has it, the lookup gives -1 and
    // setColumnFont does nothing.
    setColumnFont(DBGrid1, columnCaptioned(DBGrid1, "Producto"), font);
    setColumnFont(gridbusqueda, 0, font);
}

void TFrmVentas::cmbbuttongridClick() {
    QColorDialog dialog(colortext::fromText(setting("colorgrid", ""), colortext::fromText("$0080FFFF")),
                        this);
    if (dialogs::runModal(&dialog) != QDialog::Accepted) return;
    const QColor colour = dialog.selectedColor();
    if (!colour.isValid()) return;
    colorLineas(colour);
    RegConfig::current().WriteString("CONFIGURACION", "colorgrid", colortext::toText(colour));
}

void TFrmVentas::colorLineas(const QColor& colour) {
    QPalette palette = DBGrid1->palette();
    // Both roles get the colour, or rows drawn with the alternate base would keep the old one.
    palette.setColor(QPalette::Base, colour);
    palette.setColor(QPalette::AlternateBase, colour);
    DBGrid1->setPalette(palette);
}
