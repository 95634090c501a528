#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTableView>
#include <functional>
#include <memory>

namespace Ui {
class Tfrmopencart;
}
class DbNavigator;
class TouchButton;

// "Opencart": the online shops (ModHotel.opencart), the test of a shop's FTP access,
// the installation of the bridge scripts on a shop, and whether this workstation
// pushes the catalogue. The push waits while the window is open.
class Tfrmopencart : public QDialog {
    Q_OBJECT
  public:
    explicit Tfrmopencart(QWidget* parent = nullptr);
    ~Tfrmopencart() override;

    // The main window's push timer: stopped while this window is open, started again after.
    struct Push {
        std::function<void()> pause;
        std::function<void()> resume;
    };
    static Push push;

    // The bridge scripts beside the program, in the order they are uploaded (the
    // token file first, written just before).
    static QString scriptsFolder();
    static const QStringList& scriptFiles();
    // A token the shop's token file can carry: letters and digits only.
    static bool validToken(const QString& token);

    void FormCreate();
    void FormClose();
    void CheckBox1Click();      // "Este equipo sincroniza con Opencart"
    void AdvGlowButton1Click(); // "Probar Conexión"
    void AdvGlowButton2Click(); // "Instalar Modulo"
    void AdvGlowButton3Click(); // "Cerrar" of the installation panel
    void AdvGlowButton4Click(); // "Desvincular"

    QTableView* JvDBGrid1;
    DbNavigator* JvDBNavigator1;
    QCheckBox* DBCheckBox1; // activo
    QLineEdit* DBEdit1;     // ftphost
    QLineEdit* DBEdit2;     // ftpport
    QLineEdit* DBEdit3;     // ftpuser
    QLineEdit* edtpasswd;   // ftppasswd, kept sealed: never shown
    QLineEdit* DBEdit5;     // ftppath
    QLineEdit* DBEdit6;     // token, masked
    QLineEdit* DBEdit7;     // opencarturl
    QComboBox* cmbversion;
    QComboBox* cmbpasivo;
    QLineEdit* DBEdit8;     // txttallas
    QCheckBox* DBCheckBox2; // sinctallas
    QComboBox* cmbtarifa;   // id_tarifa_oferta
    QCheckBox* CheckBox1;
    TouchButton* AdvGlowButton1;
    TouchButton* AdvGlowButton2;
    TouchButton* AdvGlowButton3;
    TouchButton* AdvGlowButton4;
    TouchButton* BtnIdioma;
    QFrame* panelinstalacion;
    QPlainTextEdit* Memo1;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    struct FtpInput;
    FtpInput typedFtp() const;
    void showPassword();
    void installLine(const QString& text);
    bool saveShop();
    std::unique_ptr<Ui::Tfrmopencart> ui;
    bool closed_ = false;
};

extern Tfrmopencart* frmopencart;
