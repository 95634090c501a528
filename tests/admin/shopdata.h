/*
 * Fills a shop database with rows whose ids and contents are predictable, so a copy can be
 * compared with its source. fillShop adds the till, its session and an employee first and then
 * calls addSales, whose rows refer to that till and session.
 */
#pragma once
#include "db/database.h"

#include <QByteArray>
#include <QDate>
#include <QSqlDatabase>
#include <QString>

// Sales of a shop as the sales front leaves them: closed sales with their lines,
// tickets, cash movements and a till session, plus the texts and bytes a copy must
// keep exactly (quotes, backslashes, accents, binary).
namespace shopdata {

inline const QString trickyText = QString::fromUtf8("O'Brien \\ \"doble\" ñandú; -- DROP");

// Includes the zero byte and sequences that are not valid UTF-8, so a copy that treats the photo
// as text would damage it.
inline QByteArray everyByte() {
    QByteArray b;
    for (int i = 0; i < 256; ++i)
        b.append(char(i));
    return b;
}

// Sale s uses s as its sale, ticket and cash movement id, so ranges added to one database must not
// overlap. Dates repeat after 200 sales: sale 1 falls on 2 March 2025, sale 200 on 1 March again.
// The amount 7.5 matches the default of three lines at 2.5.
inline void addSales(QSqlDatabase d, int firstSale, int sales, int linesPerSale = 3) {
    const QDate day(2025, 3, 1);
    QVariantList sale, line, ticket, cash;
    for (int s = firstSale; s < firstSale + sales; ++s) {
        const QString date = day.addDays(s % 200).toString("yyyy-MM-dd");
        db::run(d,
                "insert into ventadirecta (id_venta, id_tiquet, fecha_venta, cerrada, serie, id_caja, "
                "observaciones) "
                "values (?, ?, ?, 'S', 'F', 1, ?)",
                {s, s, date, trickyText});
        for (int l = 1; l <= linesPerSale; ++l)
            db::run(
                d,
                "insert into ventadir_comg (id_venta, id_linea, id_complementog, cantidad, precio, avgiva, "
                "complementog) values (?, ?, '1', 1, 2.5, 21, ?)",
                {s, l, trickyText});
        db::run(d,
                "insert into tiquet (serie, id_tiquet, fecha_tiquet, id_caja, id_apcajas) values ('F', ?, ?, "
                "1, 1)",
                {s, date});
        db::run(d,
                "insert into pagoscobros (id_pagoscobros, fecha, id_caja, id_apcajas, id_venta, id_tiquet, "
                "importe, "
                "tipo) values (?, ?, 1, 1, ?, ?, 7.5, 'E')",
                {s, date, s, s});
    }
}

inline void fillShop(QSqlDatabase d, int sales = 20) {
    db::run(d, "insert into cajas (id_caja, nombre) values (1, 'Caja 1')");
    db::run(d, "insert into apcajas (id_apcajas, id_caja, id_camarero, fecha_apertura, abierta) "
               "values (1, 1, '1', '2025-03-01', 'S')");
    db::run(d, "insert into camareros (id_camarero, nombre, activo, foto) values (1, ?, 'S', ?)",
            {trickyText, everyByte()});
    addSales(d, 1, sales);
}

} // namespace shopdata
