/*
 * Edits what one article combines with, from a snapshot of the current row of
 * ModHotel->complementog taken as the dialog opens. buscar fills qcandidatos with possible
 * partners; picking one writes a combinados row at once or, for kind "1", opens a panel whose
 * acceptance runs generate or change, as editMode tells. Those writes run inside
 * db::writeTransaction, and qcombinados is read again afterwards. The kind and the limit go
 * another way: into the shared article dataset, posted by BtnSalirClick. The widgets follow
 * tipoShown_, so aplicarTipo has to run after it changes.
 */
#include "catalogue/unitcombinados.h"

#include "catalogue/articlelinks.h"
#include "core/dialogs.h"
#include "core/mainwindowstate.h"
#include "core/unitfunciones_money.h"
#include "core/unitfunciones_sql.h"
#include "core/unitfunciones_stock.h"
#include "core/unitfunciones_text.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "core/unitmodzelta.h"
#include "db/database.h"
#include "db/dataset.h"
#include "db/dberror.h"
#include "db/keywriter.h"
#include "db/sqltransaction.h"
#include "widgets/masterwindow.h"
#include "widgets/touchbutton.h"

#include "ui_unitcombinados.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableView>
#include <cmath>

TFrmCombinados* FrmCombinados = nullptr;

namespace {

// The width of an article's name: a generated name is cut to it.
constexpr int nameWidth = 100;

// Positions in the field list that FormCreate hands to setupGrid for DBGrid1. The click handler
// and aplicarTipo go by these numbers, so a column moved or added there has to be moved here too;
// otherwise a click meant for Editar could run the deletion.
enum Column { ColId, ColProducto, ColPrecio, ColEditar, ColEliminar };

} // namespace

// Closing deletes the dialog, so it must be created with new and not used after close(). The
// widget pointers and both datasets are set before FormCreate runs, because that fills, binds and
// connects them.
TFrmCombinados::TFrmCombinados(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmCombinados>()) {
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    LabelCategoria = ui->LabelCategoria;
    LabelProducto = ui->LabelProducto;
    LabelBase = ui->LabelBase;
    LabelPareja = ui->LabelPareja;
    RadioTipo = ui->RadioTipo;
    Radio1 = ui->Radio1;
    Radio2 = ui->Radio2;
    Radio3 = ui->Radio3;
    CheckLimitar = ui->CheckLimitar;
    CheckCocina = ui->CheckCocina;
    CheckOpciones = ui->CheckOpciones;
    DBGrid1 = ui->DBGrid1;
    GridCandidatos = ui->GridCandidatos;
    panelcandidatos = ui->panelcandidatos;
    paneluno = ui->paneluno;
    ComboCategoria = ui->ComboCategoria;
    EditProducto = ui->EditProducto;
    SpinPrecio = ui->SpinPrecio;
    SpinCantidad1 = ui->SpinCantidad1;
    SpinCantidad2 = ui->SpinCantidad2;
    BtnAnadir = ui->BtnAnadir;
    BtnAnadirTodos = ui->BtnAnadirTodos;
    BtnVolver = ui->BtnVolver;
    BtnAceptar = ui->BtnAceptar;
    BtnCancelar = ui->BtnCancelar;
    BtnSalir = ui->BtnSalir;
    BtnIdioma = ui->BtnIdioma;
    qcombinados = new Dataset("qcombinados", TModHotel::connectionName, this);
    qcandidatos = new Dataset("qcandidatos", TModHotel::connectionName, this);
    FrmCombinados = this;
    FormCreate();
}

TFrmCombinados::~TFrmCombinados() {
    if (FrmCombinados == this) FrmCombinados = nullptr;
}

