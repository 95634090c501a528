/*
 * Runs the window that edits article families as a tree, working on the shared dataset
 * ModHotel->tipo_comg. A click or key in the tree moves the dataset to that family; the dataset's
 * signals then call showRow, which redraws the parts that have no FieldLink. The tree, the parent
 * list and the shop ticks are read from the database with their own queries, so they show saved
 * data and are rebuilt after a save, delete or refresh. Field edits and pictures wait in the
 * dataset for Post, while a colour is posted at once and shop ticks are written directly to their
 * link table. The loading_ flag tells changes made by the code from changes made by the user.
 */
#include "catalogue/unittipocomg.h"

#include "catalogue/namedlists.h"
#include "core/colortext.h"
#include "core/dialogs.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "db/database.h"
#include "db/dataset.h"
#include "widgets/columnwidth.h"
#include "widgets/dbnavigator.h"
#include "widgets/masterwindow.h"
#include "widgets/touchbutton.h"
#include "widgets/unitimagenes.h"

#include "ui_unittipocomg.h"

#include <QBuffer>
#include <QCheckBox>
#include <QColorDialog>
#include <QEvent>
#include <QHash>
#include <QImage>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSet>
#include <QSignalBlocker>
#include <QSqlQuery>
#include <QTreeWidget>

TFrmTipoComG* FrmTipoComG = nullptr;

namespace {

Dataset* families() {
    return ModHotel->tipo_comg;
}

// True when the dataset is open with no edit or insert pending, so that moving to another row
// cannot disturb unsaved input.
bool browsing(const Dataset* d) {
    return d->isOpen() && d->state() == Dataset::State::Browse;
}

// Pictures wider than this are scaled down to it, keeping their proportions.
constexpr int pictureWidth = 300;

} // namespace

TFrmTipoComG::TFrmTipoComG(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFrmTipoComG>()) {
    ui->setupUi(this);
    // Closing the window destroys the object, so it must be created with new, never on the stack.
    setAttribute(Qt::WA_DeleteOnClose);
    arbol = ui->arbol;
    DBEdit1 = ui->DBEdit1;
    DBEdit2 = ui->DBEdit2;
    DBEdit3 = ui->DBEdit3;
    DBEdit4 = ui->DBEdit4;
    DBEdit5 = ui->DBEdit5;
    DBEdit6 = ui->DBEdit6;
    DBLookupComboBox1 = ui->DBLookupComboBox1;
    Shape1 = ui->Shape1;
    DBImage1 = ui->DBImage1;
    DBCheckBox1 = ui->DBCheckBox1;
    DBCheckBox2 = ui->DBCheckBox2;
    DBCheckBox3 = ui->DBCheckBox3;
    DBMemo1 = ui->DBMemo1;
    checktiendas = ui->checktiendas;
    BtnDesvincular = ui->BtnDesvincular;
    BtnColor = ui->BtnColor;
    BtnBorrarImagen = ui->BtnBorrarImagen;
    cmbasignaproducto = ui->cmbasignaproducto;
    BtnIdioma = ui->BtnIdioma;
    JvDBNavigator1 = ui->JvDBNavigator1;
    FrmTipoComG = this;
    FormCreate();
}

TFrmTipoComG::~TFrmTipoComG() {
    // If a second window has been created meanwhile, the global pointer names that one and must
    // stay as it is.
    if (FrmTipoComG == this) FrmTipoComG = nullptr;
}

