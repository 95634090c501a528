/*
 * Prepares a Spanish shop in a test database and gives printing tests small helpers to fill it
 * with articles, sales, lines and payments. SetUp redirects paper prints to a folder under the
 * test's temporary directory, and pdfText turns a PDF back into text a test can compare. The
 * helpers insert straight into the tables, so a test composes a document by reusing the same sale
 * and article ids across calls. Locale, paper folder and failing printers are process-wide
 * settings, which TearDown puts back.
 */
#pragma once
#include "db/database.h"
#include "printing/reportengine.h"
#include "tests/support/dbfixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QProcess>

// A shop with its company, an employee, a table and articles, for the printed
// documents: paper prints land as PDF files in a folder of the test.
class SaleDocsTest : public DbTest {
  protected:
    void SetUp() override {
        DbTest::SetUp();
        connectModules();
        // The default locale is global, and the C locale that TearDown sets would otherwise apply
        // to the printed numbers.
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
        db::run(common(), "update empresa set razon_social = 'Bar La Plaza SL', nif = 'B12345678', "
                          "direccion = 'Calle Mayor 1', codpostal = '28001', poblacion = 'Madrid', "
                          "telefono = '910 000 000', moneda = '€', posmoneda = '3', nomavgiva = 'IVA', "
                          "nomimpuesto2 = 'Recargo'");
        // Employee 3 and table '05' are the defaults of sale(), so a plain sale(1) refers to rows
        // that exist.
        shopExec("insert into camareros (id_camarero, nombre) values (3, 'Lucía')");
        shopExec("insert into mesa (num_mesa, descripcion) values ('05', 'Mesa 5')");
        paper_ = tmp_->filePath("paper");
        QDir().mkpath(paper_);
        report::setPaperOutputFolder(paper_);
    }
    void TearDown() override {
        // Reset before the base class tears down, so the next test does not inherit this test's
        // folder or its failing printers.
        report::setPaperOutputFolder({});
        report::setFailingPrinters({});
        QLocale::setDefault(QLocale::c());
        DbTest::TearDown();
    }

    void article(const QString& id, const QString& name, double precio, double iva,
                 const QString& cocina = "N", const QString& impresora = {}, const QString& impresora2 = {}) {
        shopExec(
            "insert into complementog (id_empresa, id_centro, id_complementog, complementog, precio, avgiva, "
            "cocina, impresora, impresora2) values ('001', '01', ?, ?, ?, ?, ?, ?, ?)",
            {id, name, precio, iva, cocina, impresora, impresora2});
    }
    // The ticket number is derived from the sale: sale 1 gets ticket 101. Without a dni the column
    // is bound as null.
    void sale(int id, const QVariant& dni = {}, int camarero = 3, const QString& mesa = "05") {
        shopExec(
            "insert into ventadirecta (id_venta, id_tiquet, serie, id_camarero, fecha_venta, hora, num_mesa, "
            "dni, cerrada, pagadocliente) values (?, ?, 'T', ?, '2024-05-17', '13:45:00', ?, ?, 'S', 50)",
            {id, id + 100, camarero, mesa, dni});
    }
    void line(int venta, int linea, const QString& art, const QString& name, double qty, double precio,
              double iva, double descuento = 0, double impuesto2 = 0, int bloque = 0) {
        shopExec("insert into ventadir_comg (id_venta, id_linea, id_complementog, id_empresa, id_centro, "
                 "complementog, "
                 "cantidad, precio, avgiva, descuento, impuesto2, cocina, bloque_cocina) "
                 "values (?, ?, ?, '001', '01', ?, ?, ?, ?, ?, ?, 0, ?)",
                 {venta, linea, art, name, qty, precio, iva, descuento, impuesto2, bloque});
    }
    void payment(int id, int venta, double importe, const QString& modo = "1") {
        shopExec(
            "insert into pagoscobros (id_pagoscobros, tipo, fecha, hora, importe, id_modo_pago, id_venta) "
            "values (?, 'E', '2024-05-17', '13:46:00', ?, ?, ?)",
            {id, importe, modo, venta});
    }

    static QString pdfText(const QString& file) {
        QProcess p;
        p.start("pdftotext", {"-layout", file, "-"});
        // Waits at most 30 seconds. If the tool cannot start, the result is an empty string, so a
        // text expectation fails rather than hangs.
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    // Rendered pages a person can look at, kept in the build folder.
    static QString renderFolder() {
        const QString dir = QDir(QCoreApplication::applicationDirPath() + "/..").absoluteFilePath("rendered");
        QDir().mkpath(dir);
        return dir;
    }

    QString paper_;
};
