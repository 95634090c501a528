#pragma once
#include "db/dataset.h"
#include "db/keywriter.h"

#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <functional>
#include <memory>

class DbError;
class SqlTransaction;

// Each entry: dataset name and the statement it opens with. The rules of these
// datasets (keys, defaults, checks) are attached by the data module itself.
#define VEK_MODHOTEL_DATASETS(X)                                                                             \
    X(ventadirecta, "select * from ventadirecta limit 1")                                                    \
    X(ventadir_comg, "select * from ventadir_comg limit 1")                                                  \
    X(tiquet, "select * from tiquet order by id_tiquet desc limit 20")                                       \
    X(LinTiquet, "select * from ventadir_comg")                                                              \
    X(lintiquet2, "select * from ventadir_comg")                                                             \
    X(LinFactura, "select * from ventadir_comg")                                                             \
    X(Factura, "select * from factura order by id_factura")                                                  \
    X(pretiquet, "select * from pretiquet order by id_pretiquet")                                            \
    X(AlbaranSalida, "select * from ventadirecta where dni<>''")                                             \
    X(linalbaran, "")                                                                                        \
    X(venta_cocina, "")                                                                                      \
    X(Cajas, "select * from cajas order by id_caja")                                                         \
    X(APCajas, "select * from apcajas order by id_caja")                                                     \
    X(PagosCobros, "select * from pagoscobros order by id_pagoscobros limit 2")                              \
    X(Modo_Pago, "select * from modo_pago order by id_modo_pago")                                            \
    X(RegistroCajon, "select * from registrocajon order by fechasistema, horasistema")                       \
    X(RegistroZ, "select * from registroz order by fechasistema, horasistema")                               \
    X(Dia, "select * from dia")                                                                              \
    X(ClaveAdministrador, "Select * From claveadministrador")                                                \
    X(Camareros, "select * from camareros")                                                                  \
    X(Cliente, "select * from cliente ")                                                                     \
    X(Tipo_cliente, "select * from tipo_cliente")                                                            \
    X(tipo_doc, "select * from tipo_doc")                                                                    \
    X(Mesa, "select * from mesa order by num_mesa")                                                          \
    X(Salon, "select * from salon order by id_salon")                                                        \
    X(ReservaHora, "select * from reservahora")                                                              \
    X(hora, "select * from hora")                                                                            \
    X(notacocina, "select * from notacocina")                                                                \
    X(Impresoras, "select * from impresoras")                                                                \
    X(tipo_comg, "select * from tipo_comg where cafeteria = 'S'")                                            \
    X(complementog, "select * from complementog order by id_complementog")                                   \
    X(Tarifa, "select * from tarifa order by id_tarifa")                                                     \
    X(Comg_Tarifa, "select * from comg_tarifa")                                                              \
    X(Pack, "select * from pack")                                                                            \
    X(combinados, "select * from combinados")                                                                \
    X(Tallas, "select * from tallas order by nombre")                                                        \
    X(Colores, "select * from colores order by nombre")                                                      \
    X(fabricante, "select * from fabricante order by nombre")                                                \
    X(foto_complementog, "select * from foto_complementog")                                                  \
    X(historicoprecios, "select * from historicoprecios")                                                    \
    X(productoimg, "select * from productoimg")                                                              \
    X(productoimgs, "select * from productoimgs")                                                            \
    X(complementogimg, "select * from complementogimg")                                                      \
    X(caducidades, "select * from variaciones where tipo = 'F'")                                             \
    X(promociones, "select * from promociones")                                                              \
    X(cardex, "select * from cardex")                                                                        \
    X(car_comg, "select * from car_comg")                                                                    \
    X(Almacen, "select * from almacen")                                                                      \
    X(almacen_complementg, "select * from almacen_complementg")                                              \
    X(Proveedores, "select * from proveedor order by Razon_Social")                                          \
    X(Albaran, "select * from albaran")                                                                      \
    X(Alb_Comg, "Select * From alb_comg")                                                                    \
    X(Pedido, "select * from pedido order by id_pedido")                                                     \
    X(Ped_Comg, "select * from ped_comg order by id_pedido")                                                 \
    X(pfactura, "select * from pfactura")                                                                    \
    X(Inventario, "select * from inventario")                                                                \
    X(traspaso, "select * from traspasos")                                                                   \
    X(traspaso_complementog, "select * from traspasos_complementog")                                         \
    X(operaciones, "select * from operaciones")                                                              \
    X(operaciones_complementog, "select * from operaciones_complementog")                                    \
    X(orden_fabrica, "select * from orden_fabrica")                                                          \
    X(orden_matprima, "select * from orden_matprima")                                                        \
    X(orden_result, "select * from orden_result")                                                            \
    X(Presupuesto, "select * from presupuesto order by id_presupuesto")                                      \
    X(Presu_Comg, "select * from presu_comg order by id_presupuesto")                                        \
    X(form_textos, "select * from form_textos")                                                              \
    X(navigator_images, "select * from navigator_images")                                                    \
    X(idioma, "select * from idioma")                                                                        \
    X(mensajes, "select * from mensajes")                                                                    \
    X(opencart, "select * from opencart")                                                                    \
    X(bitcoin, "select * from bitcoin")                                                                      \
    X(bitchange, "select * from bitchange")                                                                  \
    X(bitcoinlabel, "select * from bitcoinlabel limit 1")                                                    \
    X(Auxiliar, "select * from auxiliar ")                                                                   \
    X(serie, "select * from serie")                                                                          \
    X(tipo_hab, "select * from pack")                                                                        \
    X(consulta, "")                                                                                          \
    X(consulta2, "")                                                                                         \
    X(consulta3, "")                                                                                         \
    X(consulta4, "")                                                                                         \
    X(consulta5, "")                                                                                         \
    X(consulta6, "")                                                                                         \
    X(consulta7, "")                                                                                         \
    X(consulta8, "")                                                                                         \
    X(consulta10, "")                                                                                        \
    X(consulta20, "")                                                                                        \
    X(consulta22, "")                                                                                        \
    X(aux, "")                                                                                               \
    X(consultamensajes, "")

