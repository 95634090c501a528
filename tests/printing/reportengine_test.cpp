/*
 * Runs the report engine on small templates and on the shipped ones, and inspects the laid-out
 * document rather than paper: page sizes, placed items and page text. The fixture opens datasets
 * by name, binds them to a context, and has the template parsed and its links copied into that
 * context before layout. Expressions are also expanded directly, without a template. For codes
 * that a scanner must read, pages are rendered to images and given to an outside decoder.
 */
#include "db/dataset.h"
#include "printing/reportengine.h"
#include "tests/support/dbfixture.h"

#include <QFile>
#include <QLocale>
#include <QProcess>
#include <memory>

namespace {

// Reads from the Spanish set of templates compiled into the program; a name that cannot be opened
// gives an empty array.
QByteArray shipped(const QString& name) {
    QFile f(":/reports/es/" + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int itemsOf(const report::Page& page, report::PlacedItem::Kind kind) {
    int n = 0;
    for (const report::PlacedItem& i : page.items)
        if (i.kind == kind) ++n;
    return n;
}

} // namespace

// Owns the datasets and the context of one test. The context keeps plain pointers to the datasets,
// so they have to stay in sets_ for as long as anything is laid out or expanded.
class ReportEngine : public DbTest {
  protected:
    void SetUp() override {
        DbTest::SetUp();
        shop();
        // Expected texts such as "12,50" need the Spanish decimal comma. The default locale
        // belongs to the whole process, so TearDown puts the C locale back for the tests that
        // follow.
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    }
    void TearDown() override {
        QLocale::setDefault(QLocale::c());
        // The datasets are destroyed before the base class tears down its side, since they were
        // opened on its shop database.
        sets_.clear();
        DbTest::TearDown();
    }
    // Opens a dataset and binds it under the name the templates use. The returned pointer is
    // borrowed; sets_ keeps the ownership.
    Dataset* query(const QString& name, const QString& sql, const QVariantList& params = {}) {
        sets_.push_back(std::make_unique<Dataset>(name, "test-shop"));
        Dataset* d = sets_.back().get();
        d->setSql(sql);
        d->setParams(params);
        d->open();
        ctx_.sources.insert(name, d);
        return d;
    }
    // n sale lines of one article.
    Dataset* lines(int n) {
        // The recursive query counts from 1 to n. Its first row does not depend on the parameter,
        // so n = 0 would still give one line. Each row is worth 2.42, that is 2.00 plus 21 %.
        return query(
            "Detalle1x",
            "with recursive s(n) as (select 1 union all select n + 1 from s where n < ?) "
            "select n as id_linea, concat('Artículo ', n) as complementog, 1 as cantidad, 2.0 as precio, "
            "21 as avgiva, 0 as impuesto2, 0 as descuento, 2.42 as totlinea, 0 as variacion from s",
            {n});
    }
    report::Document lay(const QByteArray& xml) {
        const report::Template t = report::parseTemplate(xml);
        // The links that tie detail rows to master rows are read from the template but used
        // through the context. Without this copy the layout would not know them.
        ctx_.links = t.links;
        return report::layout(t, ctx_);
    }
    QString eval(const QString& text) { return report::expandText(text, ctx_); }

    report::Context ctx_;
    std::vector<std::unique_ptr<Dataset>> sets_;
};

TEST_F(ReportEngine, TicketRollGrowsWithItsLines) {
    query("Maestro2x", "select 'Bar La Plaza SL' as razon_social, 'Calle Mayor 1' as direccion");
    query("Maestro1x", "select 1 as id_venta, 5 as id_tiquet, 'T' as serie, '00' as num_mesa");
    ctx_.money = {"€", 3, QLocale()};
    double previous = 0;
    for (int n : {1, 5, 30}) {
        // The binding of the previous round is removed first, so that the layout sees the new
        // number of lines.
        ctx_.sources.remove("Detalle1x");
        lines(n);
        const report::Document doc = lay(shipped("Tiquet.xml"));
        ASSERT_EQ(doc.pages.size(), 1) << "a roll never breaks into pages";
        EXPECT_DOUBLE_EQ(doc.size.width(), 80);
        EXPECT_GT(doc.size.height(), previous) << n;
        if (previous > 0 && n == 30) {
            // Going from 5 to 30 lines adds 25 rows, so the roll must grow by exactly 100 mm.
            EXPECT_NEAR(doc.size.height() - previous, 25 * 4, 0.01); // 4 mm per line
        }
        previous = doc.size.height();
        const QString text = doc.pages[0].text();
        EXPECT_TRUE(text.contains(QString("Artículo %1").arg(n)));
        EXPECT_TRUE(text.contains(QString::fromUtf8("%1 €").arg(QLocale().toString(2.42 * n, 'f', 2))));
    }
}

TEST_F(ReportEngine, ExpressionsAndFormats) {
    query("Maestro1x",
          "select 12.5 as importe, 3 as cantidad, '' as vacio, null as nulo, "
          "date('2024-05-17') as fecha, time('09:05:00') as hora, 'ab' as texto, 1.005 as medio");
    ctx_.money = {"€", 3, QLocale()};
    // Some cases fix edge rules: division by zero gives 0, and a null, an unknown column and an
    // unknown source all expand to nothing. A doubled brace is a literal one, and a bar inside
    // quotes does not start a format. 1.005 and 2.675 are stored in binary slightly below their
    // written value, so they reach 1,01 and 2,680 only if rounding allows for that.
    const std::pair<const char*, const char*> cases[] = {
        {"{Maestro1x.importe|money}", "12,50 €"},
        {"{Maestro1x.importe * Maestro1x.cantidad|num}", "37,50"},
        {"{Maestro1x.medio|num}", "1,01"},
        {"{-Maestro1x.importe|money}", "-12,50 €"},
        {"{Maestro1x.importe / 0|num}", "0,00"},
        {"{Maestro1x.cantidad|int} uds.", "3 uds."},
        {"{Maestro1x.fecha|date} {Maestro1x.hora|time}", "17/05/2024 09:05"},
        {"{Maestro1x.fecha|date:yyyy-MM-dd}", "2024-05-17"},
        {"{if(empty(Maestro1x.vacio) and empty(Maestro1x.nulo), 'sí', 'no')}", "sí"},
        {"{if(Maestro1x.importe > 10 and not (Maestro1x.cantidad <> 3), 'big', 'small')}", "big"},
        {"{Maestro1x.texto & '-' & Maestro1x.cantidad}", "ab-3"},
        {"{Maestro1x.texto|upper}", "AB"},
        {"{round(2.675, 2)|num:3}", "2,680"},
        {"{Maestro1x.nulo}|{Maestro1x.nocolumn}|{Nosource.x}", "||"},
        {"{{literal}}", "{literal}"},
        {"{'a|b'}", "a|b"},
        {"{Maestro1x.cantidad|pad:5}", "00003"},
    };
    for (auto [text, expected] : cases)
        EXPECT_EQ(eval(text), QString::fromUtf8(expected)) << text;
    // The position number places the symbol: 0 before and 1 after the amount, 2 and 3 the same
    // with a space between.
    for (auto [pos, expected] : {std::pair{0, "€12,50"}, {1, "12,50€"}, {2, "€ 12,50"}, {3, "12,50 €"}}) {
        ctx_.money.position = pos;
        EXPECT_EQ(eval("{Maestro1x.importe|money}"), QString::fromUtf8(expected));
    }
    // In order: a brace left open, an operand missing, an unknown function, an unknown format and
    // a quote left open. Unlike missing data, mistakes in the template's own text throw.
    for (const char* bad : {"{Maestro1x.importe", "{1 +}", "{nofunction(1)}", "{x|nosuchformat}", "{'open}"})
        EXPECT_THROW(eval(bad), report::TemplateError) << bad;
}

TEST_F(ReportEngine, GroupsSumsAndLinkedDetails) {
    query("Maestro2x", "select 1 as bloque union all select 2 union all select 3");
    // Two gaps are deliberate: no row has bloque 3, and variacion 0 matches no row of Detalle6x.
    query("Detalle1x", "select 1 as bloque, 'Sopa' as nombre, 2 as cantidad, 10 as variacion union all "
                       "select 1, 'Ensalada', 1, 0 union all select 2, 'Filete', 3, 11");
    query("Detalle6x", "select 10 as id, 'grande' as talla union all select 11, 'al punto'");
    // In a link's "on" the detail's column stands left and the master's right: "id=variacion"
    // compares id of Detalle6x with variacion of Detalle1x.
    const QByteArray xml = R"(<report paper="roll80">
        <link detail="Detalle1x" master="Maestro2x" on="bloque=bloque"/>
        <link detail="Detalle6x" master="Detalle1x" on="id=variacion"/>
        <rows source="Maestro2x">
          <band height="4" when="count(Detalle1x) > 0"><text>Pase {Maestro2x.bloque}: {count(Detalle1x)} platos</text></band>
          <rows source="Detalle1x">
            <band height="4"><text>{row}. {Detalle1x.cantidad} {Detalle1x.nombre} {Detalle6x.talla}</text></band>
            <foot height="4"><text>subtotal {sum(Detalle1x.cantidad)}</text></foot>
          </rows>
        </rows>
        <band height="4"><text>total {sum(Detalle1x.cantidad)} en {count(Detalle1x)}</text></band>
      </report>)";
    const QString text = lay(xml).pages[0].text();
    // Inside the linked rows sum and count cover only the current master's details (2 + 1 = 3);
    // after the loop they cover the whole set, 6 in 3 rows. Block 3 prints neither its heading nor
    // a subtotal, and the salad, without a linked size, ends in a bare space.
    EXPECT_EQ(text, QString::fromUtf8("Pase 1: 2 platos\n1. 2 Sopa grande\n2. 1 Ensalada \nsubtotal 3\n"
                                      "Pase 2: 1 platos\n1. 3 Filete al punto\nsubtotal 3\ntotal 6 en 3"));
}

TEST_F(ReportEngine, GroupHeadsAndFeetFollowTheirValue) {
    query("Detalle1x", "select 'A' as fam, 2 as importe union all select 'A', 3 union all select 'B', 5");
    const QByteArray xml = R"(<report paper="roll58">
        <rows source="Detalle1x">
          <group by="Detalle1x.fam">
            <head height="4"><text>[{Detalle1x.fam}]</text></head>
            <foot height="4"><text>{Detalle1x.fam} = {sum(Detalle1x.importe)} ({count(Detalle1x)})</text></foot>
          </group>
          <band height="4"><text>{Detalle1x.importe}</text></band>
          <foot height="4"><text>all {sum(Detalle1x.importe)}</text></foot>
        </rows>
      </report>)";
    // A group's foot prints after the value has changed, yet it must still show the old value and
    // its own sums: A with 2 + 3 = 5 over 2 rows. The foot of the rows comes last and covers both
    // groups.
    EXPECT_EQ(lay(xml).pages[0].text(), "[A]\n2\n3\nA = 5 (2)\n[B]\n5\nB = 5 (1)\nall 10");
}

