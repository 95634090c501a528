/*
 * Drives the customers window against a shop database: searching, changing a document number, the
 * histories, picking a customer for another window, directions and mailings. Most tests insert
 * rows by SQL, open the window, act on its widgets or on the shared dataset ModHotel->Cliente, and
 * then ask the database what was kept. Where a transaction matters, a second workstation looks on
 * through its own connection. The link to the document reader is tested against a TCP server run
 * by the test, and its values reach the window through the finished signal.
 */
#include "app/wiring.h"
#include "customers/gesvilink.h"
#include "customers/unitclientes.h"
#include "db/dberror.h"
#include "tests/sales/salesfixture.h"
#include "tests/support/gridhelpers.h"
#include "tests/support/secondworkstation.h"
#include "tests/tills/tillfixture.h"
#include "widgets/dbnavigator.h"
#include "widgets/touchbutton.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>

namespace {

using testgrid::column;
using testgrid::press;

} // namespace

// Starts each test with three customers whose differences the expected lists rely on. Ana and
// Carla live in Sevilla, have a mail address and were born on 21 May of different years; Bruno
// lives in Madrid, has no address and was born in December. Only Ana agrees to the newsletter, and
// only Carla has a percent sign in her surname.
class Customers : public TillTest {
  protected:
    void SetUp() override {
        TillTest::SetUp();
        customer("11111111A", "Ana", "García", "Calle Mayor 1", "Sevilla", "Sevilla", "ana@example.com", "Y",
                 "1980-05-21");
        customer("22222222B", "Bruno", "Díaz", "Plaza 2", "Madrid", "Madrid", "", "N", "1975-12-01");
        customer("33333333C", "Carla", "50% Ruiz", "Avenida 3", "Sevilla", "Sevilla", "carla@example.com",
                 "N", "1990-05-21");
        // The rows went in by SQL, past the dataset, which does not know of them until it reads
        // again.
        ModHotel->Cliente->refresh();
    }
    void TearDown() override {
        // The window goes before the base class tears down what it was working on. Deleting a null
        // pointer does nothing, so a test may end with no window open.
        delete FrmClientes;
        TillTest::TearDown();
    }
    // Inserts one customer with bound values, so quotes or percent signs in them need no care.
    // Document type and customer type are the same for all, which is why a search by type finds
    // either everyone or nobody.
    void customer(const QString& dni, const QString& nombre, const QString& apellidos,
                  const QString& direccion, const QString& poblacion, const QString& provincia,
                  const QString& email, const QString& boletin, const QString& nacimiento) {
        shopExec(
            "insert into cliente (dni, nombre, apellidos, direccion, poblacion, provincia, email1, boletin, "
            "fecha_nacimiento, id_tipo_doc, id_tipo_cliente) values (?, ?, ?, ?, ?, ?, ?, ?, ?, '1', '01')",
            {dni, nombre, apellidos, direccion, poblacion, provincia, email, boletin, nacimiento});
    }
    // Gives a new window with the birthday filter off. With it on, the list would hold only the
    // customers whose birthday matches the day and month boxes.
    TFrmClientes* open() {
        auto* w = new TFrmClientes();
        w->CheckNacimiento->setChecked(false);
        return w;
    }
};