void TFrmCombinados::FormCreate() {
    TFrmFunciones::setupLanguageButton(this, BtnIdioma);
    TFrmFunciones::cargartextos(this);
    QSqlDatabase db = ModHotel->zeltahotel();
    Dataset* article = ModHotel->complementog;
    if (article->isOpen() && article->recNo() >= 0) {
        base_.empresa = article->text("id_empresa");
        base_.centro = article->text("id_centro");
        base_.familia = article->text("id_tipo_comg");
        base_.id = article->text("id_complementog");
        base_.name = article->text("complementog");
        base_.impresora = article->text("impresora");
        base_.avgiva = article->number("avgiva");
        LabelProducto->setText(base_.name);
        LabelCategoria->setText(
            db::scalar(db, "select tipo_comg from tipo_comg where id_tipo_comg = ?", {base_.familia})
                .toString());
        CheckLimitar->setChecked(article->text("opcion_combinado") == "1");
    }
    LabelBase->setText(base_.name);
    paneluno->hide();
    panelcandidatos->hide();

    // This first entry carries no data, so currentData() gives an empty family and buscar leaves
    // the family condition out.
    ComboCategoria->addItem(QString());
    QSqlQuery f = db::run(db, "select id_tipo_comg, tipo_comg from tipo_comg where cafeteria = 'S' order by "
                              "tipo_comg");
    while (f.next())
        ComboCategoria->addItem(f.value(1).toString(), f.value(0).toString());

    // The inner query gives one name per article id, so an id on several rows of complementog
    // cannot double a combination in the grid. Both joins are left joins: a combination whose
    // partner or family is gone still shows, with an empty name, and can be deleted.
    qcombinados->setSql(
        "select cb.*, t.tipo_comg as nomtipocomg1, c.complementog as nomcomg1 from combinados cb "
        "left join tipo_comg t on t.id_tipo_comg = cb.id_tipo_comg1 "
        "left join (select id_complementog, max(complementog) as complementog from complementog "
        "group by id_complementog) c on c.id_complementog = cb.id_complementog1 "
        "where cb.id_tipo_comg = ? and cb.id_complementog = ? order by c.complementog");
    qcombinados->setTable("combinados");
    qcombinados->setParams({base_.familia, base_.id});
    qcombinados->addCalculatedField(
        "editar", [](const Dataset&) -> QVariant { return spanishOrEnglish("Editar", "Edit"); });
    qcombinados->addCalculatedField(
        "eliminar", [](const Dataset&) -> QVariant { return spanishOrEnglish("Eliminar", "Delete"); });
    try {
        qcombinados->open();
    } catch (const DbError&) {
        // The list stays empty.
    }
    setupGrid(DBGrid1, qcombinados, {"id_complementog", "nomcomg1", "precio", "editar", "eliminar"},
              {"Id", "Producto", "Precio", "Editar", "Eliminar"});
    connect(DBGrid1, &QTableView::clicked, this, [this](const QModelIndex& i) {
        if (i.column() == ColEditar) editarFila(i.row());
        if (i.column() == ColEliminar) eliminarFila(i.row());
    });

    qcandidatos->setSql("select id_complementog, complementog from complementog where 1 = 0");
    qcandidatos->addCalculatedField(
        "anadir", [](const Dataset&) -> QVariant { return spanishOrEnglish("Añadir", "Add"); });
    setupGrid(GridCandidatos, qcandidatos, {"id_complementog", "complementog", "anadir"},
              {"Id", "Producto", "Añadir"});
    connect(GridCandidatos, &QTableView::clicked, this, [this](const QModelIndex& i) {
        if (i.column() == 2) candidatoAnadir(i.row());
    });

    // clicked is sent for the user's own clicks and not for setChecked, so aplicarTipo can set the
    // buttons without coming back into RadioTipoClick.
    for (auto [radio, kind] : {std::pair{Radio1, "1"}, std::pair{Radio2, "2"}, std::pair{Radio3, "3"}})
        connect(radio, &QRadioButton::clicked, this, [this, k = QString(kind)] { RadioTipoClick(k); });
    connect(CheckLimitar, &QCheckBox::clicked, this,
            [this](bool on) { setArticleField("opcion_combinado", on ? "1" : "2"); });
    // Connected after ComboCategoria was filled: adding the first entry changes the current index
    // and would have started a search from here.
    connect(ComboCategoria, &QComboBox::currentIndexChanged, this, &TFrmCombinados::buscar);
    connect(EditProducto, &QLineEdit::textChanged, this, &TFrmCombinados::buscar);
    connect(BtnAnadir, &QPushButton::clicked, this, &TFrmCombinados::BtnAnadirClick);
    connect(BtnAnadirTodos, &QPushButton::clicked, this, &TFrmCombinados::BtnAnadirTodosClick);
    connect(BtnVolver, &QPushButton::clicked, this, &TFrmCombinados::BtnVolverClick);
    connect(BtnAceptar, &QPushButton::clicked, this, &TFrmCombinados::BtnAceptarClick);
    connect(BtnCancelar, &QPushButton::clicked, this, &TFrmCombinados::BtnCancelarClick);
    connect(BtnSalir, &QPushButton::clicked, this, &TFrmCombinados::BtnSalirClick);

    tipoShown_ = tipo();
    aplicarTipo();
}

