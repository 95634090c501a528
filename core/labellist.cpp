/*
 * Ties every statement on the label rows to one workstation name, the one set or else the
 * computer's, asked for again at each call.
 */
#include "core/labellist.h"

#include "core/unitfunciones_text.h"
#include "db/database.h"
#include "db/dataset.h"

namespace {

QString& chosenName() {
    static QString name;
    return name;
}

} // namespace

QString labellist::workstation() {
    if (!chosenName().isEmpty()) return chosenName();
    const QString name = TFrmFunciones::DameNombrePC();
    // An empty name would be that of the rows nobody owns.
    return name.isEmpty() ? QStringLiteral("?") : name;
}

void labellist::setWorkstation(const QString& name) {
    chosenName() = name;
}

void labellist::reset(QSqlDatabase db) {
    db::run(db, "delete from auxiliar where puesto = ?", {workstation()});
}

int labellist::count(QSqlDatabase db) {
    return db::scalar(db, "select count(*) from auxiliar where puesto = ?", {workstation()}).toInt();
}

void labellist::open(Dataset& labels) {
    // An unposted row is dropped before the dataset closes, so reopening discards it.
    if (labels.isOpen() && labels.state() != Dataset::State::Browse) labels.cancel();
    labels.close();
    labels.setSql("select * from auxiliar where puesto = ? order by id");
    labels.setParams({workstation()});
    labels.open();
}

void labellist::append(Dataset& labels) {
    labels.append();
    // Without this name the row would be missed by count, open and reset.
    labels.setValue("puesto", workstation());
}