TEST_F(ReportEngine, A4PagesBreakWithHeadFootAndPageNumbers) {
    lines(120);
    const QByteArray xml = R"(<report paper="A4" margin="10">
        <pagehead height="10"><text h="8">Listado</text></pagehead>
        <pagefoot height="8"><text y="2" h="5" align="right">Página {page} de {pages}</text></pagefoot>
        <rows source="Detalle1x"><band height="6"><text h="6">{Detalle1x.complementog}</text></band></rows>
      </report>)";
    const report::Document doc = lay(xml);
    // 297 - 20 margins - 10 head - 8 foot leaves 259 mm: 43 rows a page.
    ASSERT_EQ(doc.pages.size(), 3);
    for (int p = 0; p < 3; ++p) {
        const QString text = doc.pages[p].text();
        EXPECT_TRUE(text.startsWith("Listado\n")) << p;
        EXPECT_TRUE(text.endsWith(QString::fromUtf8("Página %1 de 3").arg(p + 1))) << text.toStdString();
        // 287 mm is the A4 height less the bottom margin; the small excess allows for rounding in
        // the sums of heights.
        for (const report::PlacedItem& i : doc.pages[p].items)
            EXPECT_LE(i.rect.bottom(), 287.0001);
    }
    // With 43 rows a page, row 44 opens the second page. The line break in the searched text stops
    // a longer number from matching.
    EXPECT_TRUE(doc.pages[1].text().contains(QString::fromUtf8("Artículo 44\n")));
    EXPECT_FALSE(doc.pages[0].text().contains(QString::fromUtf8("Artículo 44\n")));
}

