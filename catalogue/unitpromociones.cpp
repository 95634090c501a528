/*
 * Lists, edits and clones discount coupons over the data module's shared promociones dataset.
 * calcula rebuilds the query from the three search fields, and the grid and the editing page both
 * follow that dataset's current row. Simple fields are bound by FieldLink; the rest travel by
 * hand, from the row to the widgets in showOtherFields and back through writeField, with showing_
 * stopping the first from setting off the second. Cloning appends to the same dataset inside one
 * transaction, so it refuses to start while a row is being typed.
 */
#include "catalogue/unitpromociones.h"

#include "core/dialogs.h"
#include "core/mainwindowstate.h"
#include "core/typednumbers.h"
#include "core/unitfunciones_sql.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "db/dataset.h"
#include "db/dberror.h"
#include "db/sqltransaction.h"
#include "widgets/columnwidth.h"
#include "widgets/dbnavigator.h"
#include "widgets/masterwindow.h"
#include "widgets/touchbutton.h"

#include "ui_unitpromociones.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSignalBlocker>

TFrmPromociones* FrmPromociones = nullptr;

namespace {

// The window creates no dataset of its own: the query, cursor and edit state it sets here belong
// to the data module's object.
Dataset* coupons() {
    return ModHotel->promociones;
}

// The code after this one, as long as it is or one digit longer ("99" -> "100").
QString nextCode(const QString& code) {
    QString next = code;
    // Adds one as on paper, from the right: each 9 becomes 0 and the carry moves left until a
    // digit can go up. "0199" becomes "0100" after the two 9s and then "0200". Working on the text
    // keeps leading zeros and sets no limit on the length.
    for (int i = next.size() - 1; i >= 0; --i) {
        if (next[i] != '9') {
            // The next character is the next digit only for 0 to 8, so the code must be all
            // digits; BitBtn1Click checks that before it calls.
            next[i] = QChar(next[i].unicode() + 1);
            return next;
        }
        next[i] = '0';
    }
    // Reached when every digit was a 9 and is now 0, the one case in which a code grows.
    return "1" + next;
}

// True while a row is typed but not posted. calcula and BitBtn1Click stay away from such a row,
// and the clean-up after a failed clone uses this to know whether there is one to cancel.
bool editing(const Dataset& d) {
    return d.state() == Dataset::State::Edit || d.state() == Dataset::State::Insert;
}

} // namespace

TFrmPromociones::TFrmPromociones(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmPromociones>()) {
    ui->setupUi(this);
    // Closing deletes the window, so it has to be created with new and no pointer to it may be
    // used after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    PageControl1 = ui->PageControl1;
    Edit1 = ui->Edit1;
    Edit2 = ui->Edit2;
    Edit3 = ui->Edit3;
    Label4 = ui->Label4;
    DBGrid1 = ui->DBGrid1;
    DBEdit1 = ui->DBEdit1;
    DBEdit2 = ui->DBEdit2;
    DBSpinEdit1 = ui->DBSpinEdit1;
    DBCheckBox1 = ui->DBCheckBox1;
    DBDateEdit1 = ui->DBDateEdit1;
    DBDateEdit2 = ui->DBDateEdit2;
    DBMemo1 = ui->DBMemo1;
    DBRadioGroup1 = ui->DBRadioGroup1;
    DBRadioGroup1_0 = ui->DBRadioGroup1_0;
    DBRadioGroup1_1 = ui->DBRadioGroup1_1;
    DBRadioGroup2 = ui->DBRadioGroup2;
    DBRadioGroup2_0 = ui->DBRadioGroup2_0;
    DBRadioGroup2_1 = ui->DBRadioGroup2_1;
    JvDBNavigator1 = ui->JvDBNavigator1;
    Panelclonar = ui->Panelclonar;
    SpinEdit1 = ui->SpinEdit1;
    BitBtn1 = ui->BitBtn1;
    BtnIdioma = ui->BtnIdioma;
    // Set before FormCreate, so that code called from there can already reach the window through
    // the global.
    FrmPromociones = this;
    FormCreate();
}