// Anything stored other than "2" or "3", an empty field included, counts as "1", and so does
// having no current article. Callers can rely on getting one of the three.
QString TFrmCombinados::tipo() const {
    Dataset* article = ModHotel->complementog;
    const QString t =
        article->isOpen() && article->recNo() >= 0 ? article->text("tipo_combinado") : QString();
    return t == "2" || t == "3" ? t : QStringLiteral("1");
}

// Changes the shared dataset and leaves the saving to BtnSalirClick. A browsing dataset is put
// into edit state first; one already being edited stays in its state, with the changes made to it
// before. Without a current row nothing happens.
void TFrmCombinados::setArticleField(const QString& field, const QString& value) {
    Dataset* article = ModHotel->complementog;
    if (!article->isOpen() || article->recNo() < 0) return;
    if (article->state() == Dataset::State::Browse) article->edit();
    article->setValue(field, value);
}

// Rows are deleted on the way from "2" or "3" to "1"; between "2" and "3" they stay, with the
// price they were inserted with. For example, leaving "3" with four partners asks about 4 options,
// and a No brings Radio3 back and returns false. The deletion is written at once, while the new
// kind waits in the article dataset.
bool TFrmCombinados::RadioTipoClick(const QString& kind) {
    if (kind == "1" && tipoShown_ != "1" && !base_.id.isEmpty()) {
        QSqlDatabase db = ModHotel->zeltahotel();
        // An empty pack_generado marks the rows of kinds "2" and "3". One-to-one rows carry the id
        // of their generated article there, so neither this count nor the delete below touches
        // them.
        const int multiple =
            db::scalar(db, "select count(*) from combinados where pack_generado = '' and id_complementog = ?",
                       {base_.id})
                .toInt();
        // The multiple-choice rows cannot be got back: a slip of the finger must not lose them.
        if (multiple > 0 &&
            !dialogs::askYesNo(spanishOrEnglish(
                QString("Se eliminarán %1 opciones de combinación múltiple. ¿Continuar?").arg(multiple),
                QString("%1 multiple combination options will be deleted. Continue?").arg(multiple)))) {
            aplicarTipo();
            return false;
        }
        db::run(db, "delete from combinados where pack_generado = '' and id_complementog = ?", {base_.id});
        qcombinados->refresh();
    }
    setArticleField("tipo_combinado", kind);
    tipoShown_ = kind;
    aplicarTipo();
    return true;
}

// Sets the widgets from tipoShown_ alone. Kind "1" shows price and edit and hides the limit; "2"
// hides price and edit; "3" shows the price but no edit. The limit box shows for "2" and "3".
void TFrmCombinados::aplicarTipo() {
    const QString t = tipoShown_;
    Radio1->setChecked(t == "1");
    Radio2->setChecked(t == "2");
    Radio3->setChecked(t == "3");
    DBGrid1->setColumnHidden(ColPrecio, t == "2");
    DBGrid1->setColumnHidden(ColEditar, t != "1");
    CheckLimitar->setVisible(t != "1");
}