// The shop database: its connection "zeltahotel" and the datasets every window shares.
// The rules set here hold wherever a row of these datasets is created, saved or
// deleted: new rows get their keys and defaults, checks refuse bad rows with their
// own message and leave the row as it was (a silent Abort), deletions are confirmed.
class TModHotel : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* connectionName = "zeltahotel";
    explicit TModHotel(QObject* parent = nullptr);
    ~TModHotel() override;

    QSqlDatabase zeltahotel() const;
    // A dataset by name, without case; nullptr when there is none.
    Dataset* dataset(const QString& name) const;

#define VEK_DECLARE_DATASET(name, sql) Dataset* name;
    VEK_MODHOTEL_DATASETS(VEK_DECLARE_DATASET)
#undef VEK_DECLARE_DATASET

    // Another installation's database, connected by the settings window's connection
    // test; its scratch query serves the picture clean-up.
    static constexpr const char* zeltanetConnectionName = "zeltanet";
    Dataset* ConsultaZeltaNet;

    // The key writers of every keyed table ("highest plus one", padded).
    KeyWriter keys;

    // The "deseaborrar" question with the application title; No cancels silently.
    static void confirmDelete();
    // The "faltandatos" notice, then a silent cancel.
    [[noreturn]] static void missingData();
    // The workstation's series (CONFIGURACION/SerieFactura).
    static QString serieFactura();
    // The condition, in SQL, that a sale (its `cerrada` column, as named) is still open:
    // not closed with a ticket, an invoice or any of the other endings.
    static QString saleOpenSql(const QString& column = QStringLiteral("cerrada"));
    // The `cerrada` values of a sale that has ended (with a ticket, an invoice or otherwise).
    static const QStringList& closedSaleStates();
    // While a new sale is being appended and written, ventadir_comg follows it
    // without reading: its lines are known to be none.
    void followingNewSale(bool on) {
        newSale_ = on;
    }
    // The parts of an article's save that a batch of many articles (the CSV import)
    // runs itself, so both keep one set of rules: the values a new article starts
    // with (its key apart), and the checks and values worked out before it is stored
    // (an Abort, after the rule's notice, when it is refused).
    void newArticleValues(Dataset& article) const;
    void articleValueRules(Dataset& article) const;
    // Whether saving an article or family marked "N" for the web shop queues its removal there.
    bool queuesWebRemovals();
    // The rows that follow articles stored in the caller's transaction, many at once, as
    // a save does for one: stock rows in every warehouse, the name and family on their
    // stock and rate rows, a price in every rate. Only for articles in no pack and no
    // combination, whose rows follow one article at a time through its save.
    void articlesFollow(const QStringList& ids);
    // The article window refreshes its list after an article is deleted (it sets this).
    std::function<void()> articleDeleted;

  private:
    void setKeys();
    void setSaleRules();
    void setTillRules();
    void setPeopleRules();
    void setDiningRules();
    void setOtherRules();
    void setCatalogueRules();
    void setArticleRules();
    void setFamilyRules();
    void articleStockAndPropagation(Dataset& article);
    bool retireArticle(Dataset& article);
    void deleteArticleRows(Dataset& article);
    void endArticleWrite(bool commit);
    void followSale(bool always);
    QString customerField(const QVariant& dni, int which) const;
    QVariant invoiceTotal(const Dataset& factura, int which) const;
    // A new ledger row saved through PagosCobros is priced and stored in one
    // transaction that holds the till's lock from the pricing to the insert.
    void priceLedgerRow(Dataset& pagos);
    void ledgerSaveError(Dataset& pagos, const DbError& error);
    void endLedgerWrite(bool commit);

    QHash<QString, Dataset*> byName_;
    QVariant linesOfSale_; // the sale whose lines ventadir_comg holds
    bool newSale_ = false; // ventadirecta is appending a sale, which has no lines yet
    bool followed_ = false;
    // Read once per value shown, so that a grid's repaint runs no statements.
    mutable QHash<QString, QStringList> customers_;
    mutable QHash<QString, QVector<double>> invoiceTotals_;
    mutable QHash<QString, QString> tills_;
    std::unique_ptr<SqlTransaction> ledgerWrite_;
    // An article's save (or deletion) and what follows from it on other tables are
    // one write: begun before the row is written, ended after the propagation.
    std::unique_ptr<SqlTransaction> articleWrite_;
    // A rate's deletion and the customer types that let go of it are one write.
    std::unique_ptr<SqlTransaction> rateDeletion_;
    bool ledgerOwnTransaction_ = false; // not a transaction of the caller's
    qlonglong ledgerKeyTaken_ = 0;      // the key another workstation's row took meanwhile
    bool ledgerRetrying_ = false;
};

extern TModHotel* ModHotel;
