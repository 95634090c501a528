/*
 * Edits employees through the dataset shared with the rest of the program. The controls are not
 * bound to it: user edits go through startEdit and setValue, and the dataset's signals bring
 * showRow and showDenied back to redraw them. The flag showing_ marks such redraws, so they are
 * not taken for user input. Rules for saving and deleting are hooked onto the dataset once and
 * stay there after the window closes. Denied menu buttons live in a table of their own and are
 * written at once, apart from the employee's record. release() must run before the window goes, to
 * hand the dataset back with its full query.
 */
#include "admin/unitcamareros.h"

#include "core/dialogs.h"
#include "core/employeecode.h"
#include "core/mainwindowstate.h"
#include "core/regconfig.h"
#include "core/staffrights.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "db/database.h"
#include "db/datasetmodel.h"
#include "db/dberror.h"
#include "db/sqltransaction.h"
#include "printing/unitfunciones_devices.h"
#include "widgets/columnwidth.h"
#include "widgets/dbnavigator.h"
#include "widgets/touchbutton.h"

#include "ui_unitcamareros.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QSet>

// The dataset rules outlive the window and reach the code field through this pointer. While it is
// null, a save leaves the code as the record has it.
TFrmCamareros* FrmCamareros = nullptr;

namespace {

const char* const activeOnly = "select * from camareros where activo = 'S'";
const char* const everyone = "select * from camareros";

// The save of a new employee and the denials it starts with commit together: a new
// employee is never seen, even for a moment, with every right.
std::unique_ptr<SqlTransaction> newEmployeeWrite;

// Reads the number back from the start of each line, so "07: --->Text" gives 7. Without a main
// window the list is empty.
QList<int> offeredTags() {
    QList<int> tags;
    for (const QString& line : TFrmCamareros::menuLines())
        tags << line.left(2).toInt();
    return tags;
}

// The rules this window adds to the shared employee dataset, once: a typed code is
// stored as its digest before the duplicate check sees it; an employee with sales
// is never deleted (the sales would lose their employee); the denied buttons of a
// deleted employee go with it.
void addStaffRules(Dataset* camareros) {
    // The mark sits on the dataset, not the window. Without it every opening would wrap the
    // handlers again, and a typed code would be digested twice.
    if (camareros->property("vekStaffRules").toBool()) return;
    camareros->setProperty("vekStaffRules", true);
    // Any handler already present is kept and called after this one's own work, and the other
    // three events do the same.
    Dataset::Event beforePost = camareros->beforePost;
    camareros->beforePost = [beforePost](Dataset& d) {
        // Every box is stored as it is shown, ticked or not: a right left empty would
        // read differently from the box the owner saw.
        for (const staffrights::Right& r : staffrights::rights())
            if (d.hasField(r.column))
                d.setValue(r.column,
                           staffrights::stored(r, staffrights::grants(r.column, d.value(r.column))));
        // An empty field means no new code was typed, and the stored one stays.
        if (FrmCamareros && FrmCamareros->DBEdit3 && !FrmCamareros->DBEdit3->text().isEmpty())
            d.setValue("clavecamarero", employeecode::digest(FrmCamareros->DBEdit3->text()));
        // A guard left by a refused save ended nothing of this one.
        newEmployeeWrite.reset();
        // Only an insert needs the transaction. It opens before the row is written, so the
        // employee and the denials form one unit. An edit of an existing employee posts without
        // it.
        if (d.state() == Dataset::State::Insert)
            newEmployeeWrite = std::make_unique<SqlTransaction>(d.database());
        if (beforePost) beforePost(d);
    };
    Dataset::Event afterPost = camareros->afterPost;
    camareros->afterPost = [afterPost](Dataset& d) {
        // Moving the guard out empties the shared pointer and ties the transaction to this block.
        // If writing the denials throws, the guard is destroyed without a commit. After an edit
        // the pointer is null and the block is skipped.
        if (std::unique_ptr<SqlTransaction> write = std::move(newEmployeeWrite)) {
            staffrights::denyForNewEmployee(d.database(), d.integer("id_camarero"), offeredTags());
            write->commit();
        }
        if (afterPost) afterPost(d);
    };
    Dataset::Event beforeDelete = camareros->beforeDelete;
    camareros->beforeDelete = [beforeDelete](Dataset& d) {
        // Any sale blocks the deletion, and Abort leaves before the earlier handler is called.
        const QVariant sales =
            db::scalar(d.database(), "select count(*) from ventadirecta where id_camarero = ?",
                       {d.value("id_camarero")});
        if (sales.toInt() > 0) {
            dialogs::messageBox("No es posible borrar el registro, existen ventas relacionadas, debera "
                                "desmarcar la opción de Activo",
                                "Borrar", QMessageBox::NoIcon, QMessageBox::Ok);
            throw Abort();
        }
        if (beforeDelete) beforeDelete(d);
        // The id is noted now because after the deletion the dataset no longer stands on this
        // employee.
        d.setProperty("vekDeletedEmployee", d.value("id_camarero"));
    };
    Dataset::Event afterDelete = camareros->afterDelete;
    camareros->afterDelete = [afterDelete](Dataset& d) {
        const QVariant id = d.property("vekDeletedEmployee");
        if (id.isValid()) db::run(d.database(), "delete from camarero_priv where id_camarero = ?", {id});
        if (afterDelete) afterDelete(d);
    };
}

// The section of the main window a button sits in.
QString panelOf(QWidget* button) {
    // The nearest matching ancestor wins: a button in Panel3, itself inside Panel1, gives Panel3.
    // The search ends at the main window, and a button with no match gives an empty name.
    for (QWidget* w = button->parentWidget(); w; w = w->parentWidget()) {
        const QString name = w->objectName();
        if (name == "Panel1" || name == "JvPanel1" || name.startsWith("Panel")) return name;
        if (w == FrmPadre) break;
    }
    return {};
}

} // namespace