void TFrmCombinados::BtnAnadirClick() {
    if (base_.id.isEmpty()) return;
    BtnAnadirTodos->setVisible(tipoShown_ != "1");
    panelcandidatos->show();
    buscar();
    EditProducto->setFocus();
}

void TFrmCombinados::BtnVolverClick() {
    panelcandidatos->hide();
}

void TFrmCombinados::buscar() {
    // In edit mode qcandidatos holds just the partner being edited, put there by editarFila; a
    // search would replace it.
    if (editMode) return;
    QString sql = "select c.id_complementog, c.complementog, c.id_tipo_comg, c.pvp from complementog c "
                  "where c.cafeteria = 'S' and c.id_complementog <> ? and c.id_complementog not in "
                  "(select id_complementog1 from combinados where id_complementog = ?)";
    QVariantList params{base_.id, base_.id};
    const QString family = ComboCategoria->currentData().toString();
    if (!family.isEmpty()) {
        sql += " and c.id_tipo_comg = ?";
        params << family;
    }
    if (!EditProducto->text().isEmpty()) {
        sql += " and c.complementog like ?";
        params << TFrmFunciones::likeContaining(EditProducto->text());
    }
    sql += " order by c.complementog";
    try {
        qcandidatos->close();
        qcandidatos->setSql(sql);
        qcandidatos->setParams(params);
        qcandidatos->open();
    } catch (const DbError&) {
        // The list stays as it was.
    }
}

// Kind "1" writes nothing here: it keeps the partner in partnerFamily_, partnerId_ and
// partnerName_ and opens the panel that BtnAceptarClick reads. Kinds "2" and "3" insert their row
// straight away.
void TFrmCombinados::candidatoAnadir(int row) {
    if (!qcandidatos->isOpen() || row < 0 || row >= qcandidatos->recordCount()) return;
    qcandidatos->moveTo(row);
    const QString kind = tipoShown_;
    if (kind == "1") {
        partnerFamily_ = qcandidatos->text("id_tipo_comg");
        partnerId_ = qcandidatos->text("id_complementog");
        partnerName_ = qcandidatos->text("complementog");
        LabelPareja->setText(partnerName_);
        SpinCantidad1->setValue(1);
        SpinCantidad2->setValue(1);
        SpinPrecio->setValue(0);
        CheckCocina->setChecked(false);
        paneluno->show();
        SpinPrecio->setFocus();
        return;
    }
    // In the order of the nine question marks of the insert; values[7], the partner's id, is also
    // read on its own for the check. The last value is the partner's pvp, as the list holds it,
    // for kind "3" and 0 for kind "2".
    const QVariantList values = {base_.empresa,
                                 base_.centro,
                                 base_.familia,
                                 base_.id,
                                 base_.empresa,
                                 base_.centro,
                                 qcandidatos->text("id_tipo_comg"),
                                 qcandidatos->text("id_complementog"),
                                 kind == "3" ? qcandidatos->number("pvp") : 0.0};
    try {
        QSqlDatabase db = ModHotel->zeltahotel();
        // False means that bothStillThere found an article gone and has already told the user, so
        // the method ends without a second message. The check sits in the same transaction as the
        // insert, so the articles it has locked cannot be deleted between the two.
        const bool written = db::writeTransaction(db, [&] {
            SqlTransaction write(db);
            if (!bothStillThere(db, {values[7].toString()})) return false;
            db::run(
                db,
                "insert into combinados (id_empresa, id_centro, id_tipo_comg, id_complementog, "
                "id_empresa1, id_centro1, id_tipo_comg1, id_complementog1, pack_generado, precio, cocina) "
                "values (?, ?, ?, ?, ?, ?, ?, ?, '', ?, 'N')",
                values);
            write.commit();
            return true;
        });
        if (!written) return;
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
        return;
    }
    qcombinados->refresh();
    panelcandidatos->hide();
}