TEST_F(Customers, EveryFilterNarrowsTheSearchAndTypedTextIsTakenLiterally) {
    TFrmClientes* w = open();
    EXPECT_EQ(column(w->DBGrid1, 1), QStringList({"Ana", "Bruno", "Carla"}));
    const struct {
        QLineEdit* box;
        const char* typed;
        QStringList names;
    } cases[] = {
        {w->EditPoblacion, "sevi", {"Ana", "Carla"}},
        {w->EditNombre, "run", {"Bruno"}},
        {w->EditApellidos, "50%", {"Carla"}}, // the "%" is a character, not a wildcard
        {w->EditApellidos, "%", {"Carla"}},
        {w->EditDni, "2222", {"Bruno"}},
        {w->EditEmail, "example", {"Ana", "Carla"}},
        {w->EditTipoCliente, "Gen", {"Ana", "Bruno", "Carla"}},
        {w->EditTipoCliente, "Otro", {}},
        {w->EditDireccion, "' or '1'='1", {}},
    };
    // No button is pressed: setting the text is enough to search. Each box is cleared again
    // because the filters add up, and one left filled would narrow the next case.
    for (const auto& c : cases) {
        c.box->setText(c.typed);
        EXPECT_EQ(column(w->DBGrid1, 1), c.names) << c.typed;
        c.box->clear();
    }
    w->CheckBoletin->setChecked(true);
    EXPECT_EQ(column(w->DBGrid1, 1), QStringList({"Ana"}));
    w->CheckBoletin->setChecked(false);
    w->EditMes->setText("5");
    w->EditDia->setText("21");
    w->CheckNacimiento->setChecked(true);
    // Day and month count and the year does not: 1980 and 1990 both match.
    EXPECT_EQ(column(w->DBGrid1, 1), QStringList({"Ana", "Carla"}));
    w->EditDia->clear(); // only the month then
    w->EditMes->setText("12");
    // Bruno was born on the 1st, so he is found only if the empty day box sets no condition.
    EXPECT_EQ(column(w->DBGrid1, 1), QStringList({"Bruno"}));

    // Closing empties the boxes, so the other windows find every customer again.
    w->EditPoblacion->setText("Madrid");
    w->close();
    // The filter acts on the shared dataset and not on the window, so it would outlive the window
    // if closing did not lift it.
    EXPECT_EQ(ModHotel->Cliente->recordCount(), 3);
}

TEST_F(Customers, AChangedDocumentTakesTheInvoicesTicketsAndSalesOfTheCustomerWithIt) {
    shopExec("insert into factura (serie, id_factura, dni, fecha_factura) values ('F', 1, '22222222B', "
             "curdate())");
    shopExec(
        "insert into tiquet (serie, id_tiquet, dni, fecha_tiquet) values ('F', 5, '22222222B', curdate()), "
        "('F', 6, '11111111A', curdate())");
    shopExec("insert into ventadirecta (id_venta, dni, cerrada) values (9, '22222222B', 'S')");
    TFrmClientes* w = open();
    ASSERT_TRUE(w->showCustomer("22222222B"));
    // Typed straight into the field, as a data-aware field starts the edit itself.
    w->DBEditDni->selectAll();
    QTest::keyClicks(w->DBEditDni, "22222222Z");
    press(w->JvDBNavigator1, DbNavigator::Post);
    // Each table had one row for Bruno, so a count of 1 under the new number means that his row
    // moved there.
    for (const char* table : {"factura", "tiquet", "ventadirecta"})
        EXPECT_EQ(shopScalar(QString("select count(*) from %1 where dni = '22222222Z'").arg(table)).toInt(),
                  1)
            << table;
    EXPECT_EQ(shopScalar("select count(*) from tiquet where dni = '11111111A'").toInt(), 1);

    // A change the server refuses (the number is another customer's) moves nothing.
    ASSERT_TRUE(w->showCustomer("22222222Z"));
    ModHotel->Cliente->edit();
    ModHotel->Cliente->setValue("dni", "11111111A");
    // The number belongs to Ana, so the server refuses the row. The dependent rows must then stay
    // where they were, or Bruno's papers would end up with her.
    EXPECT_THROW(ModHotel->Cliente->post(), DbError);
    ModHotel->Cliente->cancel();
    EXPECT_EQ(shopScalar("select count(*) from factura where dni = '22222222Z'").toInt(), 1);
    // Still one: had Bruno's ticket followed the refused change, Ana would have two.
    EXPECT_EQ(shopScalar("select count(*) from tiquet where dni = '11111111A'").toInt(), 1);

    // Editing, cancelling, then adding a new customer changes nobody's tickets.
    ModHotel->Cliente->edit();
    ModHotel->Cliente->cancel();
    press(w->JvDBNavigator1, DbNavigator::Insert);
    EXPECT_FALSE(w->BtnAuto->isHidden());
    w->BtnAutoClick();
    const QString automatic = ModHotel->Cliente->text("dni");
    EXPECT_TRUE(QRegularExpression("^auto[0-9]+$").match(automatic).hasMatch()) << automatic.toStdString();
    // The document field holds 15 characters; a longer automatic number would be cut.
    EXPECT_LE(automatic.size(), 15);
    ModHotel->Cliente->setValue("nombre", "Nuevo");
    press(w->JvDBNavigator1, DbNavigator::Post);
    EXPECT_EQ(shopScalar("select count(*) from cliente where dni = ?", {automatic}).toInt(), 1);
    // Were the number of the cancelled edit still remembered as the old one, posting the new
    // customer would have moved this ticket to the automatic number and left 0 here.
    EXPECT_EQ(shopScalar("select count(*) from tiquet where dni = '22222222Z'").toInt(), 1);
}

