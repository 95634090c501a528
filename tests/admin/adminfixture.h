#pragma once
#include "app/unitpadre.h"
#include "core/employeecode.h"
#include "core/unitmodhotel.h"
#include "core/unitmodzelta.h"
#include "db/database.h"
#include "tests/support/dbfixture.h"

#include <QSqlQuery>
#include <QStringList>

// The program started on this test's databases (main window created, not shown)
// with three employees: Ana (3, code 1234), Luis (4, code 5678) and Eva (5, no
// code, inactive).
class AdminTest : public DbTest {
  protected:
    void SetUp() override {
        DbTest::SetUp();
        settings().WriteString("CONFIGURACION", "idioma", "es");
        padre = startProgram();
        ASSERT_NE(padre, nullptr);
        shopExec("insert into camareros (id_camarero, nombre, activo, clavecamarero) values "
                 "(3, 'Ana', 'S', ?), (4, 'Luis', 'S', ?), (5, 'Eva', 'N', NULL)",
                 {employeecode::digest("1234"), employeecode::digest("5678")});
    }
    void TearDown() override {
        delete padre;
        padre = nullptr;
        DbTest::TearDown();
    }
    // The column of every row of a statement, as texts.
    QStringList column(const QString& sql, const QVariantList& params = {}) {
        QStringList out;
        QSqlQuery q = db::run(shop(), sql, params);
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    TFrmPadre* padre = nullptr;
};