// Adds the partners now listed, that is those the filters let through, in one transaction: either
// all of them become rows or none does. Kind "1" is refused here as well as by hiding the button.
void TFrmCombinados::BtnAnadirTodosClick() {
    if (tipoShown_ == "1" || !qcandidatos->isOpen()) return;
    QSqlDatabase db = ModHotel->zeltahotel();
    try {
        db::writeTransaction(db, [&] {
            SqlTransaction write(db);
            QStringList candidates;
            for (int r = 0; r < qcandidatos->recordCount(); ++r)
                candidates << qcandidatos->valueAt(r, "id_complementog").toString();
            if (!bothStillThere(db, candidates)) throw Abort();
            for (int r = 0; r < qcandidatos->recordCount(); ++r)
                db::run(db,
                        "insert into combinados (id_empresa, id_centro, id_tipo_comg, id_complementog, "
                        "id_empresa1, "
                        "id_centro1, id_tipo_comg1, id_complementog1, pack_generado, precio, cocina) values "
                        "(?, ?, "
                        "?, "
                        "?, ?, ?, ?, ?, '', ?, 'N')",
                        {base_.empresa, base_.centro, base_.familia, base_.id, base_.empresa, base_.centro,
                         qcandidatos->valueAt(r, "id_tipo_comg"), qcandidatos->valueAt(r, "id_complementog"),
                         tipoShown_ == "3" ? qcandidatos->valueAt(r, "pvp").toDouble() : 0.0});
            write.commit();
        });
    } catch (const Abort&) {
        return; // said already, and the lists shown anew
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
    }
    qcombinados->refresh();
    panelcandidatos->hide();
}

// Chooses between change and generate by editMode, which editarFila sets. On success the inputs go
// back to their start values and editMode is cleared; on failure the panels, the typed values and
// editMode stay, so the same combination can be accepted again.
bool TFrmCombinados::BtnAceptarClick() {
    if (base_.id.isEmpty() || partnerId_.isEmpty()) return false;
    try {
        if (editMode)
            change();
        else
            generate();
    } catch (const Abort&) {
        return false; // said already
    } catch (const DbError& e) {
        // Nothing of the combination was kept: the user may correct and accept again.
        dialogs::ShowMessage(dialogs::failureText(e));
        try {
            qcombinados->refresh();
        } catch (const DbError&) {
        }
        return false;
    }
    qcombinados->refresh();
    SpinPrecio->setValue(0);
    SpinCantidad1->setValue(1);
    SpinCantidad2->setValue(1);
    paneluno->hide();
    panelcandidatos->hide();
    editMode = false;
    return true;
}

// The article itself is checked together with the partners, since it may have been deleted too
// while the dialog was open. It must run before the caller's first write: a false result, or the
// Abort thrown on it, ends the transaction without commit.
bool TFrmCombinados::bothStillThere(QSqlDatabase db, const QStringList& partners) {
    const QStringList gone = articleLinks::missingArticles(db, QStringList{base_.id} + partners);
    if (gone.isEmpty()) return true;
    // A missing article is named by the first of three that is not empty: the name still in the
    // table, the name shown on the panel or in the candidate list, and the bare id.
    QStringList names;
    for (const QString& id : gone) {
        const QString name =
            db::scalar(db, "select complementog from complementog where id_complementog = ? limit 1", {id})
                .toString();
        // A deleted article is named as the list showed it.
        QString shown = id == partnerId_ ? partnerName_ : QString();
        for (int r = 0; shown.isEmpty() && r < qcandidatos->recordCount(); ++r)
            if (qcandidatos->valueAt(r, "id_complementog").toString() == id)
                shown = qcandidatos->valueAt(r, "complementog").toString();
        names << (!name.isEmpty() ? name : !shown.isEmpty() ? shown : id);
    }
    dialogs::ShowMessage(
        articleLinks::goneMessage("El producto " + names.join(", "), "The product " + names.join(", ")));
    // The lists show what the server holds now.
    buscar();
    qcombinados->refresh();
    return false;
}

