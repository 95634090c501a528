#include "app/wiring.h"

#include "catalogue/unitcomplementog.h"
#include "core/dialogs.h"
#include "core/mainwindowstate.h"
#include "stock/unitalmacenes.h"
#include "stock/unitentradaalbaranes.h"
#include "stock/unitinventario.h"
#include "stock/unitpfactura.h"
#include "stock/unitproveedores.h"
#include "stock/unitstock.h"
#include "stock/unittraspasoalmacenes.h"

#include <QPointer>

namespace {

// The article window, modal, on one article when one is named (a lot of the stock register).
void showArticles(QWidget* parent, const QString& article) {
    QPointer<TFrmComplementoG> window = new TFrmComplementoG(parent);
    if (!article.isEmpty()) window->EditCodigo->setText(article);
    dialogs::runModal(window);
    delete window.data();
}

} // namespace

void wireStock() {
    TFrmEntradaAlbaranes::openArticles = [](QWidget* parent) { showArticles(parent, {}); };
    TFrmStock::windows.showArticle = showArticles;
    registerMenuWindow("TFrmAlmacenes", [] { return new TFrmAlmacenes(FrmPadre); });
    registerMenuWindow("TFrmProveedores", [] { return new TFrmProveedores(FrmPadre); });
    registerMenuWindow("TFrmEntradaAlbaranes", [] { return new TFrmEntradaAlbaranes(FrmPadre); });
    // Closing only hides the supplier invoices: the menu shows the same window again.
    registerMenuWindow("Tfrmpfactura", [] { return frmpfactura ? frmpfactura : new Tfrmpfactura(FrmPadre); });
    registerMenuWindow("TFrmInventario", [] { return new TFrmInventario(FrmPadre); });
    registerMenuWindow("TFrmTraspasoAlmacenes", [] { return new TFrmTraspasoAlmacenes(FrmPadre); });
    registerMenuWindow("TFrmStock", [] { return new TFrmStock(FrmPadre); });
}