TEST_F(ReportEngine, LabelSheetPrintsSideBySideWithBarCodes) {
    query("Maestro1x", "select 'Bar La Plaza SL' as razon_social");
    // 26 labels are two more than a sheet holds, to force a second page. Label 2 carries a text
    // code among the numeric ones.
    query("Detalle1x", "with recursive s(n) as (select 1 union all select n + 1 from s where n < 26) "
                       "select concat('Artículo ', n) as campo3, '' as campo6, 1.5 as real1, "
                       "if(n = 2, 'ABC-12', '8412345678905') as campo1 from s");
    const report::Document doc = lay(shipped("CodBarras.xml"));
    ASSERT_EQ(doc.pages.size(), 2); // 24 labels a sheet
    EXPECT_EQ(itemsOf(doc.pages[0], report::PlacedItem::Bars), 24);
    EXPECT_EQ(itemsOf(doc.pages[1], report::PlacedItem::Bars), 2);
    QList<double> lefts;
    for (const report::PlacedItem& i : doc.pages[0].items)
        if (i.kind == report::PlacedItem::Bars && lefts.size() < 4) lefts << i.rect.x();
    // Three labels stand side by side, 70 mm apart, and the fourth starts again at the left edge.
    EXPECT_EQ(lefts, QList<double>({8, 78, 148, 8}));
    // EAN-13 digits under the bars; the text code goes out as Code 128.
    for (const report::PlacedItem& i : doc.pages[0].items) {
        if (i.kind == report::PlacedItem::Bars) {
            EXPECT_FALSE(i.bars.isEmpty());
        }
    }
}

