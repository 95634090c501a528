#pragma once
#include <QList>
#include <QSet>
#include <QString>
#include <functional>

class Dataset;

// The report runner and the printed sale documents.
namespace TFrmFunciones {

// One run of the report runner window: a key of table reports printed at once
// (direct), shown in the window, or written as <folder>/<file>.pdf, with the data
// sets its templates read in the runner's order.
struct ReportRun {
    QString key;
    bool direct = false;
    bool pdf = false;
    QString file;
    QString folder;
    QList<Dataset*> sets;
};
// The runner window lives with the tills; the program's wiring hands it over at
// start. Unset, nothing is printed and the call returns false.
extern std::function<bool(const ReportRun&)> reportRunner;

// The report runner prints the first template row of the key in table reports at
// once (directo) or shows the runner window; the PDF forms write
// <carpeta>/<fichero>.pdf without a window. Each returns whether the document was
// printed or written; a failure (no template, printer or file refused) has been
// shown to the user. The data sets the template reads are the ones given (null:
// not bound); they are read, never closed.
bool LLamaReports(const QString& clave, bool directo, Dataset* maestro1, Dataset* maestro2, Dataset* detalle1,
                  Dataset* detalle2 = nullptr, Dataset* detalle3 = nullptr);
bool LLamaReportsExt(const QString& clave, bool directo, Dataset* maestro1, Dataset* maestro2,
                     Dataset* maestro3, Dataset* detalle1, Dataset* detalle2 = nullptr,
                     Dataset* detalle3 = nullptr, Dataset* detalle4 = nullptr, Dataset* detalle5 = nullptr,
                     Dataset* detalle6 = nullptr, Dataset* detalle7 = nullptr, Dataset* detalle8 = nullptr);
bool LLamaReportsPDF(const QString& clave, const QString& fichero, const QString& carpeta, Dataset* maestro1,
                     Dataset* maestro2, Dataset* detalle1, Dataset* detalle2 = nullptr,
                     Dataset* detalle3 = nullptr, Dataset* detalle4 = nullptr, Dataset* detalle5 = nullptr,
                     Dataset* detalle6 = nullptr, Dataset* detalle7 = nullptr, Dataset* detalle8 = nullptr);
bool LLamaReportsPDFEXT(const QString& clave, const QString& fichero, const QString& carpeta,
                        Dataset* maestro1, Dataset* maestro2, Dataset* maestro3, Dataset* detalle1,
                        Dataset* detalle2 = nullptr, Dataset* detalle3 = nullptr, Dataset* detalle4 = nullptr,
                        Dataset* detalle5 = nullptr, Dataset* detalle6 = nullptr, Dataset* detalle7 = nullptr,
                        Dataset* detalle8 = nullptr);
// The printer the next "TiquetCocina" run prints on instead of its row's printer;
// the run empties it as it takes it.
extern QString impresoracocina;

// Printed sale documents. The sale's ticket ("Tiquet") and delivery note
// ("Albaran") mark the sale printed; the kitchen ticket prints one run per kitchen
// printer and marks sent only the lines of the runs that printed. The invoice mode
// is "i" (runner window), "p" (PDF <serie>-<number>.pdf into carpeta) or "m" (the
// same PDF into the folder above the program's). Each returns whether everything
// asked for was printed or written.
bool imprimeticket(int idVenta, bool directo);
bool imprimealbaran(int idVenta, bool directo);
bool imprimeticketcocina(int idVenta, bool directo);
// The kitchen ticket's three steps, for a caller that checks the sale around its
// writes: the time sent and the kitchen turn; the runs printed (the lines of a run
// that failed are added to unsent); the lines marked sent but those. The two writing
// steps raise DbError.
void prepareKitchenOrder(int idVenta);
bool printKitchenOrder(int idVenta, bool directo, QSet<int>& unsent);
void markKitchenSent(int idVenta, const QSet<int>& unsent);
bool imprimefactura(int idFactura, const QString& serie, const QString& modo, const QString& carpeta = {});

} // namespace TFrmFunciones
