#pragma once
#include "admin/backupcopy.h"

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <functional>
#include <memory>

namespace Ui {
class TFrmBackup;
}

// The backup window: lists the copies recorded in table backup, makes a new one on
// a worker thread while the program stays usable, opens, deletes (to the trash) and
// restores a copy, which restarts the program.
class TFrmBackup : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmBackup(QWidget* parent = nullptr);
    ~TFrmBackup() override;

    // The grid's columns.
    enum Column { ColFecha, ColRuta, ColAbrir, ColBorrar, ColRestaurar };

    void FormShow();
    void AdvGlowButton1Click(); // Nueva Copia de Seguridad
    void AdvGlowButton2Click(); // Cambiar directorio de copias
    void AdvGlowButton3Click(); // Salir
    void DBGrid1CellClick(int row, int column);
    void Timer1Timer();
    void refreshList();
    // Whether a copy or a restore is running on the worker.
    bool busy() const;
    // Waits for the worker to finish (the window's timer then reports on it).
    void waitForWorker();
    const backupcopy::Result& lastResult() const { return last_; }

    // What the window cannot do itself. The wiring fills them; a test replaces them.
    struct Seams {
        // The folder dialog: the folder chosen, or empty when cancelled.
        std::function<QString(QWidget* parent, const QString& start)> chooseFolder;
        // Stops (false) and starts again (true) the main window's connection check.
        std::function<void(bool on)> connectionCheck;
        // Starts the program anew and ends this one.
        std::function<void()> restartProgram;
    };
    static Seams seams;

    QTableView* DBGrid1;
    QPushButton* AdvGlowButton1;
    QPushButton* AdvGlowButton2;
    QPushButton* AdvGlowButton3;
    QLabel* Label1;
    QFrame* Panel1;
    QLabel* Label2;
    QProgressBar* ProgressBar1;
    QTimer* Timer1;
    QStandardItemModel* lista;

  private:
    enum class Work { None, Copy, Restore };
    void startWorker(Work work, std::function<backupcopy::Result()> job);
    void showStep(const QString& text);
    void closeConnections();
    void reopenConnections();
    backupcopy::Progress progressToWindow();

    std::unique_ptr<Ui::TFrmBackup> ui;
    std::unique_ptr<QThread> worker_;
    Work work_ = Work::None;
    backupcopy::Result result_;
    backupcopy::Result last_;
};

extern TFrmBackup* FrmBackup;