TEST_F(Customers, TheHistoriesShowTheCustomersInvoicesWithTheirTotalsAndTicketsWithTheirLines) {
    shopExec("insert into factura (serie, id_factura, dni, fecha_factura, pagada) values "
             "('F', 3, '11111111A', '2024-01-02', 'Y')");
    shopExec("insert into tiquet (serie, id_tiquet, dni, fecha_tiquet, total) values "
             "('F', 8, '11111111A', '2024-01-03', 5.45)");
    shopExec("insert into ventadirecta (id_venta, dni, cerrada, id_tiquet, serie) values (20, '11111111A', "
             "'S', 8, 'F')");
    // 2 x 4.50 at 21 %, 10 % off: base 8.10, taxes 1.70, total 9.80
    shopExec("insert into ventadir_comg (id_venta, id_linea, complementog, cantidad, precio, descuento, "
             "avgiva, "
             "impuesto2, id_factura, serie) values (20, 1, 'Menú', 2, 4.5, 10, 21, 0, 3, 'F')");
    // One sale line feeds both histories: its own id_factura 3 ties it to the invoice, and its
    // sale, number 20, ties it to ticket 8.
    TFrmClientes* w = open();
    ASSERT_TRUE(w->showCustomer("11111111A"));
    ASSERT_EQ(w->GridFacturas->model()->rowCount(), 1);
    EXPECT_EQ(column(w->GridFacturas, 3), QStringList({"8.1"}));
    EXPECT_EQ(column(w->GridFacturas, 4), QStringList({"1.7"}));
    EXPECT_EQ(column(w->GridFacturas, 5), QStringList({"9.8"}));
    ASSERT_EQ(w->GridTickets->model()->rowCount(), 1);
    EXPECT_EQ(column(w->GridLineasTicket, 0), QStringList({"Menú"}));
    // Worked out from the line itself; the 5.45 stored as the total of the ticket plays no part
    // here.
    EXPECT_EQ(column(w->GridLineasTicket, 4), QStringList({"9.8"}));
    // Another customer has none.
    ASSERT_TRUE(w->showCustomer("22222222B"));
    // The histories follow the current row of the customers, with no call to reload them.
    EXPECT_EQ(w->GridFacturas->model()->rowCount(), 0);
    EXPECT_EQ(w->GridTickets->model()->rowCount(), 0);
}

TEST_F(Customers, ThePickerOffersTheButtonOfItsOpenerAndHandsBackTheChosenCustomer) {
    TFrmClientes* w = open();
    for (TouchButton* b :
         {w->BtnAsignarFactura, w->BtnAsignarVenta, w->BtnAsignarReserva, w->BtnAsignarTicket})
        EXPECT_TRUE(b->isHidden());
    QString handed;
    // Names who is waiting, which decides the button on show, and leaves a callback. The callback
    // gets the dataset, not a copy of the customer, so it has to take what it needs while the row
    // is current; here it copies the name into a local variable.
    w->pickFor(TFrmClientes::Waiting::Reserva, [&handed](Dataset& c) { handed = c.text("nombre"); });
    EXPECT_FALSE(w->BtnAsignarReserva->isHidden());
    EXPECT_TRUE(w->BtnAsignarVenta->isHidden());
    ASSERT_TRUE(w->showCustomer("33333333C"));
    // Runs the callback with the dataset standing on Carla, the row that showCustomer chose.
    w->BtnAsignarClick();
    EXPECT_EQ(handed, "Carla");
}

