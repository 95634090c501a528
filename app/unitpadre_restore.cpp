#include "app/unitpadre.h"

#include "core/restorewatch.h"
#include "core/unitfunciones_textos.h"
#include "core/unitmodhotel.h"
#include "core/unitmodzelta.h"
#include "db/database.h"

#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Shown over every window of the program while the shop is closed: it takes no
// answer and cannot be closed, and goes away by itself when the restore ends.
class RestoreNotice : public QDialog {
  public:
    explicit RestoreNotice(QWidget* parent) : QDialog(parent), text_(new QLabel(this)) {
        setObjectName("restorenotice");
        setWindowTitle("Vek");
        setWindowModality(Qt::ApplicationModal);
        text_->setWordWrap(true);
        text_->setAlignment(Qt::AlignCenter);
        QFont font = text_->font();
        font.setPointSize(font.pointSize() * 3 / 2);
        font.setBold(true);
        text_->setFont(font);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(text_);
        resize(640, 240);
    }
    void setText(const QString& text) { text_->setText(text); }
    QString text() const { return text_->text(); }
    void reject() override {}

  protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }

  private:
    QLabel* text_;
};

} // namespace

void TFrmPadre::timerrestoreTimer() {
    if (terminated_ || !QSqlDatabase::contains(TModHotel::connectionName)) return;
    if (!restoreWatch_) restoreWatch_ = std::make_unique<RestoreWatch>(TModHotel::connectionName);
    switch (restoreWatch_->look()) {
    case RestoreWatch::Change::Closed: {
        auto* notice = static_cast<RestoreNotice*>(restoreNotice_);
        if (!notice) restoreNotice_ = notice = new RestoreNotice(this);
        notice->setText(db::closedText(restoreWatch_->closure()) + "\n\n" +
                        TFrmFunciones::knownTranslation(
                            "Lo que aún no estaba guardado no se ha guardado. Este puesto podrá usarse de "
                            "nuevo en cuanto termine la restauración."));
        notice->show();
        notice->raise();
        break;
    }
    case RestoreWatch::Change::Opened:
        // The restore cut this workstation's connections: new ones, to the restored data.
        for (const char* name : {TModHotel::connectionName, Tmodzelta::connectionName}) {
            if (!QSqlDatabase::contains(name)) continue;
            db::removeWorkConnections(name);
            QSqlDatabase d = QSqlDatabase::database(name, false);
            d.close();
            db::tryOpen(d);
        }
        delete restoreNotice_;
        restoreNotice_ = nullptr;
        break;
    case RestoreWatch::Change::None:
        break;
    }
}

QString TFrmPadre::restoreNoticeText() const {
    const auto* notice = static_cast<const RestoreNotice*>(restoreNotice_);
    return notice && notice->isVisible() ? notice->text() : QString();
}
