#include "sales/unitentradassalidascaja.h"
#include "sales/unitpagar.h"
#include "sales/unitventas.h"
#include "tests/look/lookfixture.h"
#include "tests/sales/tenderscript.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QTest>
#include <functional>

class TenderOnScreen : public LookTest {
  protected:
    // The next tender as the cashier works it: shown, its cash windows taking the
    // payments, then looked at by look while still on screen, then accepted.
    void tenderLookedAt(std::function<void(Tfrmpagar*)> look) {
        dialogs_->modal([look](QDialog* d) {
            auto* t = qobject_cast<Tfrmpagar*>(d);
            EXPECT_TRUE(t) << "the tender was expected";
            if (!t) return int(QDialog::Rejected);
            t->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(t));
            t->Timer2Timer(); // the cash window takes the payments
            QCoreApplication::processEvents();
            EXPECT_GT(t->pagos->recordCount(), 0);
            look(t);
            if (t->Timer1->isActive()) t->Timer1Timer();
            if (t->isVisible()) t->cmbaceptarClick();
            return t->result();
        });
    }
};

// The tender's grid shows the caption and value of every payment whole: as the payments
// are taken while it is shown, and when the same window comes back for the next sale
// with a payment wider than the last sale's, in both languages.
TEST_F(TenderOnScreen, ThePaymentsGridShowsEveryPaymentWholeAsTheyAreTaken) {
    shopExec("insert into modo_pago (id_modo_pago, modo_pago, activo, defecto) values ('1', 'Contado', 'Y', "
             "'Y'), ('7', 'Tarjeta regalo de la casa', 'Y', 'N') on duplicate key update modo_pago = "
             "values(modo_pago), activo = 'Y', defecto = values(defecto)");
    for (const char* code : {"es", "en"}) {
        restartIn(code);
        std::unique_ptr<QWidget> window = open(registered("TFrmVentas"));
        auto* sales = qobject_cast<TFrmVentas*>(window.get());
        ASSERT_TRUE(sales);
        sales->Cmb_Imprimir->click(); // no ticket printed

        for (const char* method : {"", "Tarjeta regalo de la casa"}) {
            sales->EditBarras->setText("84100003");
            sales->lineacodbarras();
            QStringList faults;
            tenderLookedAt([&faults](Tfrmpagar* t) { faults = gridMisfits(t->gridpagos); });
            // Part in cash, the rest with the method's button.
            tenderscript::cashWindow(*dialogs_, {"200", ""});
            tenderscript::cashWindow(*dialogs_, {"", method});
            sales->BitBtn1Click();
            EXPECT_EQ(dialogs_->pending(), 0) << code << " " << method;
            EXPECT_TRUE(faults.isEmpty()) << code << " " << method << ":\n"
                                          << faults.join("\n").toStdString();
        }
        window->hide();
    }
}

// A payment with a long description: the description's column takes the rest of the
// grid's width and cuts it, the other columns stay whole and the grid does not scroll
// sideways.
TEST_F(TenderOnScreen, ALongDescriptionIsCutWithinTheGrid) {
    std::unique_ptr<QWidget> window = open(registered("TFrmVentas"));
    auto* sales = qobject_cast<TFrmVentas*>(window.get());
    ASSERT_TRUE(sales);
    sales->Cmb_Imprimir->click(); // no ticket printed
    sales->EditBarras->setText("84100003");
    sales->lineacodbarras();
    QStringList faults;
    int overflow = -1;
    tenderLookedAt([&](Tfrmpagar* t) {
        faults = gridMisfits(t->gridpagos);
        overflow = t->gridpagos->horizontalHeader()->length() - t->gridpagos->viewport()->width();
    });
    dialogs_->modal([](QDialog* d) {
        auto* w = qobject_cast<TFrmEntradasSalidasCaja*>(d);
        EXPECT_TRUE(w) << "the cash window was expected";
        if (!w) return int(QDialog::Rejected);
        w->show();
        w->DBEdit3->setText(QString("Entrega a cuenta de la reserva del salón grande ").repeated(4));
        w->TodosDerechaClick();
        return w->result();
    });
    sales->BitBtn1Click();
    EXPECT_EQ(dialogs_->pending(), 0);
    EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
    EXPECT_LE(overflow, 0) << "the grid is wider than its window by " << overflow << " pixels";
    window->hide();
}
