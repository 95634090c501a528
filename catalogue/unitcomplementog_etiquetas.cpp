// Bar-code labels of the articles found or edited, and the article's pictures.
#include "catalogue/unitcomplementog.h"

#include "core/dialogs.h"
#include "core/labellist.h"
#include "core/mainwindowstate.h"
#include "core/typednumbers.h"
#include "core/unitfunciones_text.h"
#include "core/unitmodhotel.h"
#include "core/unitmodzelta.h"
#include "db/database.h"
#include "db/datasetmodel.h"
#include "db/dberror.h"
#include "db/sqltransaction.h"
#include "printing/unitfunciones_print.h"
#include "widgets/touchbutton.h"

#include "ui_unitcomplementog.h"

#include <QBuffer>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QInputDialog>
#include <QLabel>
#include <QLocale>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Insert counts as well as Edit, so a new article that was never saved is treated like one being
// changed.
bool editing(const Dataset& d) {
    return d.state() == Dataset::State::Edit || d.state() == Dataset::State::Insert;
}

QSqlDatabase shop() {
    return ModHotel->zeltahotel();
}

// Ownership goes to parent, so callers keep a pointer just for buttons they must connect or change
// later. The object name lets the widget be found by name.
TouchButton* button(const QString& text, const char* name, QWidget* parent) {
    auto* b = new TouchButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setMinimumHeight(48);
    return b;
}

// Encodes into memory: the buffer writes straight into bytes. A null image cannot be saved, so it
// comes back as an empty array, which applyPictureChange reads as "no web picture".
QByteArray bitmapBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// "-" and each of colour, size, lot and expiry that is present.
QString variationText(const QString& color, const QString& talla, const QString& lote,
                      const QDate& caducidad) {
    // Starts as a null string and stays null when nothing is appended; writeLabel relies on that
    // to leave campo6 alone. Colour "Rojo" and size "M" without lot or date give "-Rojo-M".
    QString text;
    for (const QString& part : {color, talla, lote})
        if (!part.isEmpty()) text += "-" + part;
    // A null date in the database arrives here as an invalid QDate and adds nothing.
    if (caducidad.isValid()) text += "-" + TFrmFunciones::printedDate(caducidad);
    return text;
}

// The patterns come from the image formats this Qt installation can read, so the dialog offers
// what QImageReader is able to try. With bmp and png alone it would be "All images (*.bmp *.png)".
QString imageFilter() {
    QStringList patterns;
    for (const QByteArray& f : QImageReader::supportedImageFormats())
        patterns << "*." + QString::fromLatin1(f);
    return "All images (" + patterns.join(' ') + ")";
}

} // namespace