TFrmPromociones::~TFrmPromociones() {
    // If a newer window has taken over the global, the older one must leave it alone when it goes.
    if (FrmPromociones == this) FrmPromociones = nullptr;
}

void TFrmPromociones::FormCreate() {
    // The count of coupons found is not a text of the window.
    Label4->setProperty("noTranslate", true);
    TFrmFunciones::setupLanguageButton(this, BtnIdioma);
    // The second kind of discount is an amount in the company's currency.
    DBRadioGroup2_1->setText(FrmPadre && !FrmPadre->CurrencyString.isEmpty() ? FrmPadre->CurrencyString
                                                                             : QStringLiteral("€"));
    DBRadioGroup2_1->setProperty("noTranslate", true);
    // Opens the dataset with this window's query before the grid and the field links are attached,
    // and before the search fields are connected.
    calcula();
    setupMasterWindow(PageControl1, DBGrid1, JvDBNavigator1, coupons(),
                      {"codbarras", "nombre", "dto", "fecha_inicio", "fecha_fin"},
                      {"Codigo", "Nombre", "Descuento", "Fecha Inicio", "Fecha Fin"});
    new FieldLink(coupons(), "codbarras", DBEdit1);
    new FieldLink(coupons(), "nombre", DBEdit2);
    new FieldLink(coupons(), "utilizada", DBCheckBox1, "Y", "N");
    linkOtherFields();
    for (QLineEdit* filter : {Edit1, Edit2, Edit3})
        connect(filter, &QLineEdit::textChanged, this, &TFrmPromociones::calcula);
    connect(DBGrid1, &QTableView::doubleClicked, this, &TFrmPromociones::DBGrid1DblClick);
    connect(PageControl1, &QTabWidget::currentChanged, this, &TFrmPromociones::PageControl1Change);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmPromociones::BitBtn1Click);
    connect(JvDBNavigator1, &DbNavigator::clicked, this,
            [this](DbNavigator::Button b) { JvDBNavigator1Click(b); });
    // Relies on calcula having opened the list above: with no coupon there is nothing to clone.
    Panelclonar->setVisible(!coupons()->isEmpty());
    // Last, so that the grid's captions are there to be translated.
    TFrmFunciones::cargartextos(this);
}

void TFrmPromociones::linkOtherFields() {
    Dataset* d = coupons();
    // A reload, a change within the row and a move to another row each bring the widgets up to
    // date.
    connect(d, &Dataset::rowsReset, this, &TFrmPromociones::showOtherFields);
    connect(d, &Dataset::rowChanged, this, &TFrmPromociones::showOtherFields);
    connect(d, &Dataset::currentChanged, this, &TFrmPromociones::showOtherFields);
    connect(DBSpinEdit1, &QDoubleSpinBox::valueChanged, this, [this](double v) { writeField("dto", v); });
    connect(DBDateEdit1, &QDateEdit::dateChanged, this, [this](QDate v) { writeField("fecha_inicio", v); });
    connect(DBDateEdit2, &QDateEdit::dateChanged, this, [this](QDate v) { writeField("fecha_fin", v); });
    limitToColumn(DBMemo1, coupons(), "observaciones");
    connect(DBMemo1, &QPlainTextEdit::textChanged, this,
            [this] { writeField("observaciones", DBMemo1->toPlainText()); });
    // toggled fires for the button going off as well as the one going on. Only the latter writes,
    // so changing from Y to N stores "N" once and nothing for the other button.
    connect(DBRadioGroup1_0, &QRadioButton::toggled, this, [this](bool on) {
        if (on) writeField("ilimitado", "Y");
    });
    connect(DBRadioGroup1_1, &QRadioButton::toggled, this, [this](bool on) {
        if (on) writeField("ilimitado", "N");
    });
    connect(DBRadioGroup2_0, &QRadioButton::toggled, this, [this](bool on) {
        if (on) writeField("tipodto", "P");
    });
    connect(DBRadioGroup2_1, &QRadioButton::toggled, this, [this](bool on) {
        if (on) writeField("tipodto", "M");
    });
    // The dataset was opened before these connections were made, so its first row has to be shown
    // by hand.
    showOtherFields();
}

