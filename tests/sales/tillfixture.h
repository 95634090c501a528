#pragma once
#include "app/unitpadre.h"
#include "core/employeecode.h"
#include "core/unitfunciones_ledger.h"
#include "core/unitmodhotel.h"
#include "core/unitmodzelta.h"
#include "db/database.h"
#include "printing/unitfunciones_devices.h"
#include "tests/support/dbfixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QSqlQuery>
#include <QThread>
#include <functional>

// Lets the event loop run (timers, the peers of a test) until the condition holds
// or a generous time has passed; returns the condition.
inline bool eventually(const std::function<bool()>& condition, int ms = 15000) {
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// A workstation linked to till 1 ("Caja 1") whose session 1 is open (its opening
// marker written), with cash ("1", the default) and card ("2") payment methods
// and two employees, run by the real main window.
class TillTest : public DbTest {
  protected:
    struct Row {
        QString tipo;
        double importe;
        double saldo;
        QString descripcion;
        QString modoPago;
        QString camarero;
        QVariant venta, factura, serie, sesion;
    };

    void SetUp() override {
        DbTest::SetUp();
        settings().WriteString("CONFIGURACION", "idioma", "es");
        padre = startProgram();
        ASSERT_NE(padre, nullptr);
        shopExec("insert into cajas (id_caja, nombre) values (1, 'Caja 1'), (2, 'Caja 2')");
        shopExec("insert into modo_pago (id_modo_pago, modo_pago, activo, defecto) values "
                 "('2', 'Tarjeta', 'Y', 'N'), ('3', 'Vale', 'N', 'N')");
        shopExec("insert into camareros (id_camarero, nombre, activo, clavecamarero) values "
                 "(1, 'Ana', 'S', ?), (2, 'Luis', 'S', ?)",
                 {employeecode::digest("1234"), employeecode::digest("5678")});
        grantEveryRight({1, 2});
        shopExec("insert into apcajas (id_apcajas, id_caja, id_camarero, fecha_apertura, abierta) "
                 "values (1, 1, '1', curdate(), 'S')");
        TFrmFunciones::InsertaPagoCobro('V', "------------------", QDate::currentDate(), QTime::currentTime(),
                                        0, 0, "1", "", "1", "1", "1");
        config().WriteString("CONFIGURACION", "NombreCaja", "Caja 1");
        padre->idcamarero = 1;
        padre->idioma = "es";
    }
    void TearDown() override {
        TFrmFunciones::setRawPrintProgram({});
        delete padre;
        padre = nullptr;
        DbTest::TearDown();
    }

    // The program's settings (the main window's store).
    RegConfig& config() { return RegConfig::current(); }

    // The movements after the session's opening marker, in order.
    QList<Row> movements(const QString& where = "tipo <> 'V'") {
        QList<Row> out;
        QSqlQuery q = db::run(shop(), "select tipo, importe, saldo, descripcion, id_modo_pago, id_camarero, "
                                      "id_venta, id_factura, serie_fac, id_apcajas from pagoscobros where " +
                                          where + " order by id_pagoscobros");
        while (q.next())
            out << Row{q.value(0).toString(),
                       q.value(1).toDouble(),
                       q.value(2).toDouble(),
                       q.value(3).toString(),
                       q.value(4).toString(),
                       q.value(5).toString(),
                       q.value(6),
                       q.value(7),
                       q.value(8),
                       q.value(9)};
        return out;
    }

    // A raw-print program that appends one line per job it is given: mode 2 of the
    // drawer then leaves a count of the openings.
    QString recordDrawer() {
        const QString lp = tmp_->filePath("lp");
        QFile f(lp);
        f.open(QIODevice::WriteOnly);
        f.write(QString("#!/bin/sh\ncat > /dev/null\necho opened >> '%1.count'\n").arg(lp).toUtf8());
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        TFrmFunciones::setRawPrintProgram(lp);
        config().WriteString("CONFIGURACION", "modoapertura", "2");
        config().WriteString("CONFIGURACION", "cadena2", "027\\112\\000\\100\\250\\");
        return lp + ".count";
    }
    int drawerOpenings() {
        QFile f(tmp_->filePath("lp.count"));
        return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : 0;
    }

    TFrmPadre* padre = nullptr;
};
