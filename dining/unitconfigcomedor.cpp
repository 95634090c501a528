/*
 * Draws the current room of ModHotel->Salon as a picture with one button per table, and lets the
 * user drag and resize those buttons. The mouse reaches the buttons through eventFilter, which
 * turns a drag into moveTable or resizeTable calls; these mark the table's number in touched_.
 * GuardarPosiciones writes the marked tables to mesa. DibujarSalon throws the buttons and the
 * marks away and reads the room again, so a save has to come before each redraw. The room arrows,
 * the picture buttons and the closing of the window follow that order.
 */
#include "dining/unitconfigcomedor.h"

#include "core/dialogs.h"
#include "core/regconfig.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "db/database.h"
#include "db/dberror.h"
#include "dining/diningroom.h"
#include "dining/tablebutton.h"
#include "widgets/touchbutton.h"

#include "ui_unitconfigcomedor.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMouseEvent>
#include <QSqlQuery>

TFrmConfigComedor* FrmConfigComedor = nullptr;

const QString TFrmConfigComedor::pictureFilter = QStringLiteral(
    "All (*.jpg *.jpeg *.bmp);;JPEG Image File (*.jpg);;JPEG Image File (*.jpeg);;Bitmaps (*.bmp)");

std::function<QString(QWidget*, const QString&)> TFrmConfigComedor::chooseFile = [](QWidget* parent,
                                                                                    const QString& filter) {
    return QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
};

namespace {

// The corner of a table button that resizes it rather than moving it.
constexpr int handleSize = 16;

} // namespace

TFrmConfigComedor::TFrmConfigComedor(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmConfigComedor>()) {
    ui->setupUi(this);
    LabelSalon = ui->LabelSalon;
    Image1 = ui->Image1;
    BtnAnterior = ui->BtnAnterior;
    BtnSiguiente = ui->BtnSiguiente;
    BtnCargar = ui->BtnCargar;
    BtnBorrar = ui->BtnBorrar;
    BtnSalir = ui->BtnSalir;
    setAttribute(Qt::WA_DeleteOnClose);
    connect(BtnSiguiente, &QPushButton::clicked, this, &TFrmConfigComedor::BtnSiguienteClick);
    connect(BtnAnterior, &QPushButton::clicked, this, &TFrmConfigComedor::BtnAnteriorClick);
    connect(BtnCargar, &QPushButton::clicked, this, &TFrmConfigComedor::BtnCargarClick);
    connect(BtnBorrar, &QPushButton::clicked, this, &TFrmConfigComedor::BtnBorrarClick);
    connect(BtnSalir, &QPushButton::clicked, this, [this] { close(); });
    FrmConfigComedor = this;
    FormCreate();
}

// FormClose does its work a single time, so a window that was closed normally does not store again
// here. The save needs the database, hence the test on ModHotel first.
TFrmConfigComedor::~TFrmConfigComedor() {
    // Freed with the rooms window it was opened from, it still keeps what was moved.
    if (ModHotel) FormClose();
    if (FrmConfigComedor == this) FrmConfigComedor = nullptr;
}

// If the rooms cannot be opened, the message is shown and the drawing still runs: it then finds no
// open row and leaves an empty name and an empty room number.
void TFrmConfigComedor::FormCreate() {
    TFrmFunciones::cargartextos(this);
    try {
        dining::openRooms();
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
    }
    DibujarSalon();
}

// The selection goes first, while the buttons still exist, so that selected_ never points to a
// deleted one. Emptying touched_ drops moves that were not stored; callers that want to keep them
// call GuardarPosiciones beforehand.
void TFrmConfigComedor::clear() {
    select(nullptr);
    for (dining::TBoton* b : tables_)
        delete b;
    tables_.clear();
    touched_.clear();
}

dining::TBoton* TFrmConfigComedor::table(const QString& number) const {
    for (dining::TBoton* b : tables_)
        if (b->table() == number) return b;
    return nullptr;
}