// Builds the hidden article first, because the rows that follow need its id: its stock rows, two
// pack rows for the components and the combinados row that ties the pair to it. All belong to one
// transaction, so an error leaves no article without its pack.
void TFrmCombinados::generate() {
    QSqlDatabase db = ModHotel->zeltahotel();
    const double price = TFrmFunciones::Redondea(2, SpinPrecio->value());
    // The whole-number tax, halves to the even number as the till's tax table expects.
    const double vat = std::nearbyint(base_.avgiva);
    const QString name = QString(base_.name + " + " + partnerName_).left(nameWidth);
    const QString cocina = CheckCocina->isChecked() ? "Y" : "N";

    // The body may run more than once when the transaction is tried again, so the dataset, the key
    // writer and the row are made inside it and nothing is carried over from a failed run.
    db::writeTransaction(db, [&] {
        SqlTransaction write(db);
        // No hidden article is made for a partner that another workstation deleted meanwhile.
        if (!bothStillThere(db, {partnerId_})) throw Abort();
        // The new article's number: the highest over every article plus one, taken again
        // when another workstation stored the same number first.
        Dataset article("nuevocombinado", TModHotel::connectionName);
        article.setSql("select * from complementog where 1 = 0");
        article.setTable("complementog");
        KeyWriter keys;
        KeyWriter::Rule rule;
        rule.column = "id_complementog";
        rule.width = 5;
        rule.highest = "select max(id_complementog_n) from complementog";
        keys.add(&article, rule);
        article.onNewRecord = [&keys](Dataset& d) { keys.assign(d); };
        article.onPostError = keys.saveError();
        article.open();
        article.append();
        // values and fields run in parallel, so a value and its column must keep the same index.
        // precio is the amount without tax that RestaIVAPVP takes out of the typed price at the
        // whole-number rate, and pvp is the typed price itself.
        const QVariantList values = {QVariant(base_.empresa),
                                     QVariant(base_.centro),
                                     QVariant(base_.familia),
                                     QVariant(name),
                                     QVariant(TFrmFunciones::RestaIVAPVP(price, vat)),
                                     QVariant(price),
                                     QVariant(vat)};
        const char* fields[] = {"id_empresa", "id_centro", "id_tipo_comg", "complementog",
                                "precio",     "pvp",       "avgiva"};
        for (int i = 0; i < int(values.size()); ++i)
            article.setValue(fields[i], values[i]);
        // buscar asks for cafeteria "S", so with "N" here a generated article is not offered as a
        // partner itself.
        for (const char* f : {"venta", "compra", "inventario", "cafeteria", "ivainc", "favorito"})
            article.setValue(f, "N");
        article.setValue("cocina", cocina);
        article.setValue("impresora", base_.impresora);
        article.setValue("solicitaopciones", CheckOpciones->isChecked() ? "S" : "N");
        article.setValue("friendly", TFrmFunciones::creafriendly(name));
        article.setValue("date_sinc", QDateTime::currentDateTime().addDays(-1));
        article.setValue("date_mod", QDateTime::currentDateTime());
        for (const char* f : {"cant_pack", "cant_caja", "precio_pack", "precio_caja"})
            article.setValue(f, "0");
        article.post();
        // Read after post(), since the number given on append may have been replaced while saving.
        const QString generated = article.text("id_complementog");

        // Its stock rows, as every article has one in every warehouse.
        db::run(db,
                "insert into almacen_complementg (id_centro, id_empresa, id_almacen, id_tipo_comg, "
                "id_complementog, "
                "cantidad, variacion, complementog) select ?, ?, a.id_almacen, ?, ?, 0, 0, ? from almacen a",
                {base_.centro, base_.empresa, base_.familia, generated, name});
        // In pack the first four columns name the generated article and the columns ending in 1
        // name a component. The statement runs once for the base article with SpinCantidad1 and
        // once for the partner with SpinCantidad2; change finds the two rows by id_complementog1.
        const QString packInsert =
            "insert into pack (id_empresa, id_centro, id_tipo_comg, id_complementog, "
            "id_empresa1, id_centro1, id_tipo_comg1, id_complementog1, cantidad) values (?, ?, "
            "?, ?, ?, ?, ?, ?, ?)";
        db::run(db, packInsert,
                {base_.empresa, base_.centro, base_.familia, generated, base_.empresa, base_.centro,
                 base_.familia, base_.id, SpinCantidad1->value()});
        db::run(db, packInsert,
                {base_.empresa, base_.centro, base_.familia, generated, base_.empresa, base_.centro,
                 partnerFamily_, partnerId_, SpinCantidad2->value()});
        // pack_generado is the thread from the article's list to the generated article:
        // editarFila, change and eliminarFila find it through this value.
        db::run(db,
                "insert into combinados (id_empresa, id_centro, id_tipo_comg, id_complementog, id_empresa1, "
                "id_centro1, id_tipo_comg1, id_complementog1, pack_generado, precio, cocina) values (?, ?, "
                "?, ?, ?, "
                "?, ?, ?, ?, ?, ?)",
                {base_.empresa, base_.centro, base_.familia, base_.id, base_.empresa, base_.centro,
                 partnerFamily_, partnerId_, generated, price, cocina});
        // The generated article costs what its two components cost.
        TFrmFunciones::updatepreciocomprapack(base_.id);
        write.commit();
        // Set after the commit, so a run that failed leaves no id of an article that was not kept.
        lastGenerated = generated;
    });
}