const QVector<TFrmCamareros::Privilege>& TFrmCamareros::privileges() {
    return staffrights::rights();
}

QStringList TFrmCamareros::menuLines() {
    QStringList lines;
    if (!FrmPadre) return lines;
    for (TouchButton* b : FrmPadre->findChildren<TouchButton*>()) {
        // isHidden is true only for a button hidden itself, so one on a page that is merely not in
        // front still counts.
        if (b->isHidden()) continue;
        const QString panel = panelOf(b);
        // Padding to two digits lets the readers cut the number off with left(2). Tag 5 gives "05:
        // Text" on the bar and "05: --->Text" in other panels.
        const QString tag = QString::number(b->Tag()).rightJustified(2, '0');
        const bool bar = panel == "Panel1" || panel == "JvPanel1";
        lines << tag + (bar ? ": " : ": --->") + b->text();
    }
    return lines;
}

TFrmCamareros::TFrmCamareros(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFrmCamareros>()) {
    ui->setupUi(this);
    PageControl1 = ui->PageControl1;
    PageControl2 = ui->PageControl2;
    JvDBGrid1 = ui->JvDBGrid1;
    checkactivos = ui->checkactivos;
    DBEdit1 = ui->DBEdit1;
    DBEdit2 = ui->DBEdit2;
    DBEdit3 = ui->DBEdit3;
    DBImage1 = ui->DBImage1;
    DBCheckBox1 = ui->DBCheckBox1;
    checkpriv = ui->checkpriv;
    DBNavigator1 = ui->DBNavigator1;
    JvDBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBImage1->setToolTip("Foto");
    DBImage1->installEventFilter(this);
    // The privilege columns are one table; their boxes are made from it.
    int n = 0;
    for (const Privilege& p : privileges()) {
        auto* box = new QCheckBox(p.caption);
        // The column name doubles as the object name, by which privilegeBox finds the box again.
        box->setObjectName(p.column);
        boxes_ << box;
        if (p.other) {
            ui->otrosLayout->addWidget(box);
        } else {
            // Two boxes to a row: the third has n = 2 and lands in row 1, column 0. n counts only
            // the boxes of this layout, so the others leave no gaps.
            ui->terminalLayout->addWidget(box, n / 2, n % 2);
            ++n;
        }
        // clicked fires for the user alone, not for setChecked, so showRow can set the boxes
        // without starting an edit. The edit starts first, then the value goes in.
        connect(box, &QCheckBox::clicked, this, [this, p](bool on) {
            startEdit();
            camareros()->setValue(p.column, staffrights::stored(p, on));
        });
    }
    ui->otrosLayout->addStretch();

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TFrmCamareros::Timer1Timer);
    connect(checkactivos, &QCheckBox::clicked, this, &TFrmCamareros::checkactivosClick);
    connect(JvDBGrid1, &QTableView::doubleClicked, this, &TFrmCamareros::JvDBGrid1DblClick);
    // itemChanged also fires when the program sets a tick, hence the test of showing_.
    connect(checkpriv, &QListWidget::itemChanged, this, [this] {
        if (!showing_) checkprivClickCheck();
    });
    limitToColumn(DBEdit2, camareros(), "nombre");
    connect(DBEdit2, &QLineEdit::textEdited, this, [this](const QString& text) {
        startEdit();
        camareros()->setValue("nombre", text);
    });
    // The typed code stays in the field and only opens the edit. The save rule takes it from there
    // and stores the digest.
    connect(DBEdit3, &QLineEdit::textEdited, this, [this] { startEdit(); });
    connect(DBCheckBox1, &QCheckBox::clicked, this, [this](bool on) {
        startEdit();
        camareros()->setValue("activo", on ? "S" : "N");
    });
    FrmCamareros = this;
    // Needs the boxes made above, because showRow uses what privilegeBox returns without testing
    // for null.
    FormCreate();
    FormShow();
}