void TFrmConfigComedor::DibujarSalon() {
    clear();
    Dataset* rooms = ModHotel->Salon;
    QByteArray picture;
    roomId_.clear();
    if (rooms->isOpen() && !rooms->isEmpty()) {
        roomId_ = rooms->text("id_salon");
        LabelSalon->setText(rooms->text("nombre"));
        picture = rooms->value("imagen").toByteArray();
    } else {
        LabelSalon->clear();
    }
    Image1->setPixmap(dining::roomPicture(picture));
    try {
        // Table '00' is left out because it stands for the sales without a table and has no place
        // on the picture.
        QSqlQuery q = db::run(ModHotel->zeltahotel(),
                              "select num_mesa, disponible, descripcion, esbarra, izq, top, width, height "
                              "from mesa where id_salon = ? and num_mesa <> '00' order by num_mesa",
                              {roomId_});
        int slot = 0;
        while (q.next()) {
            auto* b = new dining::TBoton(
                {q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()},
                dining::freeTablePicture(), Image1);
            b->caption()->move(1, b->caption()->y());
            b->setGeometry(dining::tablePlace(q.value(4), q.value(5), q.value(6), q.value(7), slot));
            // With the filter on the button, its mouse events pass through eventFilter before the
            // button itself sees them.
            b->installEventFilter(this);
            b->show();
            tables_ << b;
        }
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
    }
}

// There is one frame for the whole window: it is made at the first selection, moved for later ones
// and deleted when nothing is selected. Calling this again for the selected table just fits the
// frame to its new geometry, which is how moveTable and resizeTable keep it in step.
void TFrmConfigComedor::select(dining::TBoton* table) {
    selected_ = table;
    if (!table) {
        delete handle_;
        handle_ = nullptr;
        return;
    }
    if (!handle_) {
        handle_ = new QFrame(Image1);
        // The frame lies over the table, so it must let the mouse through; otherwise presses on
        // the table and its corner would stop at the frame.
        handle_->setAttribute(Qt::WA_TransparentForMouseEvents);
        handle_->setStyleSheet("QFrame { border: 2px dashed #ffeb3b; background: transparent; }");
        auto* corner = new QFrame(handle_);
        corner->setObjectName("corner");
        corner->setStyleSheet("QFrame { background: #ffeb3b; border: none; }");
    }
    // Three pixels outside the table on each side: a table of 100 x 60 at (50, 40) gets a frame of
    // 106 x 66 at (47, 37).
    handle_->setGeometry(table->geometry().adjusted(-3, -3, 3, 3));
    handle_->findChild<QFrame*>("corner")->setGeometry(
        handle_->width() - handleSize, handle_->height() - handleSize, handleSize, handleSize);
    handle_->show();
    handle_->raise();
}

void TFrmConfigComedor::moveTable(dining::TBoton* table, const QPoint& topLeft) {
    // A table stays on the room: the place 0 would read back as "not placed".
    const QPoint p(std::max(1, topLeft.x()), std::max(1, topLeft.y()));
    // A press without a real move, or a drag that stays against the edge, leaves the table
    // unmarked and so out of the next save. Dragging to (-12, 40) gives (1, 40).
    if (p == table->pos()) return;
    table->move(p);
    touched_.insert(table->table());
    if (table == selected_) select(table);
}

// Neither side goes below 30 pixels, so a table can still be seen and grabbed: a drag down to 12 x
// 50 gives 30 x 50. As with a move, only a changed size marks the table.
void TFrmConfigComedor::resizeTable(dining::TBoton* table, const QSize& size) {
    const QSize s(std::max(30, size.width()), std::max(30, size.height()));
    if (s == table->size()) return;
    table->resize(s);
    touched_.insert(table->table());
    if (table == selected_) select(table);
}

