#pragma once
#include "tills/statsquery.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimeEdit>
#include <array>
#include <memory>
#include <optional>

namespace Ui {
class TFrmConsultas;
}
class Dataset;
class TouchButton;

// "Informes": the sales statistics of the closed lines under one set of filters,
// fourteen pages of them, their export, and the Z reports: the plain one over the
// filters and the numbered one that stamps the lines it printed.
class TFrmConsultas : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmConsultas(QWidget* parent = nullptr);
    ~TFrmConsultas() override;

    void FormCreate();
    // Reads the page shown again under the current filters.
    void HacerConsulta();
    // The filters and options as the controls hold them.
    stats::Filters filters() const;
    stats::Options options() const;

    // The grid and dataset of a page.
    QTableView* grid(stats::Tab tab) const { return grids_[tab]; }
    Dataset* dataset(stats::Tab tab) const { return sets_[tab]; }

    // "Exportar a CSV" / "HTML" / "Excel": the grid of the page shown; the file written.
    QString exportar(const QString& kind);
    // "Informe Z": the report over the current filters, not numbered.
    bool BtnInformeZClick();
    // "Informe Z Numerado": the list of stored Z reports and the Z panel.
    void BtnInformeZNumeradoClick();
    // "Nuevo Informe": the next Z printed over the lines in no Z, then the question.
    bool BtnNuevoInformeClick();
    // "Si": the printed Z stored and its lines stamped. Returns whether it was stored.
    bool BtnSiClick();
    void BtnNoClick();
    void BtnCerrarZClick();
    // "Mostrar" on a stored Z: printed again, nothing stored.
    bool MostrarClick(int idZ);

    bool zPanelShown() const { return zPanel_; }
    bool confirmationShown() const { return confirming_; }
    // The number of the Z shown: 0 for a new one.
    int zActual = 0;
    // The number the Z being confirmed was printed with.
    int zPrinted() const { return printedNumber_; }

    QComboBox *ComboCaja, *comboalmacen, *combofabricante, *comboproveedor, *comboempleado, *combocategoria;
    QLineEdit *editserie, *editproducto, *editdocumento, *editnombre, *editapellidos, *editapellido2;
    QDateEdit *fechaDesde, *FechaHasta;
    QTimeEdit *HoraDesde, *HoraHasta;
    QCheckBox* checklinkdate;
    QGroupBox* radiotipo;
    std::array<QRadioButton*, 7> tipos;
    std::array<QRadioButton*, 5> radiogrupo;
    std::array<QRadioButton*, 3> radiolugares;
    std::array<QRadioButton*, 4> radiocomensales;
    QRadioButton* RadioLineasEliminadas;
    QCheckBox *checkdesglosar, *checkcategoria, *checkid, *checkidadicional, *checkcodbarras;
    QCheckBox *checkcliente, *checkobservaciones;
    QTabWidget* tabs;
    QFrame *panelz, *panelconfirma;
    QTableView* gridzlist;
    TouchButton *BtnCsv, *BtnHtml, *BtnExcel, *BtnInformeZ, *BtnInformeZNumerado, *BtnSalir;
    TouchButton *BtnNuevoInforme, *BtnCerrarZ, *BtnSi, *BtnNo;

    Dataset* zlist;
    Dataset* zheader;

  private:
    void openTab(stats::Tab tab);
    void openLog();
    QVector<QVector<QVariant>> nextLogPage();
    void showColumns();
    void resetForZ();
    // Opens the Z's pages and header and runs the report; the Z header's number,
    // date and time are given.
    bool printZ(const QVariant& number, const QVariant& fecha, const QVariant& hora);
    void setZPanel(bool shown);
    void refreshZList();

    std::unique_ptr<Ui::TFrmConsultas> ui;
    std::array<QTableView*, stats::TabCount> grids_{};
    std::array<Dataset*, stats::TabCount> sets_{};
    std::optional<stats::LogPages> logPages_;
    bool guard_ = false;
    bool zPanel_ = false;
    bool confirming_ = false;
    bool captured_ = false;
    int printedNumber_ = 0;
    QDateTime savedFrom_, savedTo_;
    bool savedLink_ = false;
    QDate printedFecha_;
    QTime printedHora_;
};

extern TFrmConsultas* FrmConsultas;