void TFrmPromociones::showOtherFields() {
    Dataset* d = coupons();
    const bool row = d->isOpen() && d->recNo() >= 0 && !d->eof();
    // Setting a widget from code emits the same signals as the user's typing. Without this flag,
    // merely moving through the coupons would put each one into edit.
    showing_ = true;
    DBSpinEdit1->setValue(row ? d->number("dto") : 0);
    // A date edit cannot be blank and ignores an invalid date, which would leave the previous
    // coupon's date on screen. A missing date is therefore shown as the widget's minimum.
    DBDateEdit1->setDate(row && !d->isNull("fecha_inicio") ? d->value("fecha_inicio").toDate()
                                                           : DBDateEdit1->minimumDate());
    DBDateEdit2->setDate(row && !d->isNull("fecha_fin") ? d->value("fecha_fin").toDate()
                                                        : DBDateEdit2->minimumDate());
    const QString remarks = row ? d->text("observaciones") : QString();
    // Setting the text again, even unchanged, would send the cursor to the start and drop the undo
    // history, in the middle of typing if the row's signals lead back here.
    if (DBMemo1->toPlainText() != remarks) DBMemo1->setPlainText(remarks);
    // A radio group with no stored choice shows none.
    for (QGroupBox* group : {DBRadioGroup1, DBRadioGroup2})
        for (QRadioButton* r : group->findChildren<QRadioButton*>())
            r->setAutoExclusive(false), r->setChecked(false), r->setAutoExclusive(true);
    const QString ilimitado = row ? d->text("ilimitado") : QString();
    if (ilimitado == "Y") DBRadioGroup1_0->setChecked(true);
    if (ilimitado == "N") DBRadioGroup1_1->setChecked(true);
    const QString tipo = row ? d->text("tipodto") : QString();
    if (tipo == "P") DBRadioGroup2_0->setChecked(true);
    if (tipo == "M") DBRadioGroup2_1->setChecked(true);
    showing_ = false;
}

void TFrmPromociones::writeField(const QString& field, const QVariant& value) {
    if (showing_) return;
    Dataset* d = coupons();
    if (!d->isOpen()) return;
    // The first change takes the dataset out of Browse; later ones find it in Edit or Insert and
    // just set their field. Nothing here posts, so the value waits for the navigator.
    if (d->state() == Dataset::State::Browse) {
        // Nothing to write on while there is no coupon: typing starts a new one.
        if (d->isEmpty())
            d->append();
        else
            d->edit();
    }
    d->setValue(field, value);
}

void TFrmPromociones::calcula() {
    Dataset* d = coupons();
    // Reopening the query would discard the row being typed. The list then stays as it is until a
    // later call finds the dataset in Browse.
    if (editing(*d)) return;
    // Coupons without dates are listed too, so that they can be found and mended.
    QString sql = "select * from promociones where 1 = 1";
    // The values are bound by position, so each one must be added together with its "?" and in the
    // same order.
    QVariantList params;
    const QString code = Edit1->text().trimmed();
    if (!code.isEmpty()) {
        sql += " and codbarras = ?";
        params << code;
    }
    const QString name = Edit2->text().trimmed();
    if (!name.isEmpty()) {
        sql += " and nombre like ?";
        params << TFrmFunciones::likeContaining(name);
    }
    const QString discount = Edit3->text().trimmed();
    // Takes away the red of an earlier bad figure before the present one is judged.
    Edit3->setStyleSheet(QString());
    if (!discount.isEmpty()) {
        if (const auto value = typednumbers::parse(discount)) {
            sql += " and dto = ?";
            params << *value;
        } else {
            // Not a number: said by the field's colour, the other filters still apply.
            Edit3->setStyleSheet("background: rgb(255, 0, 0);");
        }
    }
    sql += " order by fecha_inicio, codbarras";
    d->close();
    d->setSql(sql);
    d->setParams(params);
    d->open();
    Label4->setText(QString::number(d->recordCount()) + " Records");
}