// Adds widgets to three pages that already exist in the form, so the form's layouts and
// contenedor2 must be in place before it runs. It finishes by emptying the label list, which needs
// BtnContadorEtiquetas to exist.
void TFrmComplementoG::buildLabelPanel() {
    // ----- the label panel under the search
    auto* panel = new QGridLayout;
    panel->addWidget(new QLabel("Número de etiquetas por cada producto:", ui->tabbuscador), 0, 0);
    spinetiquetas = new QSpinBox(ui->tabbuscador);
    spinetiquetas->setObjectName("spinetiquetas");
    // Zero is allowed and makes GenerarEtiquetasClick add no rows for an article, unless the stock
    // box decides the number instead.
    spinetiquetas->setRange(0, 9999);
    spinetiquetas->setValue(1);
    panel->addWidget(spinetiquetas, 0, 1);
    checkstocketiquetas = new QCheckBox("Número de etiquetas = cantidad en stock", ui->tabbuscador);
    checkstocketiquetas->setObjectName("checkstocketiquetas");
    panel->addWidget(checkstocketiquetas, 0, 2, 1, 2);
    TouchButton* generar = button("Generar Etiquetas", "BtnGenerarEtiquetas", ui->tabbuscador);
    BtnContadorEtiquetas = button("0", "BtnContadorEtiquetas", ui->tabbuscador);
    BtnContadorEtiquetas->setMinimumWidth(60);
    TouchButton* imprimir = button("Imprimir Etiquetas", "AdvGlowButton4", ui->tabbuscador);
    TouchButton* reiniciar =
        button("Reiniciar la Lista de Etiquetas", "BtnReiniciarEtiquetas", ui->tabbuscador);
    panel->addWidget(generar, 1, 0);
    panel->addWidget(BtnContadorEtiquetas, 1, 1);
    panel->addWidget(imprimir, 1, 2);
    panel->addWidget(reiniciar, 1, 3);
    // The cast is unchecked: the page's layout in the form must remain a vertical box, or this
    // call has undefined behaviour. The same holds for the grid of tabdatosInner and the vertical
    // box of tabimagenes below.
    static_cast<QVBoxLayout*>(ui->tabbuscador->layout())->addLayout(panel);
    connect(generar, &QPushButton::clicked, this, &TFrmComplementoG::GenerarEtiquetasClick);
    connect(imprimir, &QPushButton::clicked, this, &TFrmComplementoG::AdvGlowButton4Click);
    connect(reiniciar, &QPushButton::clicked, this, &TFrmComplementoG::ReiniciarEtiquetasClick);

    // ----- the picture on "Datos Basicos"
    auto* datos = static_cast<QGridLayout*>(ui->tabdatosInner->layout());
    auto* fotos = new QHBoxLayout;
    imagenarticulo = new QLabel(ui->tabdatosInner);
    imagenarticulo->setObjectName("imagenarticulo");
    imagenarticulo->setFixedSize(150, 150);
    imagenarticulo->setFrameShape(QFrame::Box);
    imagenarticulo->setAlignment(Qt::AlignCenter);
    // Mouse and other events of the label pass through this window's eventFilter, because a QLabel
    // has no clicked signal of its own.
    imagenarticulo->installEventFilter(this);
    fotos->addWidget(imagenarticulo);
    auto* fotoBotones = new QGridLayout;
    TouchButton* cargar = button("Cargar Imagen", "BtnCargarImagen", ui->tabdatosInner);
    TouchButton* eliminar = button("Eliminar Imagen", "BtnEliminarImagen", ui->tabdatosInner);
    TouchButton* exportar = button("Exportar Imagen", "BtnExportarImagen", ui->tabdatosInner);
    BtnMarcaAgua = button("Marca de agua", "BtnMarcaAgua", ui->tabdatosInner);
    TouchButton* etiqueta = button("Etiqueta", "BtnEtiqueta", ui->tabdatosInner);
    fotoBotones->addWidget(cargar, 0, 0);
    fotoBotones->addWidget(eliminar, 0, 1);
    fotoBotones->addWidget(exportar, 1, 0);
    fotoBotones->addWidget(BtnMarcaAgua, 1, 1);
    fotoBotones->addWidget(etiqueta, 2, 0);
    fotos->addLayout(fotoBotones);
    fotos->addStretch();
    // rowCount() is the first row after the existing ones, so the picture and its buttons land
    // below the form's fields, four columns wide.
    datos->addLayout(fotos, datos->rowCount(), 0, 1, 4);
    // The file is looked for at the moment the panel is built. MarcaAguaClick still tests that it
    // can be read, as existing is not the same as being a valid picture.
    BtnMarcaAgua->setVisible(QFileInfo::exists(watermarkFile()));
    connect(cargar, &QPushButton::clicked, this, &TFrmComplementoG::CargarImagenClick);
    connect(eliminar, &QPushButton::clicked, this, &TFrmComplementoG::EliminarImagenClick);
    connect(exportar, &QPushButton::clicked, this, &TFrmComplementoG::ExportarImagenClick);
    connect(BtnMarcaAgua, &QPushButton::clicked, this, &TFrmComplementoG::MarcaAguaClick);
    connect(etiqueta, &QPushButton::clicked, this, &TFrmComplementoG::EtiquetaClick);

    // ----- the extra web-shop pictures on "Imagenes"
    delete ui->imagenesLayoutLbl;
    auto* imagenes = static_cast<QVBoxLayout*>(ui->tabimagenes->layout());
    gridimagenes = new QTableView(ui->tabimagenes);
    gridimagenes->setObjectName("gridimagenes");
    imagenes->addWidget(gridimagenes);
    TouchButton* anadir = button("Añadir Imagen", "BtnAnadirImagen", ui->tabimagenes);
    imagenes->addWidget(anadir, 0, Qt::AlignLeft);
    connect(anadir, &QPushButton::clicked, this, &TFrmComplementoG::AnadirImagenClick);
    // Column 2 is "eliminar" in the field list that loadImagenes gives to showGrid. If the order
    // of that list changes, this number must change with it, or clicks on another column would
    // delete pictures.
    connect(gridimagenes, &QTableView::clicked, this, [this](const QModelIndex& i) {
        if (i.column() == 2) eliminarImagenExtra(i.row());
    });
    connect(contenedor2, &QTabWidget::currentChanged, this, [this] {
        if (contenedor2->currentWidget() == ui->tabimagenes) loadImagenes();
    });
    // A calculated field gives the rows a cell with the text "Eliminar", which serves as a delete
    // button through the click handler above.
    ModHotel->productoimgs->addCalculatedField("eliminar",
                                               [](const Dataset&) -> QVariant { return "Eliminar"; });

    // The list starts empty when the window opens.
    ReiniciarEtiquetasClick();
}

