/*
 * A single macro list drives the module: each X(name, sql) entry becomes a public Dataset pointer
 * in the class and, in the constructor, an object with that SQL, filed in byName_. Code can reach
 * a dataset as a member or, with a name known only at run time, through dataset(); both give the
 * same object. The static getters take the global ModZelta instead of an instance, so callers need
 * no pointer to the module.
 */
#pragma once
#include "db/dataset.h"

#include <QHash>
#include <QObject>
#include <QSqlDatabase>

// A new entry here is enough to declare, create and register a dataset. Its name must be a valid
// C++ identifier and differ from the others by more than case, since byName_ would keep only the
// later one. Entries with a :pid parameter select by the id bound to it, so they depend on that
// value when they run. Only provincias, poblaciones and qpoblaciones ask for a row order.
#define VEK_MODZELTA_DATASETS(X)                                                                             \
    X(empresa, "select * from empresa")                                                                      \
    X(centro, "select * from centro")                                                                        \
    X(tipo_centro, "select * from tipo_centro")                                                              \
    X(entidad, "select * from entidad")                                                                      \
    X(contactos, "select * from contactos")                                                                  \
    X(paises, "select * from paises")                                                                        \
    X(provincias, "select * from provincias order by provincia")                                             \
    X(poblaciones, "select * from poblaciones order by poblacion")                                           \
    X(cpost, "select * from cpost")                                                                          \
    X(tipo_doc, "select * from tipo_doc")                                                                    \
    X(usuario, "select * from usuario")                                                                      \
    X(grupo, "select * from grupo")                                                                          \
    X(usu_gru, "select * from usu_gru")                                                                      \
    X(privilegios_a, "select * from privilegios_a")                                                          \
    X(gru_pri_a, "select * from gru_pri_a")                                                                  \
    X(privilegios_e, "select * from privilegios_e")                                                          \
    X(tabla, "select * from tabla")                                                                          \
    X(e_mail, "select * from e_mail")                                                                        \
    X(telefono, "select * from telefono")                                                                    \
    X(moneda, "select * from moneda")                                                                        \
    X(configuracion, "select * from configuracion")                                                          \
    X(caut, "select * from caut")                                                                            \
    X(Limites, "select * from limites")                                                                      \
    X(calcu_codpobla, "select * from poblaciones where id_provincia = :pidProvincia")                        \
    X(qpoblaciones, "select * from poblaciones where id_provincia = :pidprovincia order by poblacion")       \
    X(qcpost, "select * from cpost where id_poblacion = :pidpoblacion")                                      \
    X(qcontactos, "select * from contactos where id_entidad = :pidentidad")                                  \
    X(consulta, "")

// The common database: its connection "zelta", the company and centre of this
// installation, geography and the common user tables.
class Tmodzelta : public QObject {
    Q_OBJECT
  public:
    // Both the datasets and zelta() use this name, so the connection has to be registered with Qt
    // under exactly this text.
    static constexpr const char* connectionName = "zelta";
    explicit Tmodzelta(QObject* parent = nullptr);

    QSqlDatabase zelta() const;
    // Case is ignored: "Limites" and "limites" find the same dataset. An unknown name gives null,
    // which callers must check.
    Dataset* dataset(const QString& name) const;

    // The installation's company and centre: the current rows of empresa and centro
    // (the first rows unless a window moved them). Empty without the common module.
    static QString idEmpresa();       // id_empresa of empresa
    static QString idCentro();        // id_centro of centro
    // Read from the centre's row, not from empresa, so it can differ from idEmpresa() when either
    // dataset is moved to another row.
    static QString idEmpresaCentro(); // id_empresa of centro

// The list passes the SQL too, but a declaration needs only the name. The pointers get their
// values in the constructor.
#define VEK_DECLARE_DATASET(name, sql) Dataset* name;
    VEK_MODZELTA_DATASETS(VEK_DECLARE_DATASET)
#undef VEK_DECLARE_DATASET

  private:
    // Keys are lower case; dataset() lowers the name it is given to match them. Filled once, in
    // the constructor.
    QHash<QString, Dataset*> byName_;
};

extern Tmodzelta* ModZelta;