void TFrmTipoComG::FormCreate() {
    TFrmFunciones::setupLanguageButton(this, BtnIdioma);
    TFrmFunciones::cargartextos(this);
    cmbasignaproducto->hide();
    Dataset* d = families();
    d->close();
    d->open();

    JvDBNavigator1->setDataset(d);
    JvDBNavigator1->setVisibleButtons({DbNavigator::Insert, DbNavigator::Delete, DbNavigator::Edit,
                                       DbNavigator::Post, DbNavigator::Cancel, DbNavigator::Refresh});
    JvDBNavigator1->setConfirmDelete(false);
    TFrmImagenes::PonEstilo2(JvDBNavigator1);
    connect(JvDBNavigator1, &DbNavigator::clicked, this,
            [this](DbNavigator::Button b) { JvDBNavigator1Click(int(b)); });

    // Has to follow d->open(), because it reads padre from the current row to choose the line
    // shown.
    fillParents();
    new FieldLink(d, "id_tipo_comg", DBEdit1);
    new FieldLink(d, "tipo_comg", DBEdit2);
    new FieldLink(d, "padre", DBLookupComboBox1);
    new FieldLink(d, "color", DBEdit4);
    new FieldLink(d, "alias", DBEdit5);
    new FieldLink(d, "friendly", DBEdit6);
    new FieldLink(d, "visibleen", DBCheckBox1, "0", "3");
    new FieldLink(d, "sincopencart", DBCheckBox2, "Y", "N");
    new FieldLink(d, "sinchtml", DBCheckBox3, "Y", "N");

    limitToColumn(DBEdit2, families(), "tipo_comg");
    limitToColumn(DBMemo1, families(), "html");
    // The tree shows a family as "id-name": a dash in a name would split it wrongly.
    connect(DBEdit2, &QLineEdit::textEdited, this, [this](const QString& typed) {
        if (!typed.contains('-')) return;
        // The caret moves back by the number of dashes before it. With "ab-c" and the caret at 3,
        // one dash lies to its left, so it ends at 2, still between b and c.
        const int caret = DBEdit2->cursorPosition() - int(typed.left(DBEdit2->cursorPosition()).count('-'));
        QString clean = typed;
        clean.remove('-');
        DBEdit2->setText(clean);
        DBEdit2->setCursorPosition(caret);
        // setText does not emit textEdited, so this handler is not entered again; the cleaned name
        // is therefore put into the field here.
        Dataset* f = families();
        if (f->state() == Dataset::State::Browse) f->edit();
        f->setValue("tipo_comg", clean);
    });
    DBEdit3->setValidator(new QIntValidator(-999999, 999999, DBEdit3));
    connect(DBEdit3, &QLineEdit::textEdited, this, [this](const QString& typed) {
        Dataset* f = families();
        if (!f->isOpen()) return;
        if (f->state() == Dataset::State::Browse) f->edit();
        // An emptied box stores null rather than 0, so "no order given" stays distinct from order
        // 0.
        f->setValue("sort_order", typed.trimmed().isEmpty() ? QVariant() : QVariant(typed.toInt()));
    });
    connect(DBMemo1, &QPlainTextEdit::textChanged, this, [this] {
        Dataset* f = families();
        // setPlainText emits textChanged too. QPlainTextEdit gives line breaks back as \n, so a
        // stored text with \r\n would compare as different, and without loading_ merely browsing
        // to it would open an edit.
        if (loading_ || !f->isOpen() || f->recNo() < 0) return;
        if (f->text("html") == DBMemo1->toPlainText()) return;
        if (f->state() == Dataset::State::Browse) f->edit();
        f->setValue("html", DBMemo1->toPlainText());
    });
    // Keeps the order box, the html text, the colour, the picture and the shop ticks in step with
    // the current row.
    for (auto signal : {&Dataset::currentChanged, &Dataset::rowChanged})
        connect(d, signal, this, [this] { showRow(); });
    connect(d, &Dataset::rowsReset, this, [this] { showRow(); });

    connect(arbol, &QTreeWidget::itemClicked, this, [this] { arbolClick(); });
    arbol->installEventFilter(this);
    DBImage1->installEventFilter(this);
    connect(BtnDesvincular, &QPushButton::clicked, this, &TFrmTipoComG::BtnDesvincularClick);
    connect(BtnColor, &QPushButton::clicked, this, &TFrmTipoComG::BtnColorClick);
    connect(BtnBorrarImagen, &QPushButton::clicked, this, &TFrmTipoComG::BtnBorrarImagenClick);
    connect(cmbasignaproducto, &QPushButton::clicked, this, &TFrmTipoComG::cmbasignaproductoClick);
    // itemChanged fires for changes made by code as well. checktiendasClick deletes the link of
    // every unticked line, so reacting while the list is being filled or redrawn could wipe or mix
    // up a family's shops.
    connect(checktiendas, &QListWidget::itemChanged, this, [this] {
        if (!loading_) checktiendasClick();
    });

    // The shop lines must exist before the showRow at the end can tick them.
    fillShops();
    buildTree();
    if (!d->isEmpty()) {
        d->first();
        if (arbol->topLevelItemCount() > 0) {
            arbol->setCurrentItem(arbol->topLevelItem(0));
            // setCurrentItem does not emit itemClicked, so the dataset is moved explicitly to
            // match the highlighted top family, which need not be the dataset's own first row.
            d->locate("id_tipo_comg", arbol->topLevelItem(0)->data(0, Qt::UserRole));
        }
    }
    showRow();
}

