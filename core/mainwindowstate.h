#pragma once
#include "core/regconfig.h"

#include <QChar>
#include <QDateTime>
#include <QString>
#include <QWidget>

// What the main window holds for every other window: the settings object, the
// language, the working date, this workstation's till, the employee at it, the state
// of the counter devices and the currency. The main window derives from it; the
// windows of each area reach it through FrmPadre without knowing the menu above them.
class MainWindowState : public QWidget {
    Q_OBJECT
  public:
    explicit MainWindowState(QWidget* parent = nullptr);
    ~MainWindowState() override;

    static constexpr const char* Version = "5.04";
    // Folder of the program and of its update scripts ($VEK_PROGRAM_DIR when set).
    static QString programDir();
    static bool IsConnectedToInternet();
    // A folder of this user's own data that only the user reads (made when missing), for
    // files with the shop's figures made to be mailed.
    static QString privateFolder(const QString& name);

    // Enables every menu button, then disables those the employee may not press.
    virtual void applyDeniedButtons(int idCamarero) = 0;
    // The till this workstation is linked to, shown under the menu.
    virtual void showLinkedTill(const QString& text) = 0;
    // The warehouse this workstation is linked to, shown under the menu.
    virtual void showLinkedWarehouse(const QString& text) { (void)text; }
    // Ends the program a moment later (a login cancelled on the keypad).
    virtual void closeSoon() = 0;

    // Makes that employee the one at the workstation (0: nobody) and tells the windows
    // that stay open only for whoever opened them.
    void setEmployee(int idCamarero);

    RegConfig* regconfig = nullptr;
    QString idioma = "es";
    QDateTime fechaservidor;
    QString idcaja;
    int idcamarero = 0;
    // The user of a user login, which this program does not have: always empty.
    QString idusuario;
    bool cashguardactivo = false;
    bool visoractivo = false;
    // Currency text and its place in formatted amounts (0 before, 1 after, 2 before
    // with a blank, 3 after with a blank).
    QString CurrencyString = QStringLiteral("€");
    int CurrencyFormat = 0;

  signals:
    // Someone proved to be that employee at this workstation (a login, a code at the
    // sales screen, a change of employee), or nobody is (0).
    void employeeChanged(int idCamarero);
};

// What the keypad asks for next ("U" employee login, ...); set by the caller before
// it creates TFrmTeclado.
extern QChar modoteclado;

extern MainWindowState* FrmPadre;

// The language of the windows' texts, as the main window holds it ("es" before there is one).
QString windowLanguage();
// The Spanish text when the windows speak Spanish, else the English one.
QString spanishOrEnglish(const QString& spanish, const QString& english);