TEST_F(Customers, TheDirectionsLinkCarriesBothAddressesEncoded) {
    ModZelta->empresa->edit();
    // An ampersand left as it is would end the value in the query, and the hash sign in the
    // customer's address below would cut off the rest of the link as a fragment.
    ModZelta->empresa->setValue("direccion", "Calle & Sol 1");
    ModZelta->empresa->setValue("poblacion", "Cádiz");
    ModZelta->empresa->post();
    customer("44444444D", "Dani", "", "Av. #5?x=1", "Jerez", "Cádiz", "", "N", "2000-01-01");
    TFrmClientes* w = open();
    ASSERT_TRUE(w->showCustomer("44444444D"));
    const QUrl url = w->directionsUrl();
    EXPECT_EQ(url.path(), "/maps");
    const QUrlQuery q(url);
    EXPECT_EQ(q.queryItemValue("f"), "d");
    EXPECT_EQ(q.queryItemValue("saddr", QUrl::FullyDecoded), "Calle & Sol 1,Cádiz");
    EXPECT_EQ(q.queryItemValue("daddr", QUrl::FullyDecoded), "Av. #5?x=1,Jerez");
    // Five items in all: an address that was not encoded would show up as extra ones.
    EXPECT_EQ(q.queryItems().size(), 5);
}

// The sales screen asks the customer window when a sale is invoiced without a customer.
class CustomersAtTheSalesScreen : public SalesTest {};

TEST_F(CustomersAtTheSalesScreen, TheSalesScreenGetsTheCustomerPickedForIt) {
    shopExec("insert into cliente (dni, nombre, id_tipo_doc, id_tipo_cliente) values ('55555555E', 'Elena', "
             "'1', '01')");
    wireCustomers();
    TFrmVentas& w = open();
    // Says beforehand how the next modal dialog is answered, because assignCustomer further down
    // does not return until that dialog has closed. Any other kind of dialog is rejected, and the
    // sale then ends without the expected customer.
    dialogs_->modal([](QDialog* d) {
        auto* picker = qobject_cast<TFrmClientes*>(d);
        if (!picker) return int(QDialog::Rejected);
        EXPECT_FALSE(picker->BtnAsignarVenta->isHidden());
        // Narrows the list to Elena, so that the double click acts on her row.
        picker->EditNombre->setText("Ele");
        picker->DBGrid1DblClick();
        picker->BtnAsignarClick();
        return int(QDialog::Accepted);
    });
    // The sales screen reaches the customers window only through this hook, so it must be filled
    // before it is called; wireCustomers ran for that purpose.
    ASSERT_TRUE(TFrmVentas::windows.assignCustomer);
    TFrmVentas::windows.assignCustomer(w);
    EXPECT_EQ(w.sale.dniAlbaran(), "55555555E");
}