TEST_F(ReportEngine, QrCodesAndPictures) {
    query("Maestro1x", "select 'bc1qexample' as address, 0.0012 as amount");
    const QByteArray xml = R"(<report paper="roll80">
        <band height="40"><qr x="10" y="0" w="30" h="30" value="bitcoin:{Maestro1x.address}"/></band>
        <band height="10"><picture x="0" y="0" w="10" h="10" file="../../etc/logo.png"/></band>
      </report>)";
    const report::Document doc = lay(xml);
    ASSERT_EQ(itemsOf(doc.pages[0], report::PlacedItem::Bars), 1);
    // The item asks for x = 10 and y = 0; the margins shift it to 14 and 4.
    EXPECT_EQ(doc.pages[0].items[0].rect, QRectF(14, 4, 30, 30));   // after the roll's 4 mm margins
    EXPECT_EQ(itemsOf(doc.pages[0], report::PlacedItem::Image), 0); // outside the templates: not read
    for (const report::PlacedItem& i : doc.pages[0].items)
        for (const QRectF& r : i.bars)
            EXPECT_TRUE(
                i.rect.adjusted(-0.001, -0.001, 0.001, 0.001).contains(r)); // inside its 30 x 30 mm box
    const QImage img = report::renderPage(doc, 0, 200);
    // The rendered width follows from paper and resolution: 80 mm at 200 dots per inch is 629.9,
    // so 630 pixels.
    EXPECT_EQ(img.width(), qRound(80 / 25.4 * 200));
}