// ---------------------------------------------------------------- labels

void TFrmComplementoG::writeLabel(const QString& codbarras, const QString& variation) {
    // Name, prices and weight are read from the row article() stands on, not from a key, so the
    // caller must have located the article first. The label list must be open too, since one call
    // appends and posts one row.
    Dataset& a = article();
    Dataset& labels = *ModHotel->Auxiliar;
    QSqlQuery family =
        db::run(shop(), "select tipo_comg, imagen from tipo_comg where id_tipo_comg = ? limit 1",
                {a.value("id_tipo_comg")});
    // An article whose family is not found still gets its label, with campo4 and foto1 null.
    const bool known = family.next();
    labellist::append(labels);
    labels.setValue("campo1", codbarras);
    labels.setValue("campo2", a.value("idinterno"));
    labels.setValue("campo3", a.value("complementog"));
    labels.setValue("campo4", known ? family.value(0) : QVariant());
    labels.setValue("campo5", a.value("id_complementog"));
    labels.setValue("foto1", known ? family.value(1) : QVariant());
    labels.setValue("campo7", a.value("unidad"));
    labels.setValue("campo8", a.value("descripcion"));
    labels.setValue("real1", a.value("pvp"));
    labels.setValue("real2", a.value("peso"));
    labels.setValue("real3", a.value("pvr"));
    // Null and empty differ here: null leaves campo6 as the append made it, while an empty string
    // would be stored.
    if (!variation.isNull()) labels.setValue("campo6", variation);
    labels.post();
}

// Key and the current row of article() must be the same article: the queries use the key, but
// writeLabel and the fallback bar code read the row. GenerarEtiquetasClick ensures this with
// locateArticle. An article with variations gets labels for them and none for itself.
void TFrmComplementoG::addArticleLabels(const QString& key, int copies) {
    Dataset& a = article();
    // The left joins keep the article's row when it has no colour or size; the missing name is
    // null and variationText skips it.
    QSqlQuery own =
        db::run(shop(),
                "select co.nombre, ta.nombre from complementog c left join colores co on co.id_color "
                "= c.id_color left join tallas ta on ta.id_talla = c.id_talla where "
                "c.id_complementog = ? limit 1",
                {key});
    const QString ownText =
        own.next() ? variationText(own.value(0).toString(), own.value(1).toString(), {}, {}) : QString();
    struct Variation {
        QString codbarras, text;
    };
    // The variations are read once and kept, so several copies do not repeat the query.
    QList<Variation> variations;
    QSqlQuery v =
        db::run(shop(),
                "select v.codbarras, co.nombre, ta.nombre, v.lote, v.caducidad from variaciones v left "
                "join colores co on co.id_color = v.id_color left join tallas ta on ta.id_talla = "
                "v.id_talla where v.id_complementog = ? order by v.id",
                {key});
    while (v.next())
        variations << Variation{v.value(0).toString(),
                                variationText(v.value(1).toString(), v.value(2).toString(),
                                              v.value(3).toString(), v.value(4).toDate())};
    // Copies repeat the whole set rather than one label at a time: variations A and B with two
    // copies come out as A, B, A, B. With zero copies nothing is written.
    for (int copy = 0; copy < copies; ++copy) {
        if (variations.isEmpty()) writeLabel(a.text("codbarras"), ownText);
        // A variation without a bar code of its own is labelled with the article's code, but keeps
        // its own text.
        for (const Variation& each : variations)
            writeLabel(each.codbarras.isEmpty() ? a.text("codbarras") : each.codbarras, each.text);
    }
}

