/*
 * Runs SQL as server-side prepared statements of the MySQL client library and copies the answers
 * into Qt values. A call to run or runTogether goes through runUnrecorded, which asks keptFor for
 * the Statement of this connection name and SQL text, binds the values through Values, executes it
 * and hands back the Result that lives inside that Statement. Result is a thin view: next and
 * value go on to the Statement, whose Column buffers the client library fills at each fetch. When
 * a run fails because the statement or its connection was lost, and no transaction is active,
 * runUnrecorded prepares it again and tries once more.
 */
#include "db/preparedsql.h"

#include "db/database.h"
#include "db/dberror.h"
#include "db/restoreclosure.h"
#include "db/sqltransaction.h"

#include <QDateTime>
#include <QSqlDriver>
#include <map>
#include <mysql.h>
#include <vector>

namespace prepared {

namespace {

// The client library's handle under a Qt connection (null when it is not open).
MYSQL* handleOf(const QSqlDatabase& database) {
    if (!database.driver()) return nullptr;
    const QVariant v = database.driver()->handle();
    // The variant holds the pointer itself, so constData() points to a MYSQL* and is dereferenced
    // once more below. The type name is compared first because the cast would be meaningless for
    // the handle of another driver.
    if (!v.isValid() || (qstrcmp(v.typeName(), "MYSQL*") != 0 && qstrcmp(v.typeName(), "st_mysql*") != 0))
        return nullptr;
    return *static_cast<MYSQL* const*>(v.constData());
}

// Errors after which the kept statement itself is no longer usable.
bool staleStatement(int code) {
    // For 2006 and 2013 runUnrecorded also reopens the connection; for the other two it only
    // prepares the statement again.
    return code == 1243 || code == 2006 || code == 2013 || code == 2056;
}

// The type a Qt query gives a column of this kind, so callers see the same values
// whichever way a statement ran.
QMetaType qtType(const MYSQL_FIELD& f) {
    // The type chosen here decides both which buffer bindColumns gives the column and which branch
    // of value() reads it, so a new case has to be matched in both.
    const bool isUnsigned = f.flags & UNSIGNED_FLAG;
    switch (f.type) {
    case MYSQL_TYPE_TINY:
        return QMetaType(isUnsigned ? QMetaType::UChar : QMetaType::Char);
    case MYSQL_TYPE_SHORT:
        return QMetaType(isUnsigned ? QMetaType::UShort : QMetaType::Short);
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
        return QMetaType(isUnsigned ? QMetaType::UInt : QMetaType::Int);
    case MYSQL_TYPE_YEAR:
        return QMetaType(QMetaType::Int);
    case MYSQL_TYPE_BIT:
    case MYSQL_TYPE_LONGLONG:
        return QMetaType(isUnsigned ? QMetaType::ULongLong : QMetaType::LongLong);
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        return QMetaType(QMetaType::Double);
    case MYSQL_TYPE_DATE:
        return QMetaType(QMetaType::QDate);
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
        return QMetaType(QMetaType::QDateTime);
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_GEOMETRY:
    case MYSQL_TYPE_JSON:
        // Text and binary columns share these type codes, so the flag tells them apart, not the
        // type.
        return QMetaType(f.flags & BINARY_FLAG ? QMetaType::QByteArray : QMetaType::QString);
    default:
        // A TIME column ends here and is fetched as text.
        return QMetaType(QMetaType::QString);
    }
}

// Read into a date structure; a time of day comes as its text, since it may run past 24 hours.
bool isDateOrStamp(enum_field_types t) {
    return t == MYSQL_TYPE_DATE || t == MYSQL_TYPE_DATETIME || t == MYSQL_TYPE_TIMESTAMP;
}

// The values of one run, kept alive until the server has them.
struct Values {
    // Parallel arrays with one slot per value: parameter 2 uses binds[2] and whichever of the
    // other arrays suits its type. They get their full size in the constructor and must not grow
    // afterwards, because the binds hold the addresses of their elements.
    std::vector<MYSQL_BIND> binds;
    std::vector<QByteArray> bytes;
    std::vector<long long> integers;
    std::vector<double> reals;
    std::vector<MYSQL_TIME> times;

    explicit Values(const QVariantList& params)
        : binds(params.size()), bytes(params.size()), integers(params.size()), reals(params.size()),
          times(params.size()) {
        for (int i = 0; i < params.size(); ++i)
            set(i, params[i]);
    }