// Keeps the generated article, its id and its name, and changes what hangs on it: the two
// quantities, the combination's price and cocina, and the article's own prices and flags.
void TFrmCombinados::change() {
    QSqlDatabase db = ModHotel->zeltahotel();
    // Read from the current row of qcombinados, which editarFila moved to, so the dataset must not
    // be moved between the two.
    const QString generated = qcombinados->text("pack_generado");
    if (generated.isEmpty()) return;
    const double price = TFrmFunciones::Redondea(2, SpinPrecio->value());
    const QString cocina = CheckCocina->isChecked() ? "Y" : "N";
    db::writeTransaction(db, [&] {
        SqlTransaction write(db);
        db::run(db, "update pack set cantidad = ? where id_complementog = ? and id_complementog1 = ?",
                {SpinCantidad1->value(), generated, base_.id});
        db::run(db, "update pack set cantidad = ? where id_complementog = ? and id_complementog1 = ?",
                {SpinCantidad2->value(), generated, partnerId_});
        TFrmFunciones::updatepreciocomprapack(partnerId_);
        db::run(db,
                "update combinados set precio = ?, cocina = ? where id_complementog = ? and id_complementog1 "
                "= ? and "
                "pack_generado = ?",
                {price, cocina, base_.id, partnerId_, generated});
        // The rate stored with the generated article, which generate rounded to a whole number,
        // and not base_.avgiva; precio and pvp thus stay matched to that article.
        const double vat =
            db::scalar(db, "select avgiva from complementog where id_complementog = ? limit 1", {generated})
                .toDouble();
        const QString impresora =
            db::scalar(db, "select impresora from complementog where id_complementog = ? limit 1", {base_.id})
                .toString();
        db::run(
            db,
            "update complementog set pvp = ?, precio = ?, cocina = ?, impresora = ?, solicitaopciones = ?, "
            "date_mod = now() where id_complementog = ?",
            {price, TFrmFunciones::RestaIVAPVP(price, vat), cocina, impresora,
             CheckOpciones->isChecked() ? "S" : "N", generated});
        write.commit();
    });
}

// Nothing has been written before acceptance, so hiding the panels is enough. Clearing editMode
// lets buscar work again and makes the next acceptance a new combination.
void TFrmCombinados::BtnCancelarClick() {
    paneluno->hide();
    panelcandidatos->hide();
    editMode = false;
}