// Adds labels for the complete result list, whatever row is selected, to those already collected;
// ReiniciarEtiquetasClick is what empties the list. The keys are gathered before the loop, so
// moving article() cannot disturb the walk.
void TFrmComplementoG::GenerarEtiquetasClick() {
    QStringList keys;
    try {
        keys = resultados->allKeys();
    } catch (const DbError& e) {
        dialogs::alert(dialogs::failureText(e));
        return;
    }
    Dataset& labels = *ModHotel->Auxiliar;
    Dataset& a = article();
    // Walking the results moves the edited article: it is saved or cancelled first.
    if (editing(a)) {
        dialogs::ShowMessage("Guarde primero el registro");
        return;
    }
    // The loop leaves article() on the last article it located, so the one on screen is remembered
    // here and located again at the end.
    const QString shownKey = a.text("id_complementog");
    try {
        labellist::open(labels);
        for (const QString& key : keys) {
            // A key that can no longer be located is skipped and the rest continue. Going on
            // without the check would label whatever article is current.
            if (!locateArticle(key)) continue;
            // The typed number applies unless the stock box is ticked, in which case it is
            // replaced article by article.
            int n = spinetiquetas->value();
            if (checkstocketiquetas->isChecked()) {
                // An article whose stock is not kept has no quantity to label.
                const double stock =
                    a.text("inventario") != "S"
                        ? 0
                        : db::scalar(shop(),
                                     "select coalesce(sum(cantidad), 0) from almacen_complementg "
                                     "where id_complementog = ?",
                                     {key})
                              .toDouble();
                // Fractions are dropped and negative stock counts as none: 3.7 gives 3 labels, 0.9
                // gives 0 and -2 gives 0.
                n = std::max(0, int(std::trunc(stock)));
            }
            // One article's labels are written together.
            db::writeTransaction(shop(), [&] {
                SqlTransaction write(shop());
                addArticleLabels(key, n);
                write.commit();
                BtnContadorEtiquetas->setText(QString::number(labellist::count(shop())));
                // Lets the counter repaint during a long run. User input is held back, so a second
                // click on a button cannot enter this loop while it is moving the article and the
                // label list.
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            });
        }
    } catch (const DbError& e) {
        // The error ends the loop, but labels of earlier articles are already committed and stay
        // in the list. The two lines below run in this case too, so the article and the counter
        // match the real state.
        dialogs::alert(dialogs::failureText(e));
    }
    locateArticle(shownKey);
    BtnContadorEtiquetas->setText(QString::number(labellist::count(shop())));
}

// Prints whatever the list holds at this moment and does not clear it, so the same labels can be
// printed again. etiquetasDe calls it as its printing step and does the clearing itself.
void TFrmComplementoG::AdvGlowButton4Click() {
    Dataset& labels = *ModHotel->Auxiliar;
    try {
        labellist::open(labels);
    } catch (const DbError& e) {
        dialogs::alert(dialogs::failureText(e));
        return;
    }
    // ModZelta may be null, and then the report is called without company data. When the dataset
    // exists it is opened on first use.
    Dataset* empresa = ModZelta ? ModZelta->empresa : nullptr;
    if (empresa && !empresa->isOpen()) empresa->open();
    TFrmFunciones::LLamaReports("CodBarras", false, empresa, nullptr, &labels);
}

// Empties the stored list first and then reopens the dataset, which would otherwise go on showing
// rows that are gone. A closed dataset is left closed, as the methods that write or print open it
// themselves.
void TFrmComplementoG::ReiniciarEtiquetasClick() {
    try {
        labellist::reset(shop());
        if (ModHotel->Auxiliar->isOpen()) labellist::open(*ModHotel->Auxiliar);
    } catch (const DbError& e) {
        dialogs::alert(dialogs::failureText(e));
    }
    // The number is counted in the database rather than set to 0, so after a failed reset the
    // button shows what is still there.
    BtnContadorEtiquetas->setText(QString::number(labellist::count(shop())));
}

