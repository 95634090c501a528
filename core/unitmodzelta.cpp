#include "core/unitmodzelta.h"

Tmodzelta* ModZelta = nullptr;

Tmodzelta::Tmodzelta(QObject* parent) : QObject(parent) {
    setObjectName("ModZelta");
#define VEK_CREATE_DATASET(n, statement)                                                                     \
    n = new Dataset(#n, connectionName, this);                                                               \
    n->setSql(statement);                                                                                    \
    byName_[QString(#n).toLower()] = n;
    VEK_MODZELTA_DATASETS(VEK_CREATE_DATASET)
#undef VEK_CREATE_DATASET
}

QSqlDatabase Tmodzelta::zelta() const {
    return QSqlDatabase::database(connectionName, false);
}

Dataset* Tmodzelta::dataset(const QString& name) const {
    return byName_.value(name.toLower(), nullptr);
}