void TFrmTipoComG::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    arbol->setFocus();
}

bool TFrmTipoComG::eventFilter(QObject* watched, QEvent* event) {
    // Arrow keys change the current item without itemClicked. By the time the key is released the
    // new item is already current, so the click handler can serve both cases.
    if (watched == arbol && event->type() == QEvent::KeyRelease) arbolClick();
    if (watched == DBImage1 && event->type() == QEvent::MouseButtonRelease) DBImage1Click();
    return QDialog::eventFilter(watched, event);
}

void TFrmTipoComG::showRow() {
    loading_ = true;
    Dataset* d = families();
    const bool row = d->isOpen() && d->recNo() >= 0;
    const QString order = row ? d->text("sort_order") : QString();
    // Text is replaced only when it differs, since setting it again would move the caret of
    // someone typing in the box.
    if (DBEdit3->text() != order) DBEdit3->setText(order);
    const QString html = row ? d->text("html") : QString();
    if (DBMemo1->toPlainText() != html) DBMemo1->setPlainText(html);
    // The flag is a plain bool, not a counter: showShops raises and drops it itself, so calling it
    // inside the guarded stretch would end the guard early.
    loading_ = false;
    showColour();
    showPicture();
    showShops();
}

// Works in two passes, because sort_order may list a child before its parent: first it collects
// the families, then it links them and creates the nodes recursively.
void TFrmTipoComG::buildTree() {
    arbol->clear();
    struct Family {
        QString id, name, parent;
    };
    QVector<Family> all;
    QSet<QString> present;
    QSqlQuery q = db::run(ModHotel->zeltahotel(),
                          "select id_tipo_comg, tipo_comg, padre from tipo_comg where cafeteria = 'S' "
                          "order by sort_order, id_tipo_comg");
    while (q.next()) {
        all.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
        present.insert(all.back().id);
    }
    QHash<QString, QVector<int>> children;
    QVector<int> roots;
    for (int i = 0; i < all.size(); ++i) {
        const Family& f = all[i];
        // A family becomes a root when it has no parent, names itself, or names a parent outside
        // this query, such as one whose cafeteria is not 'S'.
        if (f.parent.isEmpty() || f.parent == f.id || !present.contains(f.parent))
            roots << i;
        else
            children[f.parent] << i;
    }
    // Stops endless recursion through a ring and keeps a family from appearing twice. If 5 has
    // parent 7 and 7 has parent 5, neither is a root; the last loop puts 5 at the top with 7 under
    // it, and then skips 7.
    QSet<QString> placed;
    // The lambda calls itself, so it needs a declared std::function type and must capture its own
    // variable by reference.
    std::function<void(int, QTreeWidgetItem*)> add = [&](int i, QTreeWidgetItem* under) {
        const Family& f = all[i];
        if (placed.contains(f.id)) return;
        placed.insert(f.id);
        auto* node = under ? new QTreeWidgetItem(under) : new QTreeWidgetItem(arbol);
        node->setText(0, f.id + "-" + f.name);
        // Selection and lookup use this stored id, not the visible "id-name" text.
        node->setData(0, Qt::UserRole, f.id);
        for (int c : children.value(f.id))
            add(c, node);
    };
    for (int r : roots)
        add(r, nullptr);
    // Families whose parents name each other in a ring reach no top family: they
    // hang at the top too, so none is lost from sight.
    for (int i = 0; i < all.size(); ++i)
        if (!placed.contains(all[i].id)) add(i, nullptr);
    arbol->expandAll();
}