void TFrmComplementoG::EtiquetaClick() {
    // With both rows negative, etiquetasDe falls through to the article itself.
    etiquetasDe(-1, -1);
}

// Prints labels at once for a variation, a lot or the article. A variationRow of 0 or more wins,
// then lotRow, then the article. It uses the same list as the search page and resets it before and
// after, so labels collected there are dropped.
void TFrmComplementoG::etiquetasDe(int variationRow, int lotRow) {
    Dataset& a = article();
    Dataset* source = variationRow >= 0 ? qctallas : lotRow >= 0 ? ModHotel->caducidades : &a;
    // The chosen dataset must be in Browse, so that the labels carry saved values and not
    // half-typed ones. The article needs a current row in the other two cases also, since
    // writeLabel takes name and price from it.
    if (!source->isOpen() || source->state() != Dataset::State::Browse || a.recNo() < 0) {
        dialogs::ShowMessage("Guarde primero el registro");
        return;
    }
    ReiniciarEtiquetasClick();
    QInputDialog box(this);
    box.setWindowTitle("Cantidad");
    box.setLabelText("Número de etiquetas");
    box.setTextValue("1");
    // Closing the box without accepting counts as the proposed answer 1, so it does not stop the
    // printing. An accepted answer still has to pass the check below.
    const QString answer = dialogs::runModal(&box) == QDialog::Accepted ? box.textValue().trimmed() : "1";
    const auto copies = typednumbers::ask(
        answer, {"Número de etiquetas", 0, 9999, typednumbers::Negative::Refused, true, false});
    // No value means the answer was not accepted as a number from 0 to 9999; nothing is written or
    // printed.
    if (!copies) return;
    try {
        labellist::open(*ModHotel->Auxiliar);
        // The copies are written in one transaction, so a failure part of the way does not commit
        // a partial set, and the return in the catch keeps it from being printed.
        db::writeTransaction(shop(), [&] {
            SqlTransaction write(shop());
            for (int i = 0; i < int(*copies); ++i) {
                // valueAt reads the clicked row directly and leaves the dataset's current row
                // where it was.
                if (variationRow >= 0) {
                    const QString text =
                        variationText(qctallas->valueAt(variationRow, "nomcolor").toString(),
                                      qctallas->valueAt(variationRow, "nomtalla").toString(), {}, {});
                    writeLabel(qctallas->valueAt(variationRow, "codbarras").toString(), text);
                } else if (lotRow >= 0) {
                    Dataset* lots = ModHotel->caducidades;
                    writeLabel(lots->valueAt(lotRow, "codbarras").toString(),
                               variationText({}, {}, lots->valueAt(lotRow, "lote").toString(),
                                             lots->valueAt(lotRow, "caducidad").toDate()));
                } else {
                    // The null text leaves campo6 unset; unlike addArticleLabels, this path does
                    // not look up the article's own colour and size.
                    writeLabel(a.text("codbarras"), QString());
                }
            }
            write.commit();
        });
    } catch (const DbError& e) {
        dialogs::alert(dialogs::failureText(e));
        return;
    }
    // Printing has to come before the reset, because the report reads the very list that the reset
    // empties.
    AdvGlowButton4Click();
    ReiniciarEtiquetasClick();
}

// ---------------------------------------------------------------- pictures

QString TFrmComplementoG::watermarkFile() {
    return QDir(MainWindowState::programDir()).filePath("watermark.bmp");
}

// Turns an article name into a file name to propose. Letters in QChar's sense stay, accents
// included, and other signs become underscores: "Café 1/2" gives "Café 1_2".
QString TFrmComplementoG::safeFileName(const QString& name) {
    QString out;
    for (const QChar c : name)
        out += (c.isLetterOrNumber() || c == ' ' || c == '-' || c == '_' || c == '.') ? c : QChar('_');
    // Never a hidden file or a step up the folders.
    while (out.startsWith('.'))
        out.remove(0, 1);
    out = out.trimmed();
    // A name made up of dots, such as "...", has nothing left by now and becomes "imagen", so the
    // proposal is not just an extension.
    return out.isEmpty() ? QStringLiteral("imagen") : out;
}

