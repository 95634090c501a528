#pragma once
#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

// A statement's rows held in memory with a current row, named fields and the
// append / edit / post / cancel / delete cycle of a table, written back through
// bound statements. Rules hang on its events; a rule that throws Abort cancels
// the operation and leaves the row as it was (still in edit when it was a save).
class Dataset : public QObject {
    Q_OBJECT
  public:
    enum class State { Inactive, Browse, Edit, Insert };

    using Event = std::function<void(Dataset&)>;
    using FieldEvent = std::function<void(Dataset&, const QString& field)>;
    using ErrorEvent = std::function<void(Dataset&, const class DbError&)>;
    using Calculated = std::function<QVariant(const Dataset&)>;

    Dataset(const QString& name, const QString& connectionName, QObject* parent = nullptr);

    QString name() const { return objectName(); }
    QString connectionName() const { return connection_; }
    void setConnectionName(const QString& c) { connection_ = c; }
    QSqlDatabase database() const;

    // Statement and its bound values (positional "?" or named ":name").
    void setSql(const QString& sql);
    QString sql() const { return sql_; }
    void setParams(const QVariantList& params) { params_ = params; }
    void setParam(const QString& name, const QVariant& value) { named_[name] = value; }
    QVariantList params() const { return params_; }

    // The table that post and delete write to. Taken from "select ... from <table>"
    // when not set.
    void setTable(const QString& table) { table_ = table; }
    QString table() const;

    // Opens the statement now; a refusal raises DbError and leaves the dataset closed.
    void open();
    // Marks the dataset open; its statement runs when it is first read.
    void openDeferred();
    // Opened by openDeferred() and not read yet.
    bool deferred() const { return deferred_; }
    // Opens on rows read by another statement (one that read several things at once),
    // as if the dataset's own statement had given them.
    void openWith(const QStringList& fields, const QVector<QVector<QVariant>>& rows);
    // Adds rows of the same columns read by a later statement (the next page of a long
    // list) after the others; the current row stays. Only while browsing an unsorted
    // dataset: a list is read whole before it is sorted.
    void appendRows(const QVector<QVector<QVariant>>& rows);
    // Opens with no rows where they are known to be none (the lines of a sale just
    // made), keeping the columns of its last reading; without one it reads as open().
    void openEmpty();
    void close();
    // Runs a statement that returns no rows; returns the rows affected.
    int exec();
    // Runs the statement again and keeps the current row on the same key when it can.
    void refresh();
    bool isOpen() const { return state_ != State::Inactive; }
    State state() const { return state_; }

    int recordCount() const;
    bool isEmpty() const { return recordCount() == 0; }
    int recNo() const { return current_; } // 0-based; -1 when empty
    bool eof() const;
    bool bof() const;
    void first();
    void last();
    void next();
    void prior();
    void moveTo(int row);
    // Moves to the first row whose field equals value (as text); false when none.
    bool locate(const QString& field, const QVariant& value);
    // Orders the rows already read by one field, without a new query; the current
    // row stays on the same record. A refresh keeps the order, close drops it.
    void sortBy(const QString& field, bool ascending = true);
    QString sortField() const { return sortField_; }
    bool sortAscending() const { return sortAscending_; }

    QStringList fieldNames() const;
    bool hasField(const QString& field) const;
    QVariant value(const QString& field) const;
    QVariant valueAt(int row, const QString& field) const;
    // The stored values of a column by its place (fieldColumn), for loops over many
    // rows; calculated fields have no place.
    int fieldColumn(const QString& field) const { return fieldIndex(field); }
    QVariant valueAt(int row, int column) const;
    QString text(const QString& field) const { return value(field).toString(); }
    // The characters the field's column of the dataset's table holds (db::columnWidth);
    // 0 for a field that is no text column of it (a number, a computed field).
    int fieldWidth(const QString& field) const;
    double number(const QString& field) const { return value(field).toDouble(); }
    int integer(const QString& field) const { return value(field).toInt(); }
    bool isNull(const QString& field) const { return value(field).isNull(); }

    // While editing: the value the row had before the edit began (the current value otherwise).
    QVariant oldValue(const QString& field) const;
    // What post() would write of the row being inserted or edited, without writing it:
    // the columns and their values, and for an edit the key of the row as it was read
    // (for a caller that writes many rows in one statement).
    struct PendingWrite {
        QStringList columns;
        QVariantList values;
        QStringList keyColumns;
        QVariantList keyValues;
    };
    PendingWrite pendingWrite() const;
    // Only while editing or inserting.
    void setValue(const QString& field, const QVariant& value);
    // Several fields at once: the change of the row is told once.
    void setValues(const QList<QString>& fields, const QVariantList& values);
    void addCalculatedField(const QString& field, Calculated fn);

    void append(); // new row at the end, in Insert state
    void edit();
    void post();
    // Ends the insert or edit as post() does, for a row the caller has written to the
    // server itself (inside a transaction of its own, on another connection): no
    // statement is sent and beforePost does not run.
    void postWritten();
    // The refusal of a save whose row was no longer there as it was read.
    static QString rowGoneMessage();
    void cancel();
    void remove();
    // post/remove that report a silent abort as false instead of throwing it.
    bool tryPost();
    bool tryRemove();

    // Events, named after what triggers them.
    Event onNewRecord;
    Event beforePost;
    Event afterPost;
    Event beforeDelete;
    Event afterDelete;
    Event afterScroll;
    Event afterOpen;
    FieldEvent onFieldChange;
    ErrorEvent onPostError;   // the server refused the save; may throw Abort
    ErrorEvent onDeleteError; // the server refused the delete; may throw Abort

  signals:
    void rowsReset();
    void rowChanged(int row);
    void currentChanged(int row);

  private:
    void ensureLoaded() const;
    void load();
    void opened(); // the rows are there: browse them from the first
    int fieldIndex(const QString& field) const;
    void requireEditing(const char* what) const;
    void postSteps();
    void removeSteps();
    void endingOwnTransactionOnFailure(const std::function<void()>& steps);
    void writeInsert();
    void writeUpdate();
    void writeDelete();
    QStringList keyColumns() const;
    QStringList writableColumns() const;
    QString whereOfCurrentRow(QVariantList& values) const;
    void scrolled();
    void applySort();

    QString connection_;
    QString sql_;
    QVariantList params_;
    QHash<QString, QVariant> named_;
    QString table_;
    State state_ = State::Inactive;
    bool deferred_ = false;

    QStringList fields_;
    QHash<QString, int> index_; // lower-case name -> column
    QVector<QVector<QVariant>> rows_;
    int current_ = -1;

    QVector<QVariant> buffer_; // row being edited or inserted
    QVector<bool> modified_;
    int insertRow_ = -1;
    QHash<QString, Calculated> calculated_;
    mutable QStringList tableColumns_;
    mutable QStringList generatedColumns_;
    mutable QString autoIncrement_;
    mutable QStringList keys_;
    mutable QHash<QString, QVariant> defaults_;
    mutable bool tableInfoRead_ = false;
    QString sortField_; // empty: the statement's own order
    bool sortAscending_ = true;
    quint64 saves_ = 0;        // rows written; tells a save-error handler that saved from one that did not
    mutable int evalRow_ = -1; // row a calculated field is read on by valueAt; -1: the current row
};