// A reader of our own on this machine answers as the test asks.
class DocumentReader : public ::testing::Test {
  protected:
    void SetUp() override {
        // Port 0 lets the system choose a free one, which serverPort then tells the link.
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        connect();
    }
    void connect() {
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            peer = server.nextPendingConnection();
            QObject::connect(peer, &QTcpSocket::readyRead, [this] {
                // TCP may deliver a request in several reads, so the text is gathered and its end
                // is looked at each time.
                request += QString::fromUtf8(peer->readAll());
                if (!request.endsWith("\r\n") || answered) return;
                // Set before the first write, because qWait below runs the event loop and this
                // handler could be entered again while pieces are still going out.
                answered = true;
                for (const QByteArray& piece : pieces) {
                    peer->write(piece);
                    peer->flush();
                    // The pause lets each piece arrive by itself; written in one go they could
                    // reach the link joined together.
                    QTest::qWait(50);
                }
            });
        });
    }
    // Runs one exchange; true when the link finished with values.
    bool exchange(GesviLink& link) {
        // Both spies must exist before start, or a signal sent early would go unseen.
        QSignalSpy done(&link, &GesviLink::finished);
        QSignalSpy failed(&link, &GesviLink::failed);
        link.start(server.serverPort());
        // Waits for about two seconds at most, 100 rounds of 20 ms, so a test that expects a
        // timeout must set a shorter one on the link.
        for (int i = 0; i < 100 && done.isEmpty() && failed.isEmpty(); ++i)
            QTest::qWait(20);
        // Only the signal that came writes its member; the other member keeps what an earlier
        // exchange left there.
        if (!failed.isEmpty()) message = failed.first().first().toString();
        if (!done.isEmpty()) values = done.first().first().value<QVector<QPair<QString, QString>>>();
        return !done.isEmpty();
    }
    QTcpServer server;
    // Belongs to the server, which deletes its sockets with itself; a new connection simply takes
    // its place here.
    QTcpSocket* peer = nullptr;
    QString request;
    QList<QByteArray> pieces;
    // A test that runs a second exchange has to reset this, or the server stays silent.
    bool answered = false;
    QVector<QPair<QString, QString>> values;
    QString message;
};

TEST_F(DocumentReader, TheRequestAsksForTheDocumentTypeChosenAndPassportThenDniGivesItBack) {
    GesviLink link;
    const QString original = link.Memo1;
    EXPECT_EQ(original.split("\r\n").size(), 11);
    EXPECT_TRUE(original.contains("hexadecimal=\"false\" \r\nname=\"TypeOfDocument\">DNI</Data>"));
    link.setPassport(true);
    EXPECT_TRUE(link.Memo1.contains(">EU_PASSPORT</Data>"));
    link.setPassport(false);
    // Switching there and back must restore the text exactly, with nothing left over from the
    // passport.
    EXPECT_EQ(link.Memo1, original);
}