TFrmCamareros::~TFrmCamareros() {
    release();
    if (FrmCamareros == this) FrmCamareros = nullptr;
}

Dataset* TFrmCamareros::camareros() const {
    return ModHotel->Camareros;
}

QCheckBox* TFrmCamareros::privilegeBox(const QString& column) const {
    for (QCheckBox* b : boxes_)
        if (b->objectName() == column) return b;
    return nullptr;
}

void TFrmCamareros::FormCreate() {
    Dataset* ds = camareros();
    // The rules go on before the dataset opens, so no save from this window can miss them.
    addStaffRules(ds);
    ds->close();
    ds->setSql(activeOnly);
    ds->open();
    auto* model = new DatasetModel(ds, this);
    model->setColumns({"id_camarero", "nombre", "activo"}, {"Código", "Nombre", "Activo"});
    JvDBGrid1->setModel(model);
    connect(JvDBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& index) {
                // Selecting a row moves the dataset only while browsing, so a click in the grid
                // cannot leave a record being edited. The other tests ignore selections made by
                // showRow and the row already current.
                if (!showing_ && index.isValid() && index.row() != camareros()->recNo() &&
                    camareros()->state() == Dataset::State::Browse)
                    camareros()->moveTo(index.row());
            });
    DBNavigator1->setDataset(ds);
    // The employee rules ask their own question before a deletion.
    DBNavigator1->setConfirmDelete(false);
    connect(ds, &Dataset::currentChanged, this, &TFrmCamareros::DSCamarerosDataChange);
    connect(ds, &Dataset::rowsReset, this, &TFrmCamareros::DSCamarerosDataChange);
    // A changed value redraws the record only. The denials belong to the employee, not to the
    // record's fields, so they are not queried at each keystroke.
    connect(ds, &Dataset::rowChanged, this, [this] { showRow(); });
    connect(DBNavigator1, &DbNavigator::clicked, this, [this](DbNavigator::Button b) {
        // A stored code is never shown: the field stays empty for a new one.
        if (b == DbNavigator::Post || b == DbNavigator::Cancel) DBEdit3->clear();
        DSCamarerosDataChange();
    });

    if (RegConfig::current().ReadString("CONFIGURACION", "proximidad", "N") == "S") openCardReader();

    // Building the items fires itemChanged. Unless it is ignored, checkprivClickCheck would see
    // every item ticked and delete the current employee's stored denials.
    showing_ = true;
    checkpriv->clear();
    for (const QString& line : menuLines()) {
        auto* item = new QListWidgetItem(line, checkpriv);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    showing_ = false;
    TFrmFunciones::cargartextos(this);
    ds->last();
    ds->first();
    DSCamarerosDataChange();
}

void TFrmCamareros::FormShow() {
    PageControl1->setCurrentIndex(0);
    PageControl2->setCurrentIndex(0);
}

void TFrmCamareros::checkactivosClick() {
    Dataset* ds = camareros();
    // Unsaved changes are dropped before the query is swapped.
    if (ds->state() == Dataset::State::Edit || ds->state() == Dataset::State::Insert) ds->cancel();
    ds->close();
    ds->setSql(checkactivos->isChecked() ? everyone : activeOnly);
    ds->open();
    DSCamarerosDataChange();
}

void TFrmCamareros::DSCamarerosDataChange() {
    showRow();
    showDenied();
}