void TFrmTipoComG::arbolClick() {
    Dataset* d = families();
    QTreeWidgetItem* node = arbol->currentItem();
    // During an edit or insert the dataset stays on its row; only the highlight in the tree moves.
    if (!node || !browsing(d)) return;
    d->locate("id_tipo_comg", node->data(0, Qt::UserRole));
}

// Restores the highlight after buildTree, which discards the old nodes. If the family is not in
// the tree nothing is selected, and since itemClicked is not emitted the dataset does not move.
void TFrmTipoComG::selectCurrent() {
    Dataset* d = families();
    if (!d->isOpen() || d->recNo() < 0) return;
    const QString id = d->text("id_tipo_comg");
    QTreeWidgetItem* found = nullptr;
    for (QTreeWidgetItemIterator it(arbol); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toString() == id) found = *it;
    if (found) arbol->setCurrentItem(found);
}

void TFrmTipoComG::JvDBNavigator1Click(int button) {
    switch (DbNavigator::Button(button)) {
    case DbNavigator::Delete:
    case DbNavigator::Post:
    case DbNavigator::Refresh:
        // These buttons can change which families exist, so both lists are read again. The
        // selection comes last because rebuilding clears it.
        fillParents();
        buildTree();
        selectCurrent();
        break;
    case DbNavigator::Edit:
        // While a family is edited, it and everything below it are left out of the parent list, so
        // choosing a parent cannot create a ring.
        fillParents(families()->text("id_tipo_comg"));
        break;
    default:
        break;
    }
    showRow();
}

// Walks down level by level with one query per family. If 1 has children 2 and 3, and 2 has child
// 4, the result for 1 is 2, 3, 4. The start family counts as seen, so a ring leading back to it
// ends there and it is not in the result.
QStringList TFrmTipoComG::descendants(const QString& family) {
    QStringList found;
    QStringList todo{family};
    QSet<QString> seen{family};
    while (!todo.isEmpty()) {
        const QString parent = todo.takeFirst();
        QSqlQuery q =
            db::run(ModHotel->zeltahotel(), "select id_tipo_comg from tipo_comg where padre = ?", {parent});
        while (q.next()) {
            const QString child = q.value(0).toString();
            if (seen.contains(child)) continue;
            seen.insert(child);
            found << child;
            todo << child;
        }
    }
    return found;
}

void TFrmTipoComG::fillParents(const QString& editedFamily) {
    QSet<QString> excluded;
    if (!editedFamily.isEmpty()) {
        excluded.insert(editedFamily);
        for (const QString& c : descendants(editedFamily))
            excluded.insert(c);
    }
    // Clearing and refilling changes the current index several times; with signals held, nothing
    // connected to the combo takes that for a choice by the user.
    QSignalBlocker quiet(DBLookupComboBox1);
    DBLookupComboBox1->clear();
    DBLookupComboBox1->addItem(QString());
    QSqlQuery q = db::run(ModHotel->zeltahotel(),
                          "select id_tipo_comg, tipo_comg from tipo_comg where cafeteria = 'S' order by "
                          "tipo_comg, id_tipo_comg");
    while (q.next())
        if (!excluded.contains(q.value(0).toString()))
            DBLookupComboBox1->addItem(q.value(1).toString(), q.value(0).toString());
    Dataset* d = families();
    const QString parent = d->isOpen() && d->recNo() >= 0 ? d->text("padre") : QString();
    // Matches by id, as names may repeat. findData gives -1 for a parent that is not listed, which
    // leaves the combo blank without altering padre.
    const int shown = parent.isEmpty() ? 0 : DBLookupComboBox1->findData(parent);
    DBLookupComboBox1->setCurrentIndex(shown);
}