TEST_F(DocumentReader, AReplyInPiecesIsReadOnceWholeWithHexadecimalValuesAndDates) {
    // Three pieces for one reply. The name comes as hexadecimal, two digits to a character, so 4A
    // is J and the whole gives JUAN; the birth date has no separators and comes out as 1980-05-21.
    pieces << "<?xml version=\"1.0\"?><NAH><Response><Data name=\"IDNum\">12345678Z</Data>"
           << "<Data hexadecimal=\"true\" name=\"Nombre\">4A55414E</Data><Data "
              "name=\"BirthDate\">19800521</Data>"
           << "<Data name=\"Unknown\">x</Data><Data name=\"Sex\">M</Data></Response></NAH>";
    GesviLink link;
    ASSERT_TRUE(exchange(link)) << message.toStdString();
    EXPECT_TRUE(request.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<NAH>"));
    EXPECT_TRUE(request.endsWith("</NAH>\r\n"));
    // The names of the reader become the column names of the customer, in the order of the reply,
    // and the entry called Unknown, which has no column, is dropped.
    const QVector<QPair<QString, QString>> expected{
        {"dni", "12345678Z"}, {"nombre", "JUAN"}, {"fecha_nacimiento", "1980-05-21"}, {"sexo", "M"}};
    EXPECT_EQ(values, expected);
}

TEST_F(DocumentReader, ACharacterSplitBetweenTwoPiecesIsReadWhole) {
    const QByteArray reply = QString("<NAH><Data name=\"Apellido\">Pérez</Data></NAH>").toUtf8();
    const qsizetype split = reply.indexOf('\xC3') + 1; // between the two bytes of "é"
    // Neither half is valid UTF-8 alone. Turning each piece into text as it arrives would lose the
    // letter, so the bytes have to be joined first.
    pieces << reply.left(split) << reply.mid(split);
    GesviLink link;
    ASSERT_TRUE(exchange(link)) << message.toStdString();
    EXPECT_EQ(values, (QVector<QPair<QString, QString>>{{"apellidos", "Pérez"}}));
}

TEST_F(DocumentReader, ABrokenReplyOrNoReplyIsSaidInsteadOfWaitingForever) {
    // The closing tag does not match the opening one, so the reply can never become valid and the
    // link reports it as unreadable.
    pieces << "<NAH><Data name=\"Nombre\">Ana</Dat></NAH>";
    GesviLink broken;
    EXPECT_FALSE(exchange(broken));
    EXPECT_EQ(message, "La respuesta del lector de documentos no se puede leer.");

    // The first exchange left both members filled; with answered still true not even the
    // unfinished reply would be sent.
    answered = false;
    request.clear();
    pieces = {"<NAH><Data name=\"Nombre\">"}; // never closed
    GesviLink silent;
    // Well below the two seconds that exchange waits, so the failure comes from the link and not
    // from the test giving up.
    silent.timeoutMs = 300;
    EXPECT_FALSE(exchange(silent));
    EXPECT_EQ(message, "El lector de documentos no responde.");
    EXPECT_FALSE(silent.waitingForReply());

    server.close();
    GesviLink nobody;
    nobody.timeoutMs = 2000;
    QSignalSpy failed(&nobody, &GesviLink::failed);
    nobody.start(1); // nothing listens there
    // Waits here and not through exchange, which would start the link on the port of the test's
    // own server.
    for (int i = 0; i < 100 && failed.isEmpty(); ++i)
        QTest::qWait(20);
    // Stops the test here if no signal came, since first() on an empty list is not allowed.
    ASSERT_FALSE(failed.isEmpty());
    EXPECT_TRUE(
        failed.first().first().toString().contains("No se puede conectar con el lector de documentos"));
}

TEST_F(Customers, WhatTheReaderSaysFillsTheCurrentCustomerCutToItsColumns) {
    TFrmClientes* w = open();
    ASSERT_TRUE(w->showCustomer("22222222B"));
    // The column holds 75 characters as the server counts them: the face is one, kept
    // whole at the edge, and what follows it is cut.
    const QString kept = QString(74, 'N') + QString::fromUtf8("😀");
    // Sends the signal by hand, so the window gets the values without a socket. The kept text is
    // 75 characters to the server but 76 units in a QString, where the face takes two; a cut at 75
    // units would split it in half.
    emit w->gesvi->finished({{"nombre", kept + "NN"}, {"fecha_nacimiento", "1980-05-21"}, {"sexo", "M"}});
    // The values are only filled in: the row stays in edit until the user posts it.
    EXPECT_EQ(ModHotel->Cliente->state(), Dataset::State::Edit);
    EXPECT_EQ(ModHotel->Cliente->text("nombre"), kept);
    press(w->JvDBNavigator1, DbNavigator::Post);
    EXPECT_EQ(shopScalar("select fecha_nacimiento from cliente where dni = '22222222B'").toDate(),
              QDate(1980, 5, 21));
    EXPECT_EQ(shopScalar("select sexo from cliente where dni = '22222222B'").toString(), "M");
    EXPECT_EQ(shopScalar("select nombre from cliente where dni = '22222222B'").toString(), kept);
}

#include "customers/customermailing.h"
#include "tests/support/smtppeer.h"

TEST_F(Customers, ATooLongDocumentNumberIsCutAndLeavesTheSharedConnectionClean) {
    shopExec(
        "insert into cliente (dni, nombre, id_tipo_doc, id_tipo_cliente) values ('X1', 'Xavi', '1', '01')");
    shopExec("insert into factura (serie, id_factura, dni, fecha_factura) values ('F', 1, 'X1', curdate())");
    ModHotel->Cliente->refresh();
    TFrmClientes* w = open();
    ASSERT_TRUE(w->showCustomer("X1"));
    w->DBEditDni->selectAll();
    QTest::keyClicks(w->DBEditDni, "1234567890ABCDEF"); // one more than the invoices hold
    // Sixteen characters were typed and the field stops at 15, so the F is missing. The customer
    // and the invoice can then hold the same number.
    EXPECT_EQ(w->DBEditDni->text(), "1234567890ABCDE");
    press(w->JvDBNavigator1, DbNavigator::Post);
    // Another window writes on the shop connection, then the customers window closes.
    db::run(ModHotel->zeltahotel(), "insert into cajas (id_caja, nombre) values (77, 'Terraza')");
    w->close();
    // A transaction left open here would still hold the new till row, and a later rollback would
    // take that row away along with the change of number.
    EXPECT_EQ(db::scalar(ModHotel->zeltahotel(), "select @@in_transaction").toInt(), 0);
    // Seen from a second workstation: the write is kept and the invoice followed its customer.
    SecondWorkstation other(shopName_, commonName_);
    // Another connection sees only what has been committed, so a count of 1 proves more than a
    // query on the shared connection could.
    EXPECT_EQ(other.scalar("select count(*) from cajas where id_caja = 77").toInt(), 1);
    EXPECT_EQ(other.scalar("select dni from factura where id_factura = 1").toString(), "1234567890ABCDE");
}

TEST_F(Customers, TheMailPanelTakesOnlyAPortNumber) {
    TFrmClientes* w = open();
    w->BtnEnviarEmailsClick();
    const int panel = w->PageControl1->currentIndex();
    w->EditServidor->setText("127.0.0.1");
    w->EditAsunto->setText("Ofertas");
    w->MemoCuerpo->setPlainText("<p>Ofertas</p>");
    // A text, two numbers outside 1 to 65535, and an empty box: each one must be refused, with no
    // other port taken in its place.
    for (const char* port : {"abc", "0", "70000", ""}) {
        w->EditPuerto->setText(port);
        // Emptied on every pass, or the message about the first port would satisfy the check for
        // the others.
        dialogs_->seen.clear();
        EXPECT_FALSE(w->BtnEnviarClick()) << port;
        EXPECT_TRUE(dialogs_->saw("Puerto")) << port << dialogs_->texts().join("|").toStdString();
        EXPECT_FALSE(w->mailing) << "nothing is sent, to port 25 or any other";
        w->BtnSalirMailClick();
        EXPECT_EQ(w->PageControl1->currentIndex(), panel) << "the panel stays to mend the port";
        // The text given as default comes back, which shows that nothing was stored, not even an
        // empty value.
        EXPECT_EQ(settings().ReadString("CONFIGURACION", "mailport", "<unset>"), "<unset>");
    }
    w->EditPuerto->setText("587");
    w->BtnSalirMailClick();
    // With a valid port, leaving the panel is enough to store it; no mail has to be sent.
    EXPECT_EQ(settings().ReadString("CONFIGURACION", "mailport", "<unset>"), "587");
}

TEST_F(Customers, AMailingReachesOnlyTheCustomersWhoAgreedAndCountsWhatFailed) {
    // 250 customers in the search: 130 with an address, 120 of them agreeing to
    // receive mail, one of whose addresses the server refuses.
    shopExec("delete from cliente");
    // The table seq_1_to_250 comes from MariaDB's Sequence engine and makes the rows without a
    // loop. Number 77, the refused address, lies among the first 120, so the mailing does try it:
    // 120 attempts, 119 sent and 1 failed.
    shopExec("insert into cliente (dni, nombre, email1, boletin, id_tipo_doc, id_tipo_cliente) select "
             "concat('M', lpad(seq, 8, '0')), concat('Cliente ', lpad(seq, 3, '0')), "
             "if(seq <= 130, if(seq = 77, 'refuse@example.com', concat('c', seq, '@example.com')), ''), "
             "if(seq <= 120, 'Y', 'N'), '1', '01' from seq_1_to_250");
    SmtpPeer::Options options;
    options.refuseRecipient = "refuse";
    SmtpPeer peer(options);
    TFrmClientes* w = open();
    ASSERT_EQ(ModHotel->Cliente->recordCount(), 250);
    w->BtnEnviarEmailsClick();
    EXPECT_FALSE(w->PanelMail->isHidden());
    w->EditServidor->setText("127.0.0.1");
    w->EditPuerto->setText(QString::number(peer.port()));
    w->EditRemitente->setText("tienda@example.com");
    w->MemoCuerpo->setPlainText("<p>Ofertas</p>");
    // An empty subject is asked about; No sends nothing.
    dialogs_->button(QMessageBox::No);
    // The subject box was never filled, so this call meets the question and the answer No; the
    // same call after the answer Yes starts the mailing.
    EXPECT_FALSE(w->BtnEnviarClick());
    dialogs_->button(QMessageBox::Yes);
    ASSERT_TRUE(w->BtnEnviarClick());
    ASSERT_TRUE(w->mailing->wait(60000));
    // Waiting runs no events in this thread, so whatever was queued for the window meanwhile, such
    // as its closing message, is delivered only now.
    QCoreApplication::processEvents();
    EXPECT_EQ(w->mailing->sent(), 119);
    EXPECT_EQ(w->mailing->failed(), 1);
    EXPECT_EQ(peer.messages().size(), 119);
    for (const SmtpPeer::Received& m : peer.messages()) {
        // Takes the customer's number out of the recipient: the angle brackets go, mid(1) drops
        // the leading c, and the part before the at sign is read as a number, say 12. Text that is
        // no number gives 0 and fails the check below.
        const int n = QString(m.to.value(0))
                          .remove(QChar(0x3c))
                          .remove(QChar(0x3e))
                          .mid(1)
                          .section(QChar(0x40), 0, 0)
                          .toInt();
        EXPECT_TRUE(n >= 1 && n <= 120) << m.to.value(0).toStdString();
    }
    // A new connection after the hundredth and the two hundredth customer.
    EXPECT_EQ(w->mailing->connections(), 2); // the third hundred holds no one who agreed
    EXPECT_TRUE(dialogs_->saw("Enviados / Sent: 119"));
    EXPECT_TRUE(dialogs_->saw("Fallidos / Failed: 1"));
    // The account is kept for the next time.
    EXPECT_EQ(settings().ReadString("CONFIGURACION", "mailserver", ""), "127.0.0.1");
}

TEST_F(Customers, AChangedDocumentThatCannotCarryItsTicketsLeavesNoTransactionOnTheSharedConnection) {
    SecondWorkstation other(shopName_, commonName_);
    shopExec(
        "insert into tiquet (serie, id_tiquet, dni, fecha_tiquet) values ('F', 5, '22222222B', curdate())");
    TFrmClientes* w = open();
    ASSERT_TRUE(w->showCustomer("22222222B"));
    // Another workstation holds the customer's ticket past this workstation's patience.
    other.exec("start transaction");
    // Locks the ticket until the rollback further down, so the shop connection cannot move it to
    // another number.
    other.exec("select * from tiquet where serie = 'F' and id_tiquet = 5 for update");
    // The server's usual wait is far longer; one second makes the post fail quickly.
    db::run(ModHotel->zeltahotel(), "set session innodb_lock_wait_timeout = 1");
    ModHotel->Cliente->edit();
    ModHotel->Cliente->setValue("dni", "22222222Z");
    // The customer's own row is free, so it is the update of the ticket that fails. The change of
    // number must be undone with it, or the ticket would point to a customer who no longer exists.
    EXPECT_THROW(ModHotel->Cliente->post(), DbError);
    ModHotel->Cliente->cancel();
    other.exec("rollback");
    EXPECT_EQ(db::scalar(ModHotel->zeltahotel(), "select @@in_transaction").toInt(), 0);
    // A till's write on the shared connection is its own and stays, after the window closes too.
    db::run(ModHotel->zeltahotel(), "insert into cajas (id_caja, nombre) values (9, 'Terraza')");
    // TearDown deletes FrmClientes later, so by then that pointer must no longer lead to this
    // window.
    delete w;
    EXPECT_EQ(other.scalar("select count(*) from cajas where id_caja = 9").toInt(), 1);
    EXPECT_EQ(shopScalar("select count(*) from factura where dni = '22222222Z'").toInt(), 0);
    // The ticket keeps the old number, just as the customer does.
    EXPECT_EQ(shopScalar("select dni from tiquet where id_tiquet = 5").toString(), "22222222B");
}
