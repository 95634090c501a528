#pragma once
#include "core/staffrights.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSerialPort>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVector>
#include <memory>

namespace Ui {
class TFrmCamareros;
}
class Dataset;
class DbNavigator;

// "Empleados": the employees (ModHotel.Camareros) with their access code, photo,
// active flag, their yes/no privileges at the till and the main-menu buttons
// they may not press (camarero_priv). A proximity card fills the access code.
class TFrmCamareros : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmCamareros(QWidget* parent = nullptr);
    ~TFrmCamareros() override;

    void FormCreate();
    void FormShow();
    void checkactivosClick();
    // The denied buttons of the current employee are rewritten from the list.
    void checkprivClickCheck();
    // The current employee changed: fields and denied buttons shown again.
    void DSCamarerosDataChange();
    // Chooses a picture file and stores it, scaled, as the photo.
    void DBImage1Click();
    // Same, with the file already chosen; false when it is no picture.
    bool setPhoto(const QString& file);
    void Timer1Timer();
    void JvDBGrid1DblClick();

    // One privilege column of the employee row: its check box and the letters it stores.
    using Privilege = staffrights::Right;
    static const QVector<Privilege>& privileges();
    QCheckBox* privilegeBox(const QString& column) const;

    // The lines of the denied-buttons list built from the main window's live buttons.
    static QStringList menuLines();

    QTabWidget* PageControl1;
    QTabWidget* PageControl2;
    QTableView* JvDBGrid1;
    QCheckBox* checkactivos;
    QLineEdit* DBEdit1;     // id_camarero
    QLineEdit* DBEdit2;     // nombre
    QLineEdit* DBEdit3;     // access code, never showing the stored one
    QLabel* DBImage1;       // foto
    QCheckBox* DBCheckBox1; // activo
    QListWidget* checkpriv;
    DbNavigator* DBNavigator1;
    QTimer* Timer1;
    QSerialPort proximidad;

    void done(int result) override;

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void showRow();
    void showDenied();
    void startEdit();
    void openCardReader();
    void closeCardReader();
    // Closes the card reader and gives the shared dataset back as the login reads it.
    void release();
    Dataset* camareros() const;

    QVector<QCheckBox*> boxes_;
    bool showing_ = false;
    bool released_ = false;
    std::unique_ptr<Ui::TFrmCamareros> ui;
};

extern TFrmCamareros* FrmCamareros;