void TFrmTipoComG::BtnDesvincularClick() {
    Dataset* d = families();
    if (!d->isOpen() || d->isEmpty()) return;
    // Unlike the colour and picture handlers, this one does not start an edit itself; it acts only
    // when one is already open.
    if (d->state() != Dataset::State::Edit && d->state() != Dataset::State::Insert) return;
    d->setValue("padre", QVariant());
}

void TFrmTipoComG::BtnColorClick() {
    Dataset* d = families();
    if (!d->isOpen() || d->recNo() < 0) return;
    QColorDialog dialog(colortext::fromText(d->text("color")), this);
    if (dialogs::runModal(&dialog) != QDialog::Accepted) return;
    setColour(dialog.selectedColor());
}

// Posts immediately, so other changes pending in the same row are saved along with the colour. An
// invalid colour or a missing row changes nothing.
void TFrmTipoComG::setColour(const QColor& colour) {
    Dataset* d = families();
    if (!colour.isValid() || !d->isOpen() || d->recNo() < 0) return;
    if (d->state() == Dataset::State::Browse) d->edit();
    d->setValue("color", colortext::toText(colour));
    // A save the data module refuses has said why and leaves the family in edit.
    d->tryPost();
    showColour();
}

void TFrmTipoComG::showColour() {
    Dataset* d = families();
    const QString text = d->isOpen() && d->recNo() >= 0 ? d->text("color") : QString();
    QPalette palette = Shape1->palette();
    palette.setColor(QPalette::Window, colortext::fromText(text, Qt::white));
    Shape1->setPalette(palette);
    // Without this Qt does not paint the palette's Window colour behind the widget.
    Shape1->setAutoFillBackground(true);
}

void TFrmTipoComG::DBImage1Click() {
    Dataset* d = families();
    if (!d->isOpen() || d->recNo() < 0) return;
    if (d->state() == Dataset::State::Browse) d->edit();
    const QString file = namedlists::choosePicture(this);
    if (!file.isEmpty()) loadPicture(file);
}