// Shrinks to at most 300 by 300 with the proportions kept, and never enlarges. Width goes first
// and height is tested on the reduced value: 1200x800 gives 300x200, while 600x1500 becomes
// 300x750 and then 120x300.
QSize TFrmComplementoG::fitted(QSize size) {
    int w = size.width(), h = size.height();
    if (w > 300) {
        h = int(std::trunc(double(h) * 300 / w));
        w = 300;
    }
    if (h > 300) {
        w = int(std::trunc(double(w) * 300 / h));
        h = 300;
    }
    // Truncation can reach zero on very long pictures: 4000x5 gives a height of 0.375, cut to 0.
    // Scaling to a zero side would produce a null image, hence the minimum of 1.
    return {std::max(1, w), std::max(1, h)};
}

// Works on a converted copy, so the caller's picture is unchanged. Both images are brought to
// RGB888, three bytes per pixel without alpha, which is what the px * 3 + c indexing below depends
// on.
QImage TFrmComplementoG::watermarked(const QImage& picture, const QImage& mark) {
    QImage out = picture.convertToFormat(QImage::Format_RGB888);
    const QImage m = mark.convertToFormat(QImage::Format_RGB888);
    // Places the mark in the lower right corner, 10 pixels from both edges. A 300x200 picture with
    // a 100x40 mark gives left 190 and top 150. A mark too large for the picture gives negative
    // values, which the loops skip.
    const int left = out.width() - 10 - m.width(), top = out.height() - 10 - m.height();
    for (int y = 0; y < m.height(); ++y) {
        const int py = top + y;
        // What falls outside the picture is clipped.
        if (py < 0 || py >= out.height()) continue;
        // The row address is asked for line by line, because QImage pads its rows and width times
        // three is not always the distance between them.
        uchar* row = out.scanLine(py);
        const uchar* markRow = m.constScanLine(y);
        for (int x = 0; x < m.width(); ++x) {
            const int px = left + x;
            if (px < 0 || px >= out.width()) continue;
            // Half picture and half mark per colour byte, with the fraction cut off: 200 and 101
            // give 150.5, stored as 150. The result cannot leave 0 to 255.
            for (int c = 0; c < 3; ++c)
                row[px * 3 + c] = uchar(std::trunc(0.5 * row[px * 3 + c] + 0.5 * markRow[x * 3 + c]));
        }
    }
    return out;
}

// Returns a null image when the dataset is closed, has no row, or holds bytes that cannot be
// decoded. Callers need just the one isNull test for these cases.
QImage TFrmComplementoG::articlePicture() const {
    Dataset* p = ModHotel->complementogimg;
    if (!p->isOpen() || p->recNo() < 0) return {};
    return QImage::fromData(p->value("imagen").toByteArray());
}

void TFrmComplementoG::setArticlePicture(const QImage& picture) {
    Dataset& a = article();
    Dataset* p = ModHotel->complementogimg;
    // The article goes into edit although none of its own fields changes here, so the new picture
    // waits for the article to be saved.
    if (!editing(a)) a.edit();
    // An article without a picture row gets one, tied to it by its key; an existing row is edited.
    // A row already in edit or insert is left in that state, so several picture changes before a
    // save build on each other.
    if (!p->isOpen() || p->recNo() < 0) {
        if (!p->isOpen()) p->open();
        p->append();
        p->setValue("id_complementog", a.text("id_complementog"));
    } else if (!editing(*p)) {
        p->edit();
    }
    // Removing a picture stores null in the row and does not delete the row.
    p->setValue("imagen", picture.isNull() ? QVariant() : QVariant(bitmapBytes(picture)));
    showPicture();
}

