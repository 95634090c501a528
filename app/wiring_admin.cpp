#include "app/wiring.h"

#include "admin/unitbackup.h"
#include "admin/unitmantenimiento.h"
#include "app/unitpadre.h"

void wireAdmin() {
    registerMenuWindow("TFrmBackup", [] { return new TFrmBackup(FrmPadre); });
    registerMenuWindow("Tfrmmantenimiento", [] { return new Tfrmmantenimiento(FrmPadre); });
    TFrmBackup::seams.connectionCheck = [](bool on) {
        auto* padre = dynamic_cast<TFrmPadre*>(FrmPadre);
        if (!padre) return;
        if (on)
            padre->Timer->start();
        else
            padre->Timer->stop();
    };
}
