/*
 * Creates one dataset per entry of a macro list, finds them by name whatever the case, and reads
 * the current company and centre ids. The id readers are reached through the global ModZelta and
 * open their dataset on first use.
 */
#include "core/unitmodzelta.h"

#include "core/dialogs.h"
#include "db/dberror.h"

Tmodzelta* ModZelta = nullptr;

Tmodzelta::Tmodzelta(QObject* parent) : QObject(parent) {
    setObjectName("ModZelta");
// The member's own name becomes the dataset's name and, in lower case, its key in byName_;
// dataset() lowers the name it is given to match.
#define VEK_CREATE_DATASET(n, statement)                                                                     \
    n = new Dataset(#n, connectionName, this);                                                               \
    n->setSql(statement);                                                                                    \
    byName_[QString(#n).toLower()] = n;
    VEK_MODZELTA_DATASETS(VEK_CREATE_DATASET)
#undef VEK_CREATE_DATASET

    // The company row the server refuses stays in edit with the server's reason on screen.
    empresa->onPostError = [](Dataset&, const DbError& e) {
        dialogs::ShowMessage(dialogs::failureText(e));
        throw Abort();
    };
}

QSqlDatabase Tmodzelta::zelta() const {
    return QSqlDatabase::database(connectionName, false);
}

Dataset* Tmodzelta::dataset(const QString& name) const {
    return byName_.value(name.toLower(), nullptr);
}

// No module, no row or no such field all give an empty string.
static QString current(Dataset* ds, const char* field) {
    if (!ModZelta || !ds) return {};
    if (!ds->isOpen()) ds->open();
    if (ds->isEmpty() || !ds->hasField(field)) return {};
    return ds->text(field);
}

QString Tmodzelta::idEmpresa() {
    return ModZelta ? current(ModZelta->empresa, "id_empresa") : QString();
}

QString Tmodzelta::idCentro() {
    return ModZelta ? current(ModZelta->centro, "id_centro") : QString();
}

QString Tmodzelta::idEmpresaCentro() {
    return ModZelta ? current(ModZelta->centro, "id_empresa") : QString();
}