void TFrmPromociones::DBGrid1DblClick() {
    PageControl1->setCurrentIndex(1);
}

void TFrmPromociones::PageControl1Change() {
    if (!coupons()->isEmpty()) Panelclonar->show();
}

void TFrmPromociones::JvDBNavigator1Click(int button) {
    if (button == DbNavigator::Post || button == DbNavigator::Cancel) Panelclonar->show();
    if (button == DbNavigator::Insert || button == DbNavigator::Edit) Panelclonar->hide();
}

void TFrmPromociones::BitBtn1Click() {
    Dataset* d = coupons();
    if (!d->isOpen() || d->isEmpty()) {
        dialogs::ShowMessage("debe crear al menos un cupón para poderlo clonar");
        return;
    }
    // append works on the dataset the user is typing in, so an unposted row has to be saved or
    // cancelled first.
    if (editing(*d)) return;
    const QString source = d->text("codbarras").trimmed();
    if (source.isEmpty()) {
        dialogs::ShowMessage("Debe especificar un código de cupón para poder clonar");
        return;
    }
    static const QRegularExpression digits("^[0-9]+$");
    if (!digits.match(source).hasMatch()) {
        dialogs::ShowMessage("Para clonar cupones el código del cupón debe ser numérico");
        return;
    }
    // What every clone copies. A clone is a new coupon: never used yet, whatever the
    // source's state, and of this company and centre (the data module's new-row rule).
    const QStringList copied = {"nombre",       "ilimitado", "tipodto", "observaciones",
                                "fecha_inicio", "fecha_fin", "dto"};
    // Read before the first append, which moves the dataset to the new row and away from the
    // source.
    QHash<QString, QVariant> values;
    for (const QString& field : copied)
        values.insert(field, d->value(field));
    // Kept as stored, untrimmed, to find the source again after a refresh.
    const QVariant sourceKey = d->value("codbarras");

    const int count = SpinEdit1->value();
    QString code = source;
    bool written = false;
    try {
        // The whole run or nothing: a code already in use refuses every clone.
        int attempt = 0;
        const bool refused = db::writeTransaction(d->database(), [&] {
            // A second try starts again from the stored coupons.
            if (attempt++ > 0) {
                // A failed try can leave a half-filled row and clones that were never committed.
                // Starting the code again matters too: from 10, a try that failed at 12 would
                // otherwise go on with 13 and leave a gap.
                if (editing(*d)) d->cancel();
                d->refresh();
                code = source;
            }
            SqlTransaction transaction(d->database());
            for (int i = 0; i < count; ++i) {
                // Each clone counts on from the one before: "0098" with three clones gives "0099",
                // "0100" and "0101".
                code = nextCode(code);
                d->append();
                d->setValue("codbarras", code);
                for (auto it = values.cbegin(); it != values.cend(); ++it)
                    d->setValue(it.key(), it.value());
                d->setValue("utilizada", "N");
                // One refused code undoes the clones already posted in this run. The refusal
                // leaves the lambda as a return value, not as an exception.
                if (!d->tryPost()) {
                    d->cancel();
                    transaction.rollback();
                    return true;
                }
            }
            transaction.commit();
            return false;
        });
        if (refused) {
            // The dataset still holds rows that the rollback took out of the table, so it is read
            // again and put back on the source.
            d->refresh();
            d->locate("codbarras", sourceKey);
            return;
        }
        written = true;
    } catch (...) {
        if (editing(*d)) d->cancel();
        d->refresh();
        d->locate("codbarras", sourceKey);
        throw;
    }
    if (written) {
        // Every clone is posted by now, so calcula does not return early. code holds the last
        // clone's number.
        calcula();
        d->locate("codbarras", code);
        dialogs::ShowMessage("Cupones creados");
    }
}