// Press, drag and release of the left button are consumed here, so the table button does not react
// as a button while it is being arranged. Other events, and those of other objects, go on to
// QDialog.
bool TFrmConfigComedor::eventFilter(QObject* watched, QEvent* event) {
    auto* table = qobject_cast<dining::TBoton*>(watched);
    if (!table || !tables_.contains(table)) return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton) break;
        select(table);
        const QPoint at = e->position().toPoint();
        // Both coordinates must lie in the last 16 pixels. On a table of 80 x 60 a press at (70,
        // 50) resizes, while one at (70, 20) moves.
        drag_ = at.x() >= table->width() - handleSize && at.y() >= table->height() - handleSize ? Drag::Resize
                                                                                                : Drag::Move;
        // Screen coordinates are used because the table moves under the pointer; positions
        // relative to the table would shift with each step of the drag.
        dragStart_ = e->globalPosition().toPoint();
        startGeometry_ = table->geometry();
        return true;
    }
    case QEvent::MouseMove: {
        if (drag_ == Drag::None) break;
        // The distance is measured from the press, not from the previous event, and added to the
        // starting geometry. Limits applied on the way therefore do not add up: coming back to the
        // starting point restores the starting place.
        const QPoint delta = static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - dragStart_;
        if (drag_ == Drag::Move)
            moveTable(table, startGeometry_.topLeft() + delta);
        else
            resizeTable(table, startGeometry_.size() + QSize(delta.x(), delta.y()));
        return true;
    }
    case QEvent::MouseButtonRelease:
        drag_ = Drag::None;
        return true;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmConfigComedor::GuardarPosiciones() {
    for (dining::TBoton* b : tables_) {
        if (!touched_.contains(b->table())) continue;
        const QRect g = b->geometry();
        try {
            db::run(ModHotel->zeltahotel(),
                    "update mesa set izq = ?, top = ?, width = ?, height = ? where num_mesa = ?",
                    {QString::number(g.x()), QString::number(g.y()), g.width(), g.height(), b->table()});
            // A table loses its mark only once its update succeeded, so one that failed is tried
            // again by the next save while the room stays drawn.
            touched_.remove(b->table());
        } catch (const DbError&) {
            // One table that cannot be stored does not keep the others from being stored.
        }
    }
}

// Positions are stored before the step because the redraw empties touched_. When stepRoom answers
// false the drawing stays and just the selection is gone.
void TFrmConfigComedor::moveRoom(int step) {
    GuardarPosiciones();
    select(nullptr);
    if (dining::stepRoom(step)) DibujarSalon();
}

void TFrmConfigComedor::BtnSiguienteClick() {
    moveRoom(1);
}

void TFrmConfigComedor::BtnAnteriorClick() {
    moveRoom(-1);
}

// What is stored is a BMP whatever was chosen. A .bmp file, in any letter case, is kept byte for
// byte after a trial decode; another file is read as JPEG and converted to a 32-bit BMP. A
// cancelled choice or a picture that cannot be read leaves the room unchanged.
void TFrmConfigComedor::BtnCargarClick() {
    if (roomId_.isEmpty() || !chooseFile) return;
    const QString file = chooseFile(this, pictureFilter);
    if (file.isEmpty()) return;
    QByteArray bytes;
    if (QFileInfo(file).suffix().toUpper() == "BMP") {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) return;
        bytes = f.readAll();
        if (QImage::fromData(bytes).isNull()) return;
    } else {
        QImageReader reader(file, "JPG");
        const QImage image = reader.read();
        if (image.isNull()) return;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.convertToFormat(QImage::Format_RGB32).save(&buffer, "BMP");
    }
    storePicture(bytes);
}

void TFrmConfigComedor::BtnBorrarClick() {
    if (roomId_.isEmpty()) return;
    // A null value that still carries the byte array type, which clears the picture column rather
    // than storing data in it.
    storePicture(QVariant(QMetaType(QMetaType::QByteArray)));
}

void TFrmConfigComedor::storePicture(const QVariant& picture) {
    Dataset* rooms = ModHotel->Salon;
    // The redraw at the end would lose moves that are not stored yet. If storing the picture
    // fails, the edit is cancelled and the current drawing stays.
    GuardarPosiciones();
    try {
        rooms->edit();
        rooms->setValue("imagen", picture);
        rooms->post();
    } catch (const DbError& e) {
        rooms->cancel();
        dialogs::ShowMessage(dialogs::failureText(e));
        return;
    }
    DibujarSalon();
}

// Closing can arrive more than once, since QDialog's own closeEvent calls reject and the
// destructor comes here too; closed_ lets only the first call save.
void TFrmConfigComedor::FormClose() {
    if (closed_) return;
    closed_ = true;
    GuardarPosiciones();
}

void TFrmConfigComedor::closeEvent(QCloseEvent* event) {
    FormClose();
    QDialog::closeEvent(event);
}

// The Escape key ends a dialog through reject without a close event, so the save has to hang here
// as well.
void TFrmConfigComedor::reject() {
    FormClose();
    QDialog::reject();
}
