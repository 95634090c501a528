/*
 * Shows the kitchen notes as pages of touch tiles and writes the touched ones into the "nota"
 * field of the current row of lines_. Construction already runs FormCreate, which points the
 * shared dataset ModHotel->notacocina at the notes to offer; showPage then draws from that
 * dataset, starting at offset_. Each touch goes through toggle and is posted at once, so closing
 * the window has nothing left to save. The shared query is put back in done(), so the window has
 * to be closed through it.
 */
#include "sales/unitinsnotacocina.h"

#include "core/dialogs.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "db/database.h"
#include "db/dataset.h"
#include "db/dberror.h"
#include "sales/unitventas.h"
#include "widgets/touchbutton.h"

#include "ui_unitinsnotacocina.h"

#include <QGridLayout>

TFrmInsNotacocina* FrmInsNotacocina = nullptr;

namespace {

constexpr int perPage = 30;
constexpr int perRow = 6;
const QString separator = QStringLiteral(" * ");

} // namespace

TFrmInsNotacocina::TFrmInsNotacocina(QWidget* parent, Dataset* lines)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmInsNotacocina>()) {
    ui->setupUi(this);
    DBText1 = ui->DBText1;
    DBText1->setProperty("noTranslate", true);
    DBText1->setWordWrap(true);
    BitBtnAnterior = ui->BitBtnAnterior;
    BitBtnSiguiente = ui->BitBtnSiguiente;
    BitBtn1 = ui->BitBtn1;
    // May stay null when there is no sales screen either; the tiles are still shown, but notaClick
    // then does nothing.
    lines_ = lines ? lines : (FrmVentas ? FrmVentas->QLineas : nullptr);
    connect(BitBtnAnterior, &QPushButton::clicked, this, &TFrmInsNotacocina::BitBtnAnteriorClick);
    connect(BitBtnSiguiente, &QPushButton::clicked, this, &TFrmInsNotacocina::BitBtnSiguienteClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmInsNotacocina::BitBtn1Click);
    FrmInsNotacocina = this;
    FormCreate();
}

TFrmInsNotacocina::~TFrmInsNotacocina() {
    // A window created later has taken the global over, and its pointer must survive this one.
    if (FrmInsNotacocina == this) FrmInsNotacocina = nullptr;
}

// " * Sal * Salsa" splits into "", "Sal", "Salsa"; toggling "Sal" drops index 1 and gives " *
// Salsa". Toggling "Sal" on an empty text gives " * Sal", so the separator also leads the first
// note.
QString TFrmInsNotacocina::toggle(const QString& notes, const QString& note) {
    QStringList parts = notes.split(separator);
    // parts[0] is whatever stands before the first piece (usually nothing).
    for (int i = 1; i < parts.size(); ++i) {
        if (parts[i] == note) {
            parts.removeAt(i);
            return parts.join(separator);
        }
    }
    return notes + separator + note;
}

void TFrmInsNotacocina::FormCreate() {
    TFrmFunciones::cargartextos(this);
    Dataset& notes = *ModHotel->notacocina;
    const QString article =
        lines_ && lines_->isOpen() && !lines_->isEmpty() ? lines_->text("id_complementog") : QString();
    try {
        // Counted before the shared dataset is touched: if this query fails, the list keeps its
        // former contents and the window still opens with them.
        const int linked = db::scalar(ModHotel->zeltahotel(),
                                      "select count(*) from pnotacocina where id_complementog = ?", {article})
                               .toInt();
        notes.close();
        if (linked > 0) {
            notes.setSql("select * from notacocina where id_nota in (select id_nota from pnotacocina where "
                         "id_complementog = ?) order by id_nota asc");
            notes.setParams({article});
        } else {
            notes.setSql("select * from notacocina order by id_nota asc");
            notes.setParams({});
        }
        notes.open();
    } catch (const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
    }
    DBText1->setText(lines_ && lines_->isOpen() && !lines_->isEmpty() ? lines_->text("nota") : QString());
    showPage();
}

void TFrmInsNotacocina::showPage() {
    // The tiles are deleted at once, which also takes them out of the grid. A tile's own click
    // must therefore not lead here, or it would destroy the button still emitting the signal.
    qDeleteAll(tiles_);
    tiles_.clear();
    Dataset& notes = *ModHotel->notacocina;
    const int count = notes.isOpen() ? notes.recordCount() : 0;
    auto* grid = static_cast<QGridLayout*>(ui->Panel1->layout());
    for (int i = offset_; i < std::min(count, offset_ + perPage); ++i) {
        const QString nota = notes.valueAt(i, "nota").toString();
        auto* tile = new TouchButton(ui->Panel1);
        tile->setText(nota);
        tile->setProperty("noTranslate", true);
        tile->setMinimumSize(120, 64);
        tile->setFocusPolicy(Qt::NoFocus);
        connect(tile, &QPushButton::clicked, this, [this, nota] { notaClick(nota); });
        // With offset_ 30, note 37 is the eighth of its page: 7 / 6 and 7 % 6 put it in row 1,
        // column 1.
        grid->addWidget(tile, (i - offset_) / perRow, (i - offset_) % perRow);
        tiles_ << tile;
    }
    BitBtnAnterior->setVisible(count > perPage);
    BitBtnSiguiente->setVisible(count > perPage);
    BitBtnAnterior->setEnabled(offset_ > 0);
    BitBtnSiguiente->setEnabled(offset_ + perPage < count);
}

void TFrmInsNotacocina::notaClick(const QString& nota) {
    if (!lines_ || !lines_->isOpen() || lines_->isEmpty()) return;
    const QString notes = toggle(lines_->text("nota"), nota);
    const int width = lines_->fieldWidth("nota");
    // Counts whole code points, as a QString's own size counts two for a character outside the
    // basic plane. A width of 0 or less sets no limit.
    if (width > 0 && notes.toUcs4().size() > width) {
        dialogs::ShowMessage(
            QString("Las notas de la línea no admiten más de %1 caracteres: quite alguna antes "
                    "de añadir \"%2\" / The line's notes hold no more than %1 characters: take "
                    "one off before adding \"%2\"")
                .arg(width)
                .arg(nota));
        return;
    }
    // An edit already under way on the line is posted along with the note, but is not cancelled if
    // the post fails; only an edit begun here is undone.
    const bool browsing = lines_->state() == Dataset::State::Browse;
    if (browsing) lines_->edit();
    lines_->setValue("nota", notes);
    if (!lines_->tryPost()) {
        if (browsing && lines_->state() != Dataset::State::Browse) lines_->cancel();
        return;
    }
    DBText1->setText(lines_->text("nota"));
}

void TFrmInsNotacocina::BitBtnAnteriorClick() {
    if (offset_ == 0) return;
    offset_ = std::max(0, offset_ - perPage);
    showPage();
}

void TFrmInsNotacocina::BitBtnSiguienteClick() {
    Dataset& notes = *ModHotel->notacocina;
    if (offset_ + perPage >= notes.recordCount()) return;
    offset_ += perPage;
    showPage();
}

void TFrmInsNotacocina::BitBtn1Click() {
    accept();
}

void TFrmInsNotacocina::done(int result) {
    // The shared notes list is left on every note again, as the notes window expects it.
    Dataset& notes = *ModHotel->notacocina;
    try {
        notes.close();
        notes.setSql("select * from notacocina");
        notes.setParams({});
        notes.open();
    } catch (const DbError&) {
        // A list left closed is read again by whoever opens it next.
    }
    // Comes last, so the full list is back before the caller of a modal run continues.
    QDialog::done(result);
}
