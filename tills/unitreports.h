#pragma once
#include "printing/reportengine.h"
#include "printing/unitfunciones_print.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <memory>

namespace Ui {
class TFrmReports;
}
class Dataset;
class DatasetModel;
class DbNavigator;
class TouchButton;

// "Impresión de documentos": the template rows of one report key, with the printers
// and copies of each row, and the actions that print, preview, export and maintain
// them. The data sources come from the caller and are only read.
class TFrmReports : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmReports(QWidget* parent = nullptr);
    ~TFrmReports() override;

    // Prints, shows or writes one run of a report key (the function library's
    // report calls come here); a failure has been shown to the user.
    static bool run(const TFrmFunciones::ReportRun& run);
    // The data-set names the templates read, in the order the runner binds them.
    static const QStringList& dataSetNames();

    void FormCreate();
    void FormShow();
    // Loads the template of the current row; false (after "Error: file not found."
    // or the reason it cannot be read) when there is none to use.
    bool CargaListado();
    // "Imprimir": on paper (the row's printer, copies and extra copy) or as PDF.
    // Returns whether the document was printed or written; a failure was shown.
    bool SpeedButton1Click();
    void SpeedButton2Click();   // "Mostrar"
    void SpeedButton3Click();   // "Modificar"
    void AsignarFicheroClick(); // "Abrir"
    void SalvarBtnClick();      // "Guardar"
    void AdvGlowButton2Click(); // "Salir"
    void CheckCerrarClick();

    // The run: data sources by data-set name, the key's rows, the PDF target.
    void bind(const QString& dataSet, Dataset* source);
    void openKey(const QString& key);
    void setPdfTarget(const QString& folder, const QString& fileName);
    // The current row's printers and copies in the combo boxes.
    void showRowPrinters();

    // Template files: "Listados\Tiquet.fr3" or "Tiquet.xml" stand for Tiquet.xml in
    // the templates folder of the language; absolute paths and ".." stand for none.
    static QString templateRelative(const QString& mascara);
    static QString templatesFolder(const QString& idioma);
    // The file to load: this workstation's copy, else the one shipped with the
    // program; empty when the language has none.
    static QString findTemplate(const QString& mascara, const QString& idioma);
    // Whether the employee may change the template rows and files: an existing
    // employee whose "SISTEMA" and "CONFIGURACION" menu buttons are not denied.
    static bool maintenanceAllowed(int idCamarero);
    static QString idioma();
    static report::Money money();

    // Lays the loaded template (or the given text of one) out with the bound data.
    report::Document buildDocument();
    bool buildOrSay(report::Document& doc);
    report::Document buildDocument(const QByteArray& xml);

    QLabel* Label4;
    Dataset* TablaReports;
    QTableView* DBGrid1;
    DbNavigator* jvDBNavigator2;
    QLineEdit* DBEdit1;
    TouchButton* AsignarFichero;
    TouchButton* SalvarBtn;
    QComboBox* ComboImpresoras;
    QComboBox* ComboImpresoras2;
    QSpinBox* EditCopias;
    QGroupBox* RadioGroupTipoListado;
    QRadioButton* RadioPapel;
    QRadioButton* RadioPdf;
    TouchButton* SpeedButton1;
    TouchButton* SpeedButton2;
    TouchButton* SpeedButton3;
    TouchButton* AdvGlowButton2;
    QCheckBox* CheckCerrar;

    // The employee whose privileges decide the maintenance buttons (the main
    // window's employee when there is one).
    int idCamarero = 0;
    void applyPrivileges();
    // Whether a print or export of this window's run worked.
    bool printed = false;

    // Full path of the template loaded last.
    static QString lastTemplate;

  private:
    bool allowed(const QString& action);
    void failed(const QString& text);
    void postRow();
    bool printPaper();
    bool printPdf();

    std::unique_ptr<Ui::TFrmReports> ui;
    DatasetModel* model_ = nullptr;
    QHash<QString, Dataset*> sources_;
    report::Template template_;
    QByteArray templateXml_;
    QString templateDir_;
    QString pdfFolder_;
    QString pdfFile_;
};

extern TFrmReports* FrmReports;