TEST_F(ReportEngine, BadTemplatesSayWhy) {
    const std::pair<const char*, const char*> cases[] = {
        {"<report><band>", "Line"},
        {"<informe/>", "must start with <report>"},
        {"<report paper=\"A5\"/>", "paper must be"},
        {"<report>\n<band><circle/></band></report>", "Line 2: unknown item <circle>"},
        {"<report><rows/></report>", "needs a source"},
        {"<report><band height=\"x\"/></report>", "is not a number"},
        {"<report><link detail=\"A\" master=\"B\"/></report>", "needs detail, master and on"},
        {"<report margin=\"120\"/>", "no room"},
    };
    for (auto [xml, why] : cases) {
        try {
            report::parseTemplate(xml);
            // Reached only when the bad template was accepted without an exception.
            ADD_FAILURE() << xml;
        } catch (const report::TemplateError& e) {
            EXPECT_TRUE(e.message().contains(why)) << xml << ": " << e.message().toStdString();
        }
    }
}

TEST_F(ReportEngine, EveryShippedTemplateReadsInBothLanguages) {
    for (const char* lang : {"es", "en"}) {
        for (const char* name :
             {"Tiquet", "Albaran", "TiquetCocina", "TiquetHabi", "Factura", "BusquedaFactura",
              "BusquedaTiquet", "InformeCaja", "zreport", "CodBarras", "bitcoin"}) {
            QFile f(QString(":/reports/%1/%2.xml").arg(lang, name));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << lang << "/" << name;
            report::Template t;
            ASSERT_NO_THROW(t = report::parseTemplate(f.readAll())) << lang << "/" << name;
            // With nothing bound every template still lays out.
            report::Context empty;
            // The links are kept while no source is bound, so the layout also has to cope with
            // links whose datasets are absent.
            empty.links = t.links;
            EXPECT_NO_THROW(report::layout(t, empty)) << lang << "/" << name;
        }
    }
}

// Each label read back by a bar-code decoder (zbar, as a till's scanner reads it): it must give
// exactly the code the article holds, never one with a check digit added.
TEST_F(ReportEngine, EveryLabelScansAsExactlyTheCodeItPrints) {
    // A retail symbology is expected only when the code is complete and its last digit is the
    // right check digit. For 841234567890 the UPC-A check digit would be 7, not 0, so it falls
    // back to Code 128 and keeps its 12 digits. Asking for ean13, ean8 or upca by name does not
    // change that rule.
    struct Case {
        const char* type;
        const char* code;
        const char* symbology; // as the decoder names it
    } cases[] = {
        {"auto", "8412345678905", "EAN-13"},   {"auto", "96385074", "EAN-8"},
        {"auto", "036000291452", "UPC-A"},     {"auto", "123456789012", "UPC-A"},
        {"auto", "841234567890", "CODE-128"},  // 12 digits, no UPC-A: once printed as 8412345678905
        {"auto", "1234567", "CODE-128"},       // 7 digits: once printed as EAN-8 12345670
        {"auto", "8412345678901", "CODE-128"}, // a wrong check digit
        {"auto", "ABC-12", "CODE-128"},        {"ean13", "841234567890", "CODE-128"},
        {"ean8", "1234567", "CODE-128"},       {"upca", "03600029145", "CODE-128"},
        {"ean13", "8412345678905", "EAN-13"},
    };
    for (const Case& c : cases) {
        const QByteArray xml =
            QByteArray(R"(<report paper="A4"><band height="40"><barcode x="20" y="5" w="90" )") +
            R"(h="25" type=")" + c.type + R"(" value=")" + c.code + R"("/></band></report>)";
        const report::Document doc = lay(xml);
        // The type is part of the file name because the same code appears under two types, as
        // 841234567890 does with auto and ean13.
        const QString png = tmp_->filePath(QString("%1-%2.png").arg(c.type, c.code));
        ASSERT_TRUE(report::renderPage(doc, 0, 300).save(png));
        QProcess zbar;
        // By default zbar reports a UPC-A code as EAN-13 with a leading zero; enabling UPC-A makes
        // it name the symbology and give the 12 digits as printed.
        zbar.start("zbarimg", {"--quiet", "--set", "upca.enable=1", png});
        ASSERT_TRUE(zbar.waitForFinished(20000));
        const QString read = QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
        // zbarimg writes one "symbology:code" line per symbol found, so this comparison also fails
        // when nothing, or more than one code, is read.
        EXPECT_EQ(read, QString("%1:%2").arg(c.symbology, c.code)) << c.type << " " << c.code;
    }
}