// Loads a one-to-one row into the panel that new combinations use. Rows without a generated
// article cannot be edited, as they have no pack to read quantities from.
void TFrmCombinados::editarFila(int row) {
    if (tipoShown_ != "1" || !qcombinados->isOpen() || row < 0 || row >= qcombinados->recordCount()) return;
    qcombinados->moveTo(row);
    const QString generated = qcombinados->text("pack_generado");
    if (generated.isEmpty()) return;
    QSqlDatabase db = ModHotel->zeltahotel();
    editMode = true;
    partnerFamily_ = qcombinados->text("id_tipo_comg1");
    partnerId_ = qcombinados->text("id_complementog1");
    partnerName_ = qcombinados->text("nomcomg1");
    LabelPareja->setText(partnerName_);
    qcandidatos->close();
    qcandidatos->setSql("select id_complementog, complementog, id_tipo_comg, pvp from complementog where "
                        "cafeteria = 'S' and id_complementog = ?");
    qcandidatos->setParams({partnerId_});
    qcandidatos->open();
    // The quantity of one component in the pack; when the pack has no row for it, 1 is shown, the
    // quantity a new combination starts with.
    auto quantity = [&](const QString& component) {
        const QVariant v = db::scalar(
            db, "select cantidad from pack where id_complementog = ? and id_complementog1 = ? limit 1",
            {generated, component});
        return v.isValid() ? v.toDouble() : 1.0;
    };
    SpinCantidad1->setValue(quantity(base_.id));
    SpinCantidad2->setValue(quantity(partnerId_));
    CheckOpciones->setChecked(
        db::scalar(db, "select solicitaopciones from complementog where id_complementog = ? limit 1",
                   {generated})
            .toString() != "N");
    SpinPrecio->setValue(qcombinados->number("precio"));
    CheckCocina->setChecked(qcombinados->text("cocina") == "Y");
    panelcandidatos->show();
    paneluno->show();
}

// Removes the combination together with what generate made for it. For rows of kinds "2" and "3"
// the inner block is skipped and just the combinados row goes.
bool TFrmCombinados::eliminarFila(int row) {
    if (!qcombinados->isOpen() || row < 0 || row >= qcombinados->recordCount()) return false;
    qcombinados->moveTo(row);
    QSqlDatabase db = ModHotel->zeltahotel();
    const QString generated = qcombinados->text("pack_generado");
    const QString partner = qcombinados->text("id_complementog1");
    try {
        db::writeTransaction(db, [&] {
            SqlTransaction write(db);
            if (!generated.isEmpty()) {
                db::run(db, "delete from pack where id_complementog = ?", {generated});
                db::run(db, "delete from comg_tarifa where id_complementog = ?", {generated});
                const bool sold =
                    db::scalar(db, "select exists(select 1 from ventadir_comg where id_complementog = ?)",
                               {generated})
                        .toInt() != 0;
                // A sold combination stays for the sales that name it, marked as gone.
                if (sold) {
                    // One star in front, cut to the width of the column: "Café + Tostada" becomes
                    // "*Café + Tostada". The last condition keeps a name that already has its star
                    // from getting another.
                    db::run(db,
                            "update complementog set complementog = left(concat('*', complementog), ?) where "
                            "id_complementog = ? and complementog not like '*%'",
                            {nameWidth, generated});
                } else {
                    db::run(db, "delete from almacen_complementg where id_complementog = ? and cantidad = 0",
                            {generated});
                    db::run(db, "delete from complementog where id_complementog = ?", {generated});
                }
            }
            db::run(db,
                    "delete from combinados where id_complementog = ? and id_complementog1 = ? and "
                    "pack_generado = ?",
                    {base_.id, partner, generated});
            write.commit();
        });
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
        return false;
    }
    qcombinados->refresh();
    return true;
}

// Posts the kind and the limit with the article, then puts the dataset back into edit state, so
// editing the article can go on after this dialog.
void TFrmCombinados::BtnSalirClick() {
    Dataset* article = ModHotel->complementog;
    if (article->isOpen() && article->recNo() >= 0) {
        if (article->state() == Dataset::State::Browse) article->edit();
        // A save the data module refuses has said why; the window closes all the same.
        article->tryPost();
        try {
            article->edit();
        } catch (const DbError&) {
        }
    }
    // Deletes the dialog as well, through WA_DeleteOnClose, so nothing may follow it.
    close();
}