void TFrmCamareros::showRow() {
    Dataset* ds = camareros();
    // showing_ is a plain flag, not a counter, and this method ends by clearing it. Do not call it
    // from inside another stretch that relies on the flag.
    showing_ = true;
    // A new record counts as a row even when the table is still empty.
    const bool any = ds->isOpen() && (!ds->isEmpty() || ds->state() == Dataset::State::Insert);
    DBEdit1->setText(any ? ds->text("id_camarero") : QString());
    DBEdit2->setText(any ? ds->text("nombre") : QString());
    // Cleared only while browsing, as a redraw in the middle of an edit would wipe a code not
    // saved yet.
    if (ds->state() == Dataset::State::Browse) DBEdit3->clear();
    // The dots tell that a code exists without revealing it or its length.
    DBEdit3->setPlaceholderText(any && !ds->text("clavecamarero").isEmpty() ? "••••" : QString());
    DBCheckBox1->setChecked(any && ds->text("activo") == "S");
    for (const Privilege& p : privileges())
        privilegeBox(p.column)->setChecked(any && staffrights::grants(p.column, ds->value(p.column)));
    // An employee without a photo yields a null pixmap, which removes the previous employee's
    // picture.
    QPixmap photo;
    if (any) photo.loadFromData(ds->value("foto").toByteArray());
    DBImage1->setPixmap(photo);
    // Done while showing_ is still set, so the selection does not come back as a move of the
    // dataset.
    if (ds->recNo() >= 0 && JvDBGrid1->model() && ds->state() == Dataset::State::Browse)
        JvDBGrid1->selectRow(ds->recNo());
    showing_ = false;
}

void TFrmCamareros::showDenied() {
    Dataset* ds = camareros();
    const bool inserting = ds->state() == Dataset::State::Insert;
    const bool any = ds->isOpen() && !ds->isEmpty();
    // A new employee cannot be given denials here until saved. The save itself writes the first
    // ones.
    checkpriv->setEnabled(any && !inserting);
    showing_ = true;
    // Ticked means allowed. All items start ticked, and only stored denials untick theirs,
    // including each of several buttons that share a number.
    for (int i = 0; i < checkpriv->count(); ++i)
        checkpriv->item(i)->setCheckState(Qt::Checked);
    if (any && !inserting) {
        try {
            // Read as the menu reads them, so a row an older installation wrote as "5" shows too.
            const QSet<int> denied =
                staffrights::menuDenials(ModHotel->zeltahotel(), ds->integer("id_camarero")).tags;
            for (int i = 0; i < checkpriv->count(); ++i)
                if (denied.contains(checkpriv->item(i)->text().left(2).toInt()))
                    checkpriv->item(i)->setCheckState(Qt::Unchecked);
        } catch (const DbError&) {
            // The list stays as far as it got; the next change of row reads it again.
        }
    }
    showing_ = false;
}

void TFrmCamareros::checkprivClickCheck() {
    Dataset* ds = camareros();
    // Rows in camarero_priv need the id of a saved employee, so nothing is written during an
    // insert or on an empty list.
    if (!ds->isOpen() || ds->isEmpty() || ds->state() == Dataset::State::Insert) return;
    const QVariant id = ds->value("id_camarero");
    QSqlDatabase db = ModHotel->zeltahotel();
    try {
        // All or nothing: a failure half-way must not leave the employee with
        // fewer denials, that is, more rights.
        db::writeTransaction(db, [&] {
            SqlTransaction write(db);
            // The whole set is replaced rather than compared. With 05 and 12 unticked, all old
            // rows go and two new ones are written.
            db::run(db, "delete from camarero_priv where id_camarero = ?", {id});
            QSet<QString> written;
            for (int i = 0; i < checkpriv->count(); ++i) {
                if (checkpriv->item(i)->checkState() == Qt::Checked) continue;
                const QString priv = checkpriv->item(i)->text().left(2);
                // Buttons can share a number: two unticked lines starting with 12 store a single
                // row.
                if (written.contains(priv)) continue;
                written << priv;
                db::run(db, "insert into camarero_priv (id_camarero, priv) values (?, ?)", {id, priv});
            }
            write.commit();
        });
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
        // Redraws the ticks from the database, so after a failure they show what is stored and not
        // what was clicked.
        showDenied();
    }
}

void TFrmCamareros::startEdit() {
    Dataset* ds = camareros();
    // Redraws do not count as edits.
    if (showing_ || !ds->isOpen()) return;
    // Only the first change starts an edit, and later ones join it. With no employee listed,
    // typing begins a new one.
    if (ds->state() == Dataset::State::Browse) {
        if (ds->isEmpty())
            ds->append();
        else
            ds->edit();
    }
}