void TFrmComplementoG::showPicture() {
    const QImage picture = articlePicture();
    // The stored image is shown as it is in the dataset, saved or not. It is scaled to the label
    // with its proportions kept, so a picture that is not square leaves a margin.
    if (picture.isNull())
        imagenarticulo->clear();
    else
        imagenarticulo->setPixmap(QPixmap::fromImage(
            picture.scaled(imagenarticulo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// Returns an empty string when the user cancels, and callers take that as "do nothing". Opening
// demands an existing file, while saving accepts a new name.
QString TFrmComplementoG::askFile(bool save, const QString& filter, const QString& proposed) {
    QFileDialog dialog(this, save ? "Exportar Imagen" : "Cargar Imagen");
    dialog.setNameFilter(filter);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!proposed.isEmpty()) dialog.selectFile(proposed);
    if (dialogs::runModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

void TFrmComplementoG::CargarImagenClick() {
    Dataset& a = article();
    if (!a.isOpen() || a.recNo() < 0) return;
    const QString file = askFile(false, imageFilter(), {});
    if (!file.isEmpty()) cargarImagen(file);
}

// Replaces the article's picture from a file. A file that cannot be decoded is reported and leaves
// the present picture and any pending change as they were.
bool TFrmComplementoG::cargarImagen(const QString& file) {
    QImageReader reader(file);
    const QImage loaded = reader.read();
    if (loaded.isNull()) {
        dialogs::ShowMessage(file + ": " + reader.errorString());
        return false;
    }
    // The full picture goes to the web shop and the small copy to the tills, both when the article is saved.
    webPicture_ = webOriginal_ = bitmapBytes(loaded);
    pictureChanged_ = true;
    // fitted has already worked out both sides, so the ratio is ignored here; keeping it would
    // make Qt round a second time and could miss the calculated size.
    setArticlePicture(loaded.scaled(fitted(loaded.size()), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return true;
}

void TFrmComplementoG::EliminarImagenClick() {
    Dataset& a = article();
    if (!a.isOpen() || a.recNo() < 0) return;
    webPicture_.clear();
    webOriginal_.clear();
    // The set flag with empty bytes is the signal for a deletion: applyPictureChange then removes
    // the web row and inserts none. Without the flag it would return at once and the web picture
    // would stay.
    pictureChanged_ = true;
    setArticlePicture({});
}

// Exports the picture held in complementogimg, not the web shop's copy in productoimg.
void TFrmComplementoG::ExportarImagenClick() {
    Dataset& a = article();
    if (!a.isOpen() || a.recNo() < 0 || articlePicture().isNull()) return;
    const QString file = askFile(true, "Bitmaps (*.bmp)", safeFileName(a.text("complementog")) + ".bmp");
    if (!file.isEmpty()) exportarImagen(file);
}

// The data is written as BMP whatever extension the file name has. False means there was no
// picture or it could not be saved.
bool TFrmComplementoG::exportarImagen(const QString& file) {
    const QImage picture = articlePicture();
    if (picture.isNull()) return false;
    if (!picture.save(file, "BMP")) {
        dialogs::ShowMessage(file);
        return false;
    }
    return true;
}

void TFrmComplementoG::MarcaAguaClick() {
    Dataset& a = article();
    if (!a.isOpen() || a.recNo() < 0 || articlePicture().isNull()) return;
    const QImage mark(watermarkFile());
    if (mark.isNull()) return;
    // The mark is always blended into the unmarked original, never into a marked copy.
    QByteArray original = webOriginal_;
    // With no pending change the source is the stored web picture. With one, webOriginal_ already
    // holds the newer, unsaved original and the database is not asked.
    if (!pictureChanged_) {
        try {
            // Rows that have no separate original fall back to the picture itself.
            original =
                db::scalar(shop(), "select coalesce(original, imagen) from productoimg where id = ? limit 1",
                           {a.text("id_complementog")})
                    .toByteArray();
        } catch (const DbError& e) {
            dialogs::alert(dialogs::failureText(e));
            return;
        }
    }
    QImage source = QImage::fromData(original);
    // Without a usable web picture the article's own picture takes its place, and its bytes become
    // the original to be stored.
    if (source.isNull()) {
        source = articlePicture();
        original = bitmapBytes(source);
    }
    const QImage marked = watermarked(source, mark);
    // The unmarked original is kept beside the marked copy. Pressing the button again starts from
    // it, so the mark does not grow stronger with repeated use.
    webOriginal_ = original;
    webPicture_ = bitmapBytes(marked);
    pictureChanged_ = true;
    setArticlePicture(marked);
}

// Carries the pending web picture to productoimg for the article now current, and does nothing
// when no change is pending.
void TFrmComplementoG::applyPictureChange() {
    if (!pictureChanged_) return;
    const QString key = article().text("id_complementog");
    try {
        db::writeTransaction(shop(), [&] {
            SqlTransaction write(shop());
            // Deleting first covers replacement, removal and a first picture with the same
            // statements. The transaction joins both steps, so the old picture is not lost if the
            // insert fails.
            db::run(shop(), "delete from productoimg where id = ?", {key});
            if (!webPicture_.isEmpty())
                db::run(shop(), "insert into productoimg (id, imagen, original) values (?, ?, ?)",
                        {key, webPicture_, webOriginal_});
            write.commit();
        });
    } catch (const DbError& e) {
        dialogs::alert(dialogs::failureText(e));
    }
    pictureChanged_ = false;
    webPicture_.clear();
    webOriginal_.clear();
}

void TFrmComplementoG::loadImagenes() {
    const QString key = article().text("id_complementog");
    pictureChanged_ = false;
    webPicture_.clear();
    webOriginal_.clear();
    Dataset* p = ModHotel->complementogimg;
    // A pending edit has to be ended before the dataset is closed and pointed at another article's
    // row.
    if (editing(*p)) p->cancel();
    p->close();
    p->setSql("select * from complementogimg where id_complementog = ?");
    p->setParams({key});
    p->open();
    showPicture();
    // The extra pictures are read again just when the article changes. anadirImagen and
    // eliminarImagenExtra refresh the dataset themselves, so it does not go stale through them.
    if (picturesOf_ == key && ModHotel->productoimgs->isOpen()) return;
    Dataset* extra = ModHotel->productoimgs;
    extra->close();
    // Adding 0 sorts the ids as numbers, so 10 comes after 9 and not after 1.
    extra->setSql("select * from productoimgs where id_complementog = ? order by 0 + id");
    extra->setParams({key});
    extra->open();
    // Remembered after a successful open, so a failed read is tried again on the next call.
    picturesOf_ = key;
    showGrid(gridimagenes, extra, {"id", "extension", "eliminar"}, {"Id", "Extensión", "Eliminar"});
}

void TFrmComplementoG::AnadirImagenClick() {
    if (article().text("id_complementog").isEmpty()) return;
    const QString file = askFile(false, imageFilter(), {});
    if (!file.isEmpty()) anadirImagen(file);
}

bool TFrmComplementoG::anadirImagen(const QString& file) {
    const QString key = article().text("id_complementog");
    QImageReader reader(file);
    // Decoding here just proves that the file is a picture; the decoded image is not stored.
    const QImage loaded = reader.read();
    if (loaded.isNull()) {
        dialogs::ShowMessage(file + ": " + reader.errorString());
        return false;
    }
    QFile bytes(file);
    if (!bytes.open(QIODevice::ReadOnly)) return false;
    // The file's own bytes go to the database, so format and quality stay as they were, unlike the
    // main picture, which is turned into BMP.
    const QByteArray data = bytes.readAll();
    // Takes the part after the last dot, at most four characters, and puts the dot back:
    // "foto.jpeg" gives ".jpeg".
    const QString extension = "." + QFileInfo(file).suffix().left(4);
    try {
        db::writeTransaction(shop(), [&] {
            SqlTransaction write(shop());
            // Numbers run per article, one above the highest: ids 1, 2 and 5 give 6, and no
            // pictures give 1. The lock holds the rows read until the transaction ends, which is
            // why the number is taken inside it.
            const int next =
                db::scalar(shop(),
                           "select coalesce(max(0 + id), 0) + 1 from productoimgs where id_complementog = ? "
                           "for update",
                           {key})
                    .toInt();
            db::run(shop(),
                    "insert into productoimgs (id, id_complementog, extension, imagen) values (?, ?, ?, ?)",
                    {QString::number(next), key, extension, data});
            write.commit();
            ModHotel->productoimgs->refresh();
        });
    } catch (const DbError& e) {
        dialogs::alert(dialogs::failureText(e));
        return false;
    }
    return true;
}

void TFrmComplementoG::eliminarImagenExtra(int row) {
    Dataset* extra = ModHotel->productoimgs;
    if (!extra->isOpen() || row < 0 || row >= extra->recordCount()) return;
    try {
        // Both columns are needed, because the ids start again at 1 for another article and the id
        // alone would delete other articles' pictures.
        db::run(shop(), "delete from productoimgs where id_complementog = ? and id = ?",
                {extra->valueAt(row, "id_complementog"), extra->valueAt(row, "id")});
        extra->refresh();
    } catch (const DbError& e) {
        dialogs::alert(dialogs::failureText(e));
    }
}
