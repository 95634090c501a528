#pragma once
#include "core/unitfunciones_ledger.h"
#include "core/unitfunciones_text.h"
#include "printing/reportengine.h"
#include "printing/unitfunciones_devices.h"
#include "tests/sales/salesfixture.h"
#include "tests/sales/tenderscript.h"

#include <QLocale>
#include <QProcess>
#include <QSqlQuery>
#include <utility>

// The sales screen's shop with a second payment method, paper printed into PDF
// files of the test, and the tender worked the way a cashier works it.
// An amount as a document printed in the language writes it.
inline QString printedAmount(double v, const QString& language = "es") {
    return TFrmFunciones::languageLocale(language).toString(v, 'f', 2);
}

class FinishTest : public SalesTest {
  protected:
    void SetUp() override {
        SalesTest::SetUp();
        shopExec("insert into modo_pago (id_modo_pago, modo_pago, activo, defecto) values ('2', 'Tarjeta', "
                 "'Y', 'N')");
        settings().WriteString("CONFIGURACION", "checkcant1", "N");
        settings().WriteString("CONFIGURACION", "MostrarPantImprimir", "N");
        paper_ = tmp_->filePath("paper");
        QDir().mkpath(paper_);
        report::setPaperOutputFolder(paper_);
        report::paperJobs().clear();
    }
    void TearDown() override {
        TFrmFunciones::setRawPrintProgram({});
        report::setPaperOutputFolder({});
        report::setFailingPrinters({});
        report::paperJobs().clear();
        SalesTest::TearDown();
    }

    using Pay = tenderscript::Pay;
    // The next tender runs its automatic round with these payments, then "Salir".
    void tenderPays(const QList<Pay>& payments, double* asked = nullptr) {
        tenderscript::pays(*dialogs_, payments, asked);
    }

    // A payment of the sale written as the tender writes it.
    void paid(qlonglong venta, double importe, const QString& modo = "1", int caja = 1, int sesion = 7) {
        TFrmFunciones::LedgerRow row = tenderscript::salePayment(venta, importe, modo, caja, sesion);
        TFrmFunciones::writeLedgerRow(shop(), row);
    }

    // The drawer in mode 2, to a raw-print program that counts the openings.
    void countDrawerOpenings() {
        const QString lp = tmp_->filePath("lp");
        QFile f(lp);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QString("#!/bin/sh\ncat > /dev/null\necho opened >> '%1.count'\n").arg(lp).toUtf8());
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        TFrmFunciones::setRawPrintProgram(lp);
        settings().WriteString("CONFIGURACION", "modoapertura", "2");
        settings().WriteString("CONFIGURACION", "cadena2", "027\\112\\000\\100\\250\\");
    }
    int drawerOpenings() {
        QFile f(tmp_->filePath("lp.count"));
        return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : 0;
    }

    int tickets() { return shopScalar("select count(*) from tiquet").toInt(); }
    // Payments of the sale that no ticket holds yet.
    int onAccount(qlonglong venta) {
        return shopScalar("select count(*) from pagoscobros where id_venta = ? and id_tiquet is null "
                          "and descripcion not like '%Ticket%'",
                          {venta})
            .toInt();
    }

    static QString pdfText(const QString& file) { return tenderscript::pdfText(file); }
    QString amount(double v) const { return QLocale().toString(v, 'f', 2); }

    QString paper_;
};
