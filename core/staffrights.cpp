/*
 * Answers what an employee may do from two places that work in opposite ways: a right column of
 * camareros gives a right only when it holds the expected letter, while a row of camarero_priv
 * takes a menu button away. Column questions pass through find, so only names in the table of
 * rights reach the server. Button questions pass through menuDenials, which reads the employee's
 * rows again at each call. denyForNewEmployee writes the first of those rows.
 */
#include "core/staffrights.h"

#include "db/database.h"
#include "db/preparedsql.h"

#include <QSqlQuery>

namespace staffrights {

// The granting letter differs by column, so a value must be judged against its own entry: "S"
// gives finrotura but not abrircajon. The list is built on first use and stays until the program
// ends, so the pointers find hands out remain valid.
const QVector<Right>& rights() {
    static const QVector<Right> list = {
        {"abrircajon", "Permitir Abrir Cajon", "Y", false},
        {"preciomanual", "Permitir Precios Manuales", "Y", false},
        {"cancelartiquet", "Permitir Cancelar Ticket", "Y", false},
        {"modtiquet", "Permitir Modificar Ticket que haya sido enviado a Cocina", "Y", false},
        {"invitacion", "Permitir Descuentos", "Y", false},
        {"modtraspreticket", "Permitir modificar un Ticket tras haber sido pre-impreso", "S", false},
        {"finrotura", "Permitir finalizar una venta como Rotura", "S", false},
        {"fininvitacion", "Permitir finalizar una venta como Invitación", "S", false},
        {"finautoconsumo", "Permitir finalizar una venta como Auto-Consumo", "S", false},
        {"finotros", "Permitir finalizar una venta como Otros Conceptos", "S", false},
        {"dividirventa", "Permitir dividir una venta en 2 Tickets", "S", false},
        {"eliminarimpuestos", "Permitir eliminar impuestos de un Ticket", "S", false},
        {"aparcarticket", "Permitir dejar pendiente Tickets", "S", false},
        {"cambiartarifa", "Permitir el cambio de Tarifa", "S", false},
        {"recuperarpendientes", "Permitir recuperar ventas pendientes", "S", false},
        {"anulartickets", "Permitir anular Tickets", "S", false},
        {"anularfacturas", "Permitir anular Facturas", "S", false},
        {"configurarventas", "Acceso a la pestaña de Confirguración", "S", false},
        {"borrarlinea", "Permitir eliminar lineas de Venta", "S", false},
        {"finalizarventas", "Permitir finalizar ventas", "Y", false},
        {"preticket", "Permitir imprimir ticket sin finalizar", "Y", false},
        {"recuperadeotros", "Permitir recuperar ventas de otros empleados", "Y", false},
        {"verpreciocompra", "Ver precios de compra en ficha y lista de productos", "Y", true},
        {"puedeimprimircierre", "Ver y/o imprimir el informe de cierre de caja", "Y", true},
        {"cambiastock", "Modificar stock en ficha de productos", "Y", true},
    };
    return list;
}

// The comparison is exact, letter case included; a name outside the table gives null, which grants
// and has turn into a refusal.
const Right* find(const QString& column) {
    for (const Right& r : rights())
        if (column == QLatin1String(r.column)) return &r;
    return nullptr;
}

QString stored(const Right& right, bool ticked) {
    return ticked ? QString(right.granted) : QStringLiteral("N");
}

bool grants(const QString& column, const QVariant& value) {
    const Right* right = find(column);
    return right && !value.isNull() && value.toString() == QLatin1String(right->granted);
}

bool has(QSqlDatabase db, int idCamarero, const QString& column) {
    const Right* right = find(column);
    if (!right) return false;
    // The column comes from the table above, never from outside.
    // Kept: the sales screen asks before every action it guards.
    auto& row = prepared::run(
        db, QString("select %1 from camareros where id_camarero = ?").arg(right->column), {idCamarero});
    const bool granted = row.next() && grants(column, row.value(0));
    // The statement is kept for the next call, so its result is released before leaving.
    row.finish();
    return granted;
}

int sectionOf(int tag) {
    // The sections are 10 to 60; 90 and above is the bottom bar.
    if (tag < 11 || tag > 69 || tag % 10 == 0) return 0;
    // Integer division drops the units: 65 gives 60 and 11 gives 10, while 60 itself and 5 have
    // already given 0 above.
    return tag / 10 * 10;
}

bool MenuDenials::denies(int tag) const {
    const int section = sectionOf(tag);
    // Without the test for 0, a stored Tag 0 would deny every button that has no section.
    return tags.contains(tag) || (section && tags.contains(section));
}

MenuDenials menuDenials(QSqlDatabase db, int idCamarero) {
    MenuDenials out;
    // Asked apart from the denials, because an employee without rows is denied nothing and an
    // unknown one would look the same.
    out.known =
        db::scalar(db, "select count(*) from camareros where id_camarero = ?", {idCamarero}).toInt() > 0;
    if (!out.known) return out;
    QSqlQuery q = db::run(db, "select priv from camarero_priv where id_camarero = ?", {idCamarero});
    while (q.next()) {
        // The window stores the Tag in two characters ("05"); older rows may hold "5".
        bool ok = false;
        // Read in base 10, so "05" and "5" both become 5 and enter the set once; a text that is no
        // number denies nothing.
        const int tag = q.value(0).toString().trimmed().toInt(&ok);
        if (ok) out.tags << tag;
    }
    return out;
}

bool mayPress(QSqlDatabase db, int idCamarero, int tag) {
    return mayPressAll(db, idCamarero, {tag});
}

// The denials are read once for the whole list. An empty list gives true for a known employee.
bool mayPressAll(QSqlDatabase db, int idCamarero, const QList<int>& tags) {
    const MenuDenials d = menuDenials(db, idCamarero);
    if (!d.known) return false;
    for (int tag : tags)
        if (d.denies(tag)) return false;
    return true;
}

// So 10, 11 and 90 are granted, while 12 and 65 are not.
bool grantedToNewEmployee(int tag) {
    constexpr int salesSection = 10, salesScreen = 11, bottomBar = 90;
    return tag == salesSection || tag == salesScreen || tag >= bottomBar;
}

void denyForNewEmployee(QSqlDatabase db, int idCamarero, const QList<int>& menuTags) {
    constexpr int staffSection = 60, staffWindow = 65;
    // Counts the other active employees who have neither the section nor the window denied, the
    // same two rows that denies(65) looks at.
    const QVariant granters = db::scalar(
        db,
        "select count(*) from camareros c where c.id_camarero <> ? and c.activo = 'S' and not exists "
        "(select 1 from camarero_priv p where p.id_camarero = c.id_camarero and trim(p.priv) in (?, ?))",
        {idCamarero, QString::number(staffSection), QString::number(staffWindow)});
    // No rows are written, and an employee without rows is denied nothing.
    if (granters.toInt() == 0) return;
    QSet<int> written;
    for (int tag : menuTags) {
        // A Tag offered twice is stored once.
        if (grantedToNewEmployee(tag) || written.contains(tag)) continue;
        written << tag;
        db::run(db, "insert into camarero_priv (id_camarero, priv) values (?, ?)",
                {idCamarero, QString::number(tag).rightJustified(2, '0')});
    }
}

} // namespace staffrights
