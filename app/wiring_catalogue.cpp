#include "app/wiring.h"

#include "catalogue/unitcolores.h"
#include "catalogue/unitcombinados.h"
#include "catalogue/unitcomplementog.h"
#include "catalogue/unitconversorimagen.h"
#include "catalogue/unitfabricante.h"
#include "catalogue/unitimportarpcsv.h"
#include "catalogue/unitpacks.h"
#include "catalogue/unitpromociones.h"
#include "catalogue/unittallas.h"
#include "catalogue/unittarifas.h"
#include "catalogue/unittipocomg.h"
#include "core/dialogs.h"
#include "core/mainwindowstate.h"
#include "core/staffaccess.h"
#include "core/unitmodhotel.h"
#include "db/dataset.h"
#include "widgets/touchbutton.h"

void wireCatalogue() {
    registerMenuWindow("TFrmComplementoG", [] { return new TFrmComplementoG(FrmPadre); });
    registerMenuWindow("TFrmTarifas", [] { return new TFrmTarifas(FrmPadre); });
    registerMenuWindow("TFrmPromociones", [] { return new TFrmPromociones(FrmPadre); });
    // Opened for a dining table's pictures; its opener says which picture in destino.
    registerWindow("TFrmConversorImagen", [] { return new TFrmConversorImagen(FrmPadre); });
    registerMenuWindow("TFrmTipoComG", [] { return new TFrmTipoComG(FrmPadre); });
    registerMenuWindow("TFrmColores", [] { return new TFrmColores(FrmPadre); });
    registerMenuWindow("TFrmTallas", [] { return new TFrmTallas(FrmPadre); });
    registerMenuWindow("Tfrmfabricante", [] { return new Tfrmfabricante(FrmPadre); });

    // From the article window the family window also assigns the family it shows.
    TFrmComplementoG::windows.families = [](QWidget* parent) {
        auto* w = new TFrmTipoComG(parent);
        w->cmbasignaproducto->show();
        dialogs::runModal(w);
    };
    TFrmComplementoG::windows.packs = [](QWidget* parent) { dialogs::runModal(new TFrmPacks(parent)); };
    TFrmComplementoG::windows.combinations = [](QWidget* parent) {
        dialogs::runModal(new TFrmCombinados(parent));
    };
    // An import rewrites articles, prices and stock in bulk: it asks for an employee
    // allowed the article window, as the employees window asks for its own.
    TFrmComplementoG::windows.importCsv = [](QWidget* parent) {
        if (staffaccess::mayOpen(22)) dialogs::runModal(new Tfrmimportarpcsv(parent));
    };

    // Opened from the article window over the article it shows; on their own, over the first article.
    auto onAnArticle = [] {
        Dataset* a = ModHotel->complementog;
        if (!a->isOpen()) a->open();
        if (a->recNo() < 0 && !a->isEmpty()) a->first();
    };
    registerWindow("TFrmPacks", [onAnArticle] {
        onAnArticle();
        return new TFrmPacks(FrmPadre);
    });
    registerWindow("TFrmCombinados", [onAnArticle] {
        onAnArticle();
        return new TFrmCombinados(FrmPadre);
    });
    registerWindow("Tfrmimportarpcsv", []() -> QWidget* {
        if (!staffaccess::mayOpen(22)) return nullptr;
        return new Tfrmimportarpcsv(FrmPadre);
    });
}
