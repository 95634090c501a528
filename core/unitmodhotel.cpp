#include "core/unitmodhotel.h"

TModHotel* ModHotel = nullptr;

TModHotel::TModHotel(QObject* parent) : QObject(parent) {
    setObjectName("ModHotel");
#define VEK_CREATE_DATASET(n, statement)                                                                     \
    n = new Dataset(#n, connectionName, this);                                                               \
    n->setSql(statement);                                                                                    \
    byName_[QString(#n).toLower()] = n;
    VEK_MODHOTEL_DATASETS(VEK_CREATE_DATASET)
#undef VEK_CREATE_DATASET
    // Statements that name another table than the dataset's.
    tipo_hab->setTable("pack");
}

QSqlDatabase TModHotel::zeltahotel() const {
    return QSqlDatabase::database(connectionName, false);
}

Dataset* TModHotel::dataset(const QString& name) const {
    return byName_.value(name.toLower(), nullptr);
}
