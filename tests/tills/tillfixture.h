#pragma once
#include "app/unitpadre.h"
#include "core/unitfunciones_ledger.h"
#include "core/unitmodhotel.h"
#include "core/unitmodzelta.h"
#include "db/database.h"
#include "tests/support/dbfixture.h"

#include <QSqlQuery>
#include <QSqlRecord>

// The program started on this test's databases (the main window created, not
// shown), with two tills and three employees: Ana (3) may print the closing,
// Luis (4) may not, Eva (5) has no say either way. Ana is logged in.
class TillTest : public DbTest {
  protected:
    static inline const QDate day{2024, 11, 29};

    void SetUp() override {
        DbTest::SetUp();
        settings().WriteString("CONFIGURACION", "idioma", "es");
        settings().WriteString("CONFIGURACION", "NombreCaja", "Barra");
        padre = startProgram();
        ASSERT_NE(padre, nullptr);
        shopExec("insert into cajas (id_caja, nombre, descripcion) values (1, 'Barra', 'Junto a la puerta'), "
                 "(2, 'Terraza', '')");
        shopExec("insert into camareros (id_camarero, nombre, activo, puedeimprimircierre) values "
                 "(3, 'Ana', 'S', 'Y'), (4, 'Luis', 'S', 'N'), (5, 'Eva', 'S', NULL)");
        padre->idcamarero = 3;
        padre->fechaservidor = QDateTime(day, QTime(0, 0));
    }
    void TearDown() override {
        delete padre;
        padre = nullptr;
        DbTest::TearDown();
    }

    // A session as another workstation left it, and movements of a till.
    void addSession(int id, int caja, const char* abierta, const QDate& fecha = day,
                    const QTime& hora = QTime(9, 0)) {
        shopExec(
            "insert into apcajas (id_apcajas, id_caja, id_camarero, fecha_apertura, hora_apertura, abierta) "
            "values (?, ?, '', ?, ?, ?)",
            {id, caja, fecha, hora, abierta});
    }
    void move(int caja, QChar tipo, double importe, int sesion, const QDate& fecha = day,
              const QTime& hora = QTime(12, 0), const QString& method = "1") {
        const QString till = QString::number(caja);
        TFrmFunciones::InsertaPagoCobro(tipo, "mov", fecha, hora, importe,
                                        TFrmFunciones::DameSaldo(till, tipo, importe), method, "", "3", till,
                                        QString::number(sesion));
    }

    qlonglong count(const QString& table) { return shopScalar("select count(*) from " + table).toLongLong(); }
    // One row of a statement as texts by column name (empty when there is none).
    QHash<QString, QVariant> row(const QString& sql, const QVariantList& params = {}) {
        QHash<QString, QVariant> out;
        QSqlQuery q = db::run(shop(), sql, params);
        if (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                out[q.record().fieldName(i).toLower()] = q.value(i);
        return out;
    }

    TFrmPadre* padre = nullptr;
};