    void set(int i, const QVariant& v) {
        MYSQL_BIND& b = binds[i];
        b = MYSQL_BIND();
        // A null needs only its type; no buffer is read for it.
        if (!v.isValid() || v.isNull()) {
            b.buffer_type = MYSQL_TYPE_NULL;
            return;
        }
        switch (v.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::Short:
        case QMetaType::Int:
        case QMetaType::Long:
        case QMetaType::LongLong:
            integers[i] = v.toLongLong();
            b.buffer_type = MYSQL_TYPE_LONGLONG;
            b.buffer = &integers[i];
            return;
        case QMetaType::UChar:
        case QMetaType::UShort:
        case QMetaType::UInt:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
            // The bits are kept in the signed slot, and is_unsigned makes the server read them as
            // unsigned, so values above the signed maximum arrive unchanged.
            integers[i] = static_cast<long long>(v.toULongLong());
            b.buffer_type = MYSQL_TYPE_LONGLONG;
            b.is_unsigned = 1;
            b.buffer = &integers[i];
            return;
        case QMetaType::Float:
        case QMetaType::Double:
            reals[i] = v.toDouble();
            b.buffer_type = MYSQL_TYPE_DOUBLE;
            b.buffer = &reals[i];
            return;
        case QMetaType::QDate:
        case QMetaType::QTime:
        case QMetaType::QDateTime: {
            MYSQL_TIME& t = times[i];
            t = MYSQL_TIME();
            // A value without a date part or without a time part gets an invalid QDate or QTime
            // here, and the matching fields of the zeroed MYSQL_TIME stay 0.
            const QDate date = v.typeId() == QMetaType::QTime       ? QDate()
                               : v.typeId() == QMetaType::QDateTime ? v.toDateTime().date()
                                                                    : v.toDate();
            const QTime time = v.typeId() == QMetaType::QDate       ? QTime()
                               : v.typeId() == QMetaType::QDateTime ? v.toDateTime().time()
                                                                    : v.toTime();
            if (date.isValid()) {
                t.year = date.year();
                t.month = date.month();
                t.day = date.day();
            }
            if (time.isValid()) {
                t.hour = time.hour();
                t.minute = time.minute();
                t.second = time.second();
                // MYSQL_TIME counts microseconds: 250 ms become 250000.
                t.second_part = time.msec() * 1000;
            }
            b.buffer_type = v.typeId() == QMetaType::QDate   ? MYSQL_TYPE_DATE
                            : v.typeId() == QMetaType::QTime ? MYSQL_TYPE_TIME
                                                             : MYSQL_TYPE_DATETIME;
            b.buffer = &t;
            return;
        }
        case QMetaType::QByteArray:
            bytes[i] = v.toByteArray();
            b.buffer_type = MYSQL_TYPE_BLOB;
            break;
        default:
            // Any type without a case above, QString included, is sent as its UTF-8 text.
            bytes[i] = v.toString().toUtf8();
            b.buffer_type = MYSQL_TYPE_STRING;
            break;
        }
        // Taken only after bytes[i] has its final content, since assigning to the array again
        // would move its data.
        b.buffer = bytes[i].data();
        b.buffer_length = static_cast<unsigned long>(bytes[i].size());
    }
};

} // namespace

// A statement prepared on one connection of the client library, and the buffers
// its rows are read into.
class Statement {
  public:
    Statement(MYSQL* handle, const QString& sql) : sql_(sql), stmt_(mysql_stmt_init(handle)) {
        if (!stmt_) throw DbError("Out of memory preparing a statement", sql, 2008);
        // Makes mysql_stmt_store_result work out the longest value of each column, which
        // bindColumns needs to size its text buffers. Without it max_length would stay 0.
        const my_bool updateMaxLength = 1;
        mysql_stmt_attr_set(stmt_, STMT_ATTR_UPDATE_MAX_LENGTH, &updateMaxLength);
        const QByteArray text = sql.toUtf8();
        if (mysql_stmt_prepare(stmt_, text.constData(), static_cast<unsigned long>(text.size())) != 0) {
            // The error is read before the close, as it is stored in the statement. The close has
            // to happen here because the destructor does not run for an object whose constructor
            // throws.
            DbError e = error();
            mysql_stmt_close(stmt_);
            stmt_ = nullptr;
            throw e;
        }
    }
    ~Statement() {
        if (stmt_) mysql_stmt_close(stmt_);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Prepared on another (or a closed) connection than the one given.
    bool staleFor(MYSQL* handle) const { return stmt_->mysql != handle; }

    // Runs it; false with the error kept when the server refused.
    bool execute(const QVariantList& params, DbError& refused) {
        // Rows of the previous run are released before the statement is used again, and the counts
        // return to 0, so a refused run leaves nothing of the earlier answer behind.
        result_.finish();
        result_.statement_ = this;
        // The library reads as many binds as the statement has parameters, so a shorter list would
        // be read past its end. Code 2031 is not among the stale ones, so runUnrecorded passes
        // this on without a second try.
        if (params.size() != static_cast<int>(mysql_stmt_param_count(stmt_))) {
            refused = DbError("The statement takes " + QString::number(mysql_stmt_param_count(stmt_)) +
                                  " values and was given " + QString::number(params.size()),
                              sql_, 2031);
            return false;
        }
        Values values(params);
        if ((!params.isEmpty() && mysql_stmt_bind_param(stmt_, values.binds.data()) != 0) ||
            mysql_stmt_execute(stmt_) != 0) {
            refused = error();
            return false;
        }
        columns_.clear();
        const unsigned int count = mysql_stmt_field_count(stmt_);
        // No columns means the statement returns no result set, such as an UPDATE. columns_ was
        // cleared above, so columnCount() is then 0.
        if (count == 0) {
            result_.affected_ = static_cast<int>(mysql_stmt_affected_rows(stmt_));
            result_.insertId_ = mysql_stmt_insert_id(stmt_);
            return true;
        }
        // All rows now, as a Qt query reads them: other statements may run before they are read.
        if (mysql_stmt_store_result(stmt_) != 0) {
            refused = error();
            return false;
        }
        // For a query, the affected count is the number of rows read.
        result_.affected_ = static_cast<int>(mysql_stmt_num_rows(stmt_));
        // Comes after storing, because max_length is known only then.
        bindColumns(count);
        return true;
    }

    bool fetch() {
        const int r = mysql_stmt_fetch(stmt_);
        // A truncated row is still a row. The end of the rows and a fetch error both give false.
        return r == 0 || r == MYSQL_DATA_TRUNCATED;
    }

    QVariant value(int column) const {
        if (column < 0 || column >= static_cast<int>(columns_.size())) return {};
        const Column& c = columns_[column];
        // A null keeps its column's type: isNull() is true, yet the QVariant is valid, unlike the
        // one for a column out of range.
        if (c.isNull) return QVariant(c.type);
        switch (c.type.id()) {
        case QMetaType::Char:
        case QMetaType::Short:
        case QMetaType::Int:
            return QVariant(static_cast<int>(c.integer));
        case QMetaType::UChar:
        case QMetaType::UShort:
        case QMetaType::UInt:
            return QVariant(static_cast<uint>(c.integer));
        case QMetaType::LongLong:
            return QVariant(static_cast<qlonglong>(c.integer));
        case QMetaType::ULongLong:
            return QVariant(static_cast<qulonglong>(c.integer));
        case QMetaType::Double:
            if (c.native) return QVariant(c.real);
            // Decimals are fetched as text and parsed here, so "12.50" gives 12.5.
            return QVariant(QString::fromUtf8(c.bytes.constData(), c.length).toDouble());
        case QMetaType::QByteArray:
            return QVariant(QByteArray(c.bytes.constData(), c.length));
        default:
            break;
        }
        if (c.fieldType == MYSQL_TYPE_DATE) return QDate(c.time.year, c.time.month, c.time.day);
        // The microseconds are cut to milliseconds, the reverse of Values::set: 250000 gives 250.
        if (isDateOrStamp(c.fieldType))
            return QDateTime(QDate(c.time.year, c.time.month, c.time.day),
                             QTime(c.time.hour, c.time.minute, c.time.second, c.time.second_part / 1000));
        // The buffer is as wide as the column's longest value; length, set at each fetch, says how
        // much of it belongs to this row.
        return QVariant(QString::fromUtf8(c.bytes.constData(), c.length));
    }

    int columnCount() const { return static_cast<int>(columns_.size()); }
    void freeRows() {
        if (stmt_) mysql_stmt_free_result(stmt_);
    }
    Result& result() { return result_; }

  private:
    // The landing place of one column. The library writes into these fields at each fetch through
    // the addresses in binds_, so columns_ must not be resized between bindColumns and the last
    // fetch.
    struct Column {
        QMetaType type;
        enum_field_types fieldType = MYSQL_TYPE_NULL;
        bool native = false; // a double read as one (not through its text)
        my_bool isNull = 0;
        my_bool truncated = 0;
        unsigned long length = 0;
        long long integer = 0;
        double real = 0;
        MYSQL_TIME time{};
        QByteArray bytes;
    };

    void bindColumns(unsigned int count) {
        columns_.resize(count);
        binds_.assign(count, MYSQL_BIND());
        for (unsigned int i = 0; i < count; ++i) {
            const MYSQL_FIELD& f = stmt_->fields[i];
            Column& c = columns_[i];
            MYSQL_BIND& b = binds_[i];
            c.type = qtType(f);
            c.fieldType = f.type;
            b.is_null = &c.isNull;
            b.length = &c.length;
            b.error = &c.truncated;
            const int id = c.type.id();
            if (id == QMetaType::Char || id == QMetaType::UChar || id == QMetaType::Short ||
                id == QMetaType::UShort || id == QMetaType::Int || id == QMetaType::UInt ||
                id == QMetaType::LongLong || id == QMetaType::ULongLong) {
                // Integers of every width are read into one long long, and value() narrows them
                // again by the column's type.
                b.buffer_type = MYSQL_TYPE_LONGLONG;
                b.is_unsigned = (f.flags & UNSIGNED_FLAG) ? 1 : 0;
                b.buffer = &c.integer;
            } else if (f.type == MYSQL_TYPE_DOUBLE || f.type == MYSQL_TYPE_FLOAT) {
                c.native = true;
                b.buffer_type = MYSQL_TYPE_DOUBLE;
                b.buffer = &c.real;
            } else if (isDateOrStamp(f.type)) {
                b.buffer_type = f.type;
                b.buffer = &c.time;
                b.buffer_length = sizeof(MYSQL_TIME);
            } else {
                // At least one byte, so that there is a buffer even when every value is empty or
                // null.
                c.bytes.resize(static_cast<qsizetype>(std::max<unsigned long>(f.max_length, 1)));
                b.buffer_type = id == QMetaType::QByteArray ? MYSQL_TYPE_BLOB : MYSQL_TYPE_STRING;
                b.buffer = c.bytes.data();
                b.buffer_length = static_cast<unsigned long>(c.bytes.size());
            }
        }
        mysql_stmt_bind_result(stmt_, binds_.data());
    }

    DbError error() const {
        return DbError(QString::fromUtf8(mysql_stmt_error(stmt_)), sql_,
                       static_cast<int>(mysql_stmt_errno(stmt_)));
    }

    QString sql_;
    MYSQL_STMT* stmt_;
    std::vector<Column> columns_;
    std::vector<MYSQL_BIND> binds_;
    Result result_;
};

bool Result::next() {
    // value() relies on this flag: before the first next(), after the last row and after finish()
    // it gives an invalid QVariant without touching the statement.
    onRow_ = statement_ && statement_->fetch();
    return onRow_;
}

QVariant Result::value(int column) const {
    return onRow_ ? statement_->value(column) : QVariant();
}

int Result::columnCount() const {
    return statement_ ? statement_->columnCount() : 0;
}

void Result::finish() {
    // Also sets the counts back to 0, so numRowsAffected() and lastInsertId() must be read before
    // this call.
    if (statement_) statement_->freeRows();
    onRow_ = false;
    affected_ = 0;
    insertId_ = 0;
}

namespace {

// By connection name, then by SQL text, separately for each thread. The Result references given
// out point into these statements and end with them.
thread_local std::map<QString, std::map<QString, std::unique_ptr<Statement>>> kept;
Recorder recorder;

MYSQL* openHandle(QSqlDatabase& database) {
    if (!database.isOpen()) db::open(database);
    MYSQL* handle = handleOf(database);
    // Code 2006 sends runUnrecorded down its reconnect path, as a lost connection does.
    if (!handle) throw DbError("The connection has no client handle", QString(), 2006);
    return handle;
}

Statement& keptFor(QSqlDatabase& database, const QString& sql, bool fresh) {
    MYSQL* handle = openHandle(database);
    std::unique_ptr<Statement>& k = kept[database.connectionName()][sql];
    if (fresh || !k || k->staleFor(handle)) {
        // The old statement is closed first. If preparing the new one throws, the slot stays empty
        // and the next call prepares it again.
        k.reset();
        k = std::make_unique<Statement>(handle, sql);
    }
    return *k;
}

} // namespace

namespace {

Result& runUnrecorded(QSqlDatabase database, const QString& sql, const QVariantList& params) {
    // Filled either by a refused execute or by an exception while opening or preparing, so both
    // kinds of failure meet the same test below.
    DbError first(QString(), sql, 0);
    try {
        Statement* s = &keptFor(database, sql, false);
        if (s->execute(params, first)) return s->result();
    } catch (const DbError& e) {
        first = e;
    }
    // A statement kept from before the connection was lost is prepared again, but
    // only outside a transaction: inside one, the work before it is gone with the
    // connection and must not be half redone.
    if (!staleStatement(first.code()) || SqlTransaction::active(database))
        throw db::explainLoss(database, first);
    if (first.code() == 2006 || first.code() == 2013) {
        // The connection itself is gone (the server restarted, or it was cut): a new one
        // with the session set up as before, so the till carries on at its next statement.
        database.close();
        db::open(database);
    }
    // Asks for a fresh statement outright: when only the statement was lost, the handle is the
    // same and staleFor would keep the unusable one.
    Statement& s = keptFor(database, sql, true);
    DbError second(QString(), sql, 0);
    if (!s.execute(params, second)) throw db::explainLoss(database, second);
    return s.result();
}

// What a part that matched nothing signals: the server's code for a signal of
// our own, and a text with the part's index after it.
constexpr int unmatchedCode = 1644;
const QString unmatchedText = QStringLiteral("no row matched by part ");

} // namespace

Result& run(QSqlDatabase database, const QString& sql, const QVariantList& params) {
    // Called before the run, so statements that are then refused are recorded too.
    if (recorder) recorder(sql, params);
    return runUnrecorded(database, sql, params);
}

int runTogether(QSqlDatabase database, const QList<Part>& parts, bool commit) {
    // One compound statement, kept like any other: the server runs its statements
    // in turn, and stops with a signal of its own at a part that matched nothing.
    QString sql = QStringLiteral("BEGIN NOT ATOMIC ");
    // The values of all parts form one list in the order of the parts, matching the order of the
    // "?" marks in the joined text.
    QVariantList params;
    for (int i = 0; i < parts.size(); ++i) {
        if (recorder) recorder(parts[i].sql, parts[i].params);
        sql += parts[i].sql + "; ";
        // The check must directly follow its part, since ROW_COUNT() speaks of the statement just
        // run. If part 1 matches nothing, the message is "no row matched by part 1".
        if (parts[i].mustMatch)
            sql +=
                QString("IF ROW_COUNT() = 0 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = '%1%2'; END IF; ")
                    .arg(unmatchedText)
                    .arg(i);
        params += parts[i].params;
    }
    // Stands last, so a signal or a refusal in any part leaves the block before reaching it.
    if (commit) sql += QStringLiteral("COMMIT; ");
    sql += QStringLiteral("END");
    try {
        runUnrecorded(database, sql, params).finish();
    } catch (const DbError& e) {
        // Both code and text must fit, because a signal raised elsewhere, in a trigger for
        // instance, can carry the same code. The digits after the text are the index returned: "1"
        // gives 1.
        if (e.code() == unmatchedCode && e.message().startsWith(unmatchedText)) {
            bool ok = false;
            const int part = e.message().mid(unmatchedText.size()).toInt(&ok);
            if (ok) return part;
        }
        throw;
    }
    return -1;
}

QVariant scalar(QSqlDatabase database, const QString& sql, const QVariantList& params) {
    Result& q = run(database, sql, params);
    // The value is copied out before finish(), which releases the rows it is read from.
    QVariant v = q.next() ? q.value(0) : QVariant();
    q.finish();
    return v;
}

void forget(const QSqlDatabase& database) {
    // Reaches only the calling thread's statements, so it has to be called on the thread that ran
    // them.
    kept.erase(database.connectionName());
}

void setRecorder(Recorder r) {
    recorder = std::move(r);
}

} // namespace prepared