// Returns false when there is no current row or the file cannot be read as an image, leaving the
// field untouched. On success the picture is only in the dataset and still needs Post.
bool TFrmTipoComG::loadPicture(const QString& file) {
    Dataset* d = families();
    if (!d->isOpen() || d->recNo() < 0) return false;
    QImage picture(file);
    if (picture.isNull()) {
        dialogs::alert(file);
        return false;
    }
    // Narrower pictures are never enlarged. A 1200 x 900 picture becomes 300 wide and 900 * 300 /
    // 1200 = 225 high; the product is formed in 64 bits so it cannot overflow int.
    if (picture.width() > pictureWidth)
        picture = picture.scaled(pictureWidth, int(qint64(picture.height()) * pictureWidth / picture.width()),
                                 Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // JPG cannot hold transparency, so pictures with an alpha channel are stored as PNG.
    picture.save(&buffer, picture.hasAlphaChannel() ? "PNG" : "JPG");
    if (d->state() == Dataset::State::Browse) d->edit();
    d->setValue("imagen", bytes);
    showPicture();
    return true;
}

void TFrmTipoComG::BtnBorrarImagenClick() {
    Dataset* d = families();
    if (!d->isOpen() || d->recNo() < 0) return;
    if (d->state() == Dataset::State::Browse) d->edit();
    d->setValue("imagen", QVariant());
    showPicture();
}

void TFrmTipoComG::showPicture() {
    Dataset* d = families();
    namedlists::showPicture(DBImage1,
                            d->isOpen() && d->recNo() >= 0 ? d->value("imagen").toByteArray() : QByteArray());
}

void TFrmTipoComG::fillShops() {
    loading_ = true;
    checktiendas->clear();
    Dataset* shops = ModHotel->opencart;
    if (!shops->isOpen()) shops->open();
    // Reads the shops by row number, so the loop itself does not step the shared dataset's current
    // row.
    for (int r = 0; r < shops->recordCount(); ++r) {
        auto* line = new QListWidgetItem(shops->valueAt(r, "id").toString() + "-" +
                                             shops->valueAt(r, "opencarturl").toString(),
                                         checktiendas);
        line->setData(Qt::UserRole, shops->valueAt(r, "id"));
        line->setFlags(line->flags() | Qt::ItemIsUserCheckable);
        line->setCheckState(Qt::Unchecked);
    }
    loading_ = false;
}

void TFrmTipoComG::showShops() {
    Dataset* d = families();
    const bool row = d->isOpen() && d->recNo() >= 0;
    const QString family = row ? d->text("id_tipo_comg") : QString();
    QSet<QString> linked;
    // A new family without an id yet has no links, so its lines are shown unticked.
    if (!family.isEmpty()) {
        QSqlQuery q = db::run(ModHotel->zeltahotel(),
                              "select id_opencart from opencart_tipo_comg where id_tipo_comg = ?", {family});
        while (q.next())
            linked.insert(q.value(0).toString());
    }
    // Halfway through this loop the lines below still carry the previous family's ticks; without
    // the guard the first change would write them to this family.
    loading_ = true;
    for (int i = 0; i < checktiendas->count(); ++i) {
        QListWidgetItem* line = checktiendas->item(i);
        line->setCheckState(linked.contains(line->data(Qt::UserRole).toString()) ? Qt::Checked
                                                                                 : Qt::Unchecked);
    }
    loading_ = false;
}

// Applies the whole list to the link table, whichever line was clicked, and does not wait for
// Post. With shops 1 and 2 linked and 2 just unticked, 1 is found and left alone while 2 is
// deleted. Checking before the insert keeps repeated clicks from adding duplicate links.
void TFrmTipoComG::checktiendasClick() {
    Dataset* d = families();
    if (!d->isOpen() || d->recNo() < 0) return;
    const QString family = d->text("id_tipo_comg");
    if (family.isEmpty()) return;
    QSqlDatabase db = ModHotel->zeltahotel();
    for (int i = 0; i < checktiendas->count(); ++i) {
        QListWidgetItem* line = checktiendas->item(i);
        const QString shop = line->data(Qt::UserRole).toString();
        if (line->checkState() != Qt::Checked) {
            db::run(db, "delete from opencart_tipo_comg where id_tipo_comg = ? and id_opencart = ?",
                    {family, shop});
        } else if (!db::scalar(db,
                               "select 1 from opencart_tipo_comg where id_tipo_comg = ? and id_opencart = ? "
                               "limit 1",
                               {family, shop})
                        .isValid()) {
            db::run(db, "insert into opencart_tipo_comg (id_tipo_comg, id_opencart) values (?, ?)",
                    {family, shop});
        }
    }
}

// Hands the current family to the article in ModHotel->complementog and closes. The family must
// not be in edit and must have an id. The article is left in edit, so saving or cancelling the
// change remains with whoever is editing it.
void TFrmTipoComG::cmbasignaproductoClick() {
    Dataset* d = families();
    if (!browsing(d) || d->recNo() < 0 || d->text("id_tipo_comg").isEmpty()) return;
    Dataset* article = ModHotel->complementog;
    if (!article->isOpen() || article->recNo() < 0) return;
    if (article->state() == Dataset::State::Browse) article->edit();
    article->setValue("id_tipo_comg", d->text("id_tipo_comg"));
    close();
}