void TFrmCamareros::DBImage1Click() {
    QFileDialog dialog(this, "Foto");
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter("Imágenes (*.bmp *.jpg *.jpeg *.png)");
    if (dialogs::runModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    if (!setPhoto(dialog.selectedFiles().first())) dialogs::ShowMessage("Error");
}

// Stores the picture and saves at once, together with whatever else is pending in the record.
// Returns false when there is no employee, the file cannot be read as an image, or the save is
// refused.
bool TFrmCamareros::setPhoto(const QString& file) {
    Dataset* ds = camareros();
    if (!ds->isOpen() || (ds->isEmpty() && ds->state() != Dataset::State::Insert)) return false;
    QImageReader reader(file);
    // The content decides the format, so a PNG named .jpg still loads.
    reader.setDecideFormatFromContent(true);
    const QImage picture = reader.read();
    if (picture.isNull()) return false;
    // The size is fixed and the proportions are not kept: a 740 x 310 picture shrinks ten times in
    // width but five in height. RGB32 carries no transparency.
    const QImage scaled = picture.scaled(74, 62, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_RGB32);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    scaled.save(&buffer, "BMP");
    if (ds->state() == Dataset::State::Browse) ds->edit();
    ds->setValue("foto", bytes);
    const bool saved = ds->tryPost();
    // After a refused save the typed code stays, so that the user can correct the record and try
    // again.
    if (saved) DBEdit3->clear();
    showRow();
    return saved;
}

void TFrmCamareros::openCardReader() {
    const QString device = TFrmFunciones::devicePath(
        RegConfig::current().ReadString("CONFIGURACION", "puertoproximidad", "COM1"));
    if (device.isEmpty()) return;
    proximidad.setPortName(device);
    proximidad.setBaudRate(QSerialPort::Baud9600);
    proximidad.setDataBits(QSerialPort::Data8);
    proximidad.setParity(QSerialPort::NoParity);
    proximidad.setStopBits(QSerialPort::OneStop);
    proximidad.setFlowControl(QSerialPort::NoFlowControl);
    if (!proximidad.open(QIODevice::ReadWrite)) return; // no reader: the timer stays off, no message
    // Drops bytes that arrived before the window was listening, so an earlier card is not taken
    // for a new one.
    proximidad.clear();
    Timer1->start();
}

void TFrmCamareros::closeCardReader() {
    Timer1->stop();
    if (proximidad.isOpen()) proximidad.close();
}

void TFrmCamareros::Timer1Timer() {
    if (!proximidad.isOpen()) return;
    // Runs on the window's thread, so the wait is kept to 10 ms.
    if (!proximidad.bytesAvailable()) proximidad.waitForReadyRead(10);
    // Reading comes before the test for an edit, which is what discards a card shown at the wrong
    // moment.
    const QByteArray data = proximidad.read(50);
    Dataset* ds = camareros();
    const bool editing = ds->isOpen() && !ds->isEmpty() &&
                         (ds->state() == Dataset::State::Edit || ds->state() == Dataset::State::Insert);
    // A card shown while nobody edits an employee is dropped, not kept for later.
    if (!editing || data.isEmpty()) return;
    // Trimming removes the line end a reader may send: "1234\r\n" becomes "1234". The save rule
    // then digests it like a typed code.
    DBEdit3->setText(QString::fromLatin1(data).trimmed());
}

void TFrmCamareros::JvDBGrid1DblClick() {
    PageControl1->setCurrentIndex(1);
}

void TFrmCamareros::release() {
    closeCardReader();
    // done, closeEvent and the destructor all come here, and one closing can pass through several
    // of them. The flag lets only the first reset the dataset, so a later call cannot disturb its
    // next user.
    if (released_ || !ModHotel) return;
    released_ = true;
    Dataset* ds = camareros();
    if (ds->state() == Dataset::State::Edit || ds->state() == Dataset::State::Insert) ds->cancel();
    // The shared dataset goes back to every employee, as the login and the sales screen read it.
    ds->close();
    ds->setSql(everyone);
    try {
        ds->open();
    } catch (const DbError&) {
        // Opened again by its next reader.
    }
}

// Escape and other ways of ending a dialog arrive here without a close event, so the release is
// needed in both places.
void TFrmCamareros::done(int result) {
    release();
    QDialog::done(result);
}

void TFrmCamareros::closeEvent(QCloseEvent* event) {
    release();
    QDialog::closeEvent(event);
}

bool TFrmCamareros::eventFilter(QObject* watched, QEvent* event) {
    // A label has no click signal, so the filter installed in the constructor turns the mouse
    // release into one.
    if (watched == DBImage1 && event->type() == QEvent::MouseButtonRelease) {
        DBImage1Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
