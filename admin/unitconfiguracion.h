#pragma once
#include "core/typednumbers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSerialPort>
#include <QTabWidget>
#include <QTimer>
#include <QVector>
#include <functional>
#include <memory>

namespace Ui {
class TFrmConfiguracion;
}
class TouchButton;
class QButtonGroup;

// "Configuración": edits the workstation's settings and the company's currency
// and tax names, and tests the devices, the database connection, the mail account
// and the scale system's file. Without the common database it is the repair
// window: only the connection can be changed and tested.
class TFrmConfiguracion : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmConfiguracion(QWidget* parent = nullptr);
    ~TFrmConfiguracion() override;

    void FormCreate();
    // "Guardar Cambios": stores every value; says which could not be stored, or
    // that all were. False when something was not stored.
    bool AdvGlowButton2Click();
    void BitBtn2Click();         // "Salir": save, close the tested ports, close
    void AdvGlowButton1Click();  // scale test
    void AdvGlowButton3Click();  // card reader test
    void AdvGlowButton10Click(); // scanner test
    void AdvGlowButton5Click();  // drawer mode 1
    void AdvGlowButton7Click();  // drawer mode 2
    void AdvGlowButton6Click();  // "Probar Visor"
    void AdvGlowButton11Click(); // "Borrar Visor"
    void AdvGlowButton8Click();  // "Probar Conexión"
    void AdvGlowButton9Click();  // mail test
    // "Exportar Llave" and "Importar Llave" (the installation key): a file chosen
    // in a dialog; true when the key was written or taken.
    bool BtnExportarLlaveClick();
    bool BtnImportarLlaveClick();
    void AdvGlowButton12Click(); // choose the scale system's file
    void AdvGlowButton13Click(); // check the scale system's file
    void AdvGlowButton15Click(); // choose the cash machine's folder
    void Timer1Timer();
    void Timer2Timer();
    void Timer3Timer();
    void checkcajon1Click();
    void checkcajon2Click();
    void ComboImpresoraChange();

    // Whether the window opened without the common database.
    bool repairMode() const { return repair_; }

    // The mail service the test message goes through, shared with the windows
    // that mail invoices and closings; unset, the test says "Error".
    struct Mail {
        std::function<bool(const QString& to, const QString& subject, const QString& body, QString* error)>
            send;
    };
    static Mail mail;

    // The control that edits a setting (QLineEdit, QCheckBox, QComboBox, QPlainTextEdit or
    // a radio group's first button), by the setting's name; nullptr when none.
    QWidget* control(const QString& setting) const;
    // Every setting this window stores.
    QStringList settingNames() const;

    QTabWidget* AdvOfficePager1;
    TouchButton* AdvGlowButton2;
    TouchButton* BitBtn2;
    QComboBox* idiomas;
    QLineEdit* EditRed;
    QLineEdit* editpuerto;
    QLineEdit* editdbuser;
    QLineEdit* editdbpasswd;
    TouchButton* AdvGlowButton8;
    // The installation key: written out for another workstation, or taken in from one.
    TouchButton* BtnExportarLlave;
    TouchButton* BtnImportarLlave;
    QLineEdit* DBEdit2; // empresa.moneda
    QComboBox* dbradioposmoneda;
    QLineEdit* DBEdit1; // empresa.nomavgiva
    QLineEdit* DBEdit3; // empresa.nomimpuesto2
    QCheckBox* checkcajon1;
    QCheckBox* checkcajon2;
    QLineEdit* EditCadImp;
    QLineEdit* editsecuencia;
    QComboBox* ComboImpresora;
    QComboBox* comboimpresora2;
    QComboBox* combobalanza;
    QComboBox* comboproximidad;
    QComboBox* comboscaner;
    QCheckBox* checkbalcommode;
    QLineEdit* editbalcommand;
    QLineEdit* editbalanza;
    QLineEdit* editproximidad;
    QLineEdit* editscaner;
    QLineEdit* Edit1; // display test text
    QLineEdit* editdestinoemail;
    QLineEdit* edithydrapath;
    QLineEdit* rutadircajon;
    QComboBox* cajonformapago;
    QLineEdit* EditIva;
    QLineEdit* editimpuesto2;
    QTimer* Timer1;
    QTimer* Timer2;
    QTimer* Timer3;
    QSerialPort balanza;
    QSerialPort proximidad;
    QSerialPort scaner;

    void done(int result) override;

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Setting {
        QString name;
        enum Kind { Text, SN, YN, Choice, Secret, Number } kind;
        QString def;
        QWidget* control;
        QStringList values; // Choice: the stored value of each item or radio button
        int otherIndex;     // Choice: the item shown for a value not in the list
        bool keepUnset;     // a value never stored stays unset until it is typed
    };
    // What each number field takes, and its name in a refusal, by setting.
    struct NumberRule {
        QString setting;
        typednumbers::Field field;
        bool mayBeEmpty; // left empty, the setting keeps no number of its own
    };
    QWidget* buildOptions();
    QWidget* buildDrawer();
    QWidget* buildDisplay();
    QWidget* buildScales();
    QWidget* buildCardReader();
    QWidget* buildScanner();
    QWidget* buildMail();
    QWidget* buildCashMachine();
    QLineEdit* text(const QString& name, const QString& def, bool keepUnset = false);
    // A field of a number: checked as typed when saved. A caption names it in the
    // refusal; an empty default lets it be left empty.
    QLineEdit* number(const QString& name, const QString& def, const QString& caption, double min, double max,
                      bool whole, bool keepUnset = false);
    // The refusal of the first number field that holds no number it takes, or empty;
    // that field is shown and given the focus.
    QString refusedNumber();
    QCheckBox* flag(const QString& name, const QString& caption, Setting::Kind kind, const QString& def);
    QComboBox* choice(const QString& name, const QString& def, const QStringList& items,
                      const QStringList& values = {}, bool editable = false);
    QWidget* radios(const QString& name, const QString& def, const QStringList& captions,
                    const QStringList& values);
    void fill();
    void showCompany();
    bool save(bool sayDone);
    bool storeConnection(QStringList& failed);
    void closePorts();
    bool openTestPort(QSerialPort& port, QComboBox* combo, QTimer* timer);
    QString setting(const QString& name, const QString& def) const;

    QVector<Setting> settings_;
    QVector<NumberRule> numbers_;
    QList<QButtonGroup*> groups_;
    bool repair_ = false;
    bool numberRefused_ = false; // the last save stopped at a number field
    std::unique_ptr<Ui::TFrmConfiguracion> ui;
};

extern TFrmConfiguracion* FrmConfiguracion;
