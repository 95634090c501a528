#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class Dataset;
class DbNavigator;
class QDialog;
class QTabWidget;
class QTableView;

// The search page and the document page the invoice and ticket browsers share: the
// found documents with their navigator, one document's lines and payments, moving
// between the pages, finding a document again after a change, and the till the
// workstation takes money with. Each browser keeps its own search and its actions.
class DocumentPages : public QObject {
    Q_OBJECT
  public:
    struct Widgets {
        QTabWidget* pages;
        QTableView* grid;       // the found documents (double-click opens the document page)
        QTableView* gridlineas; // its lines
        QTableView* gridpagos;  // its payments
        DbNavigator* navigator;
    };
    // keyField is the documents' number column, also the payments' link to them
    // (id_factura, id_tiquet); show is called whenever another document is current.
    DocumentPages(QDialog* window, const Widgets& widgets, Dataset* documents, const QString& keyField,
                  const QStringList& lineFields, const QStringList& lineTitles, std::function<void()> show);

    QString serie() const;
    qlonglong number() const;
    // Makes the document current and shows it; false when the list does not hold it.
    bool locate(const QString& serie, qlonglong number);
    // The lines of the selection and the payments of the current document, read again.
    void loadLines(const QString& sql, const QVariantList& params);
    void loadPayments();
    void backToSearch();

    Dataset* lines;
    Dataset* payments;

    // The till this workstation is linked to (CONFIGURACION/NombreCaja) and its open
    // session; empty when it has none of them.
    struct Till {
        QString idCaja, session;
        bool linked = false; // a till is named
        bool exists = false; // and it is in cajas
    };
    static Till workstationTill();

  private:
    Widgets w_;
    Dataset* documents_;
    QString keyField_;
    std::function<void()> show_;
    bool locating_ = false;
};
