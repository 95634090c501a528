/*
 * Keeps a query's whole result in memory as rows with one current row, and writes changes back a
 * row at a time with statements built from the table's own layout. Editing works on a copy of the
 * current row: edit or append fills the buffer, setValue changes it, and post writes it to the
 * server before it replaces the stored row, while cancel drops it. The stored row thus keeps the
 * values last read, which is how updates and deletes find their record. Hooks run around these
 * steps and may refuse them by throwing; signals tell views what changed.
 */
#include "db/dataset.h"

#include "db/columnwidth.h"
#include "db/database.h"
#include "db/dberror.h"
#include "db/sqltransaction.h"
#include "db/values.h"

#include <QCollator>
#include <QMutex>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <numeric>

Dataset::Dataset(const QString& name, const QString& connectionName, QObject* parent)
    : QObject(parent), connection_(connectionName) {
    setObjectName(name);
}

QSqlDatabase Dataset::database() const {
    // Looks the connection up by name at each use without opening it; db::run opens a closed one.
    return QSqlDatabase::database(connection_, false);
}

void Dataset::setSql(const QString& sql) {
    // Closing drops an edit in progress without saving it, and the old bound values go too, as
    // they belong to the old statement.
    if (isOpen()) close();
    sql_ = sql;
    params_.clear();
    named_.clear();
}

QString Dataset::table() const {
    if (!table_.isEmpty()) return table_;
    static const QRegularExpression from(R"(^\s*select\s.+?\sfrom\s+`?([A-Za-z_][A-Za-z0-9_]*)`?)",
                                         QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::DotMatchesEverythingOption);
    // Takes the first name after the first "from", so "select a.id from `rooms` a join guests g"
    // writes to rooms. A statement of another form gives an empty name, and writing then fails in
    // writableColumns.
    auto m = from.match(sql_);
    return m.hasMatch() ? m.captured(1) : QString();
}

void Dataset::open() {
    if (isOpen()) close();
    // The dataset is already closed here, so a query that fails leaves it inactive with no rows.
    load();
    opened();
}

void Dataset::opened() {
    state_ = State::Browse;
    current_ = rows_.isEmpty() ? -1 : 0;
    // Views are told of the new rows before the hooks run, so a hook that moves the current row
    // finds them already reset.
    emit rowsReset();
    if (afterOpen) afterOpen(*this);
    scrolled();
}

void Dataset::openDeferred() {
    if (isOpen()) close();
    // Counts as open from here on, but the query waits until ensureLoaded is reached by the first
    // method that needs the rows.
    state_ = State::Browse;
    deferred_ = true;
}

void Dataset::openWith(const QStringList& fields, const QVector<QVector<QVariant>>& rows) {
    if (isOpen()) close();
    fields_ = fields;
    // Where two columns share a name the first one keeps it, as in load; the later one can still
    // be read by its column number.
    for (int i = 0; i < fields_.size(); ++i)
        if (!index_.contains(fields_[i].toLower())) index_[fields_[i].toLower()] = i;
    rows_ = rows;
    opened();
}

void Dataset::appendRows(const QVector<QVector<QVariant>>& rows) {
    ensureLoaded();
    // New rows go at the end, which would break a sorted order, and a row being edited must keep
    // its place.
    if (state_ != State::Browse || !sortField_.isEmpty())
        throw ProgramError(objectName() + ": rows are added only to an unsorted dataset being browsed");
    // All rows are checked before one is added, so a bad row leaves the dataset as it was.
    for (const QVector<QVariant>& row : rows)
        if (row.size() != fields_.size())
            throw ProgramError(objectName() + ": the rows added have other columns");
    // Only a dataset that was empty gets a new current row, its first; otherwise the current row
    // stays where it is.
    const bool wasEmpty = rows_.isEmpty();
    rows_ += rows;
    if (wasEmpty && !rows_.isEmpty()) {
        current_ = 0;
        scrolled();
    }
}

void Dataset::openEmpty() {
    // With no columns known yet, only the query can supply them, so it is run, and the dataset
    // then holds whatever rows it returns.
    if (fields_.isEmpty()) {
        open();
        return;
    }
    // A copy is needed: openWith closes the dataset first, which clears fields_, and a reference
    // to it would arrive empty.
    const QStringList fields = fields_;
    openWith(fields, {});
}

void Dataset::ensureLoaded() const {
    if (!deferred_) return;
    auto* self = const_cast<Dataset*>(this);
    // Cleared before opening, because open and its hooks call methods that come back here and
    // would start the load again.
    self->deferred_ = false;
    self->open();
}

void Dataset::load() {
    // The query runs before the old rows are cleared, so when it fails during a refresh the rows
    // already shown remain.
    QSqlQuery q = db::run(database(), sql_, params_, named_);
    fields_.clear();
    index_.clear();
    rows_.clear();
    QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i) {
        fields_ << rec.fieldName(i);
        // Names are looked up in lower case and the first of two equal names wins: in a join
        // returning "id" at columns 0 and 4, "id" means column 0.
        if (!index_.contains(rec.fieldName(i).toLower())) index_[rec.fieldName(i).toLower()] = i;
    }
    while (q.next()) {
        QVector<QVariant> row(fields_.size());
        for (int i = 0; i < fields_.size(); ++i)
            row[i] = q.value(i);
        rows_.push_back(std::move(row));
    }
}

void Dataset::close() {
    // An edit in progress is discarded, not posted. The statement, its bound values and the
    // calculated fields stay, so open can run the same query again; the sort order does not.
    state_ = State::Inactive;
    deferred_ = false;
    rows_.clear();
    fields_.clear();
    index_.clear();
    buffer_.clear();
    modified_.clear();
    insertRow_ = -1;
    current_ = -1;
    // The next write asks for the table's layout again, since the next statement may name another
    // table.
    tableInfoRead_ = false;
    sortField_.clear();
    emit rowsReset();
}

int Dataset::exec() {
    // For statements that return no rows: the dataset stays closed and the caller gets the number
    // of rows affected.
    if (isOpen()) close();
    QSqlQuery q = db::run(database(), sql_, params_, named_);
    return q.numRowsAffected();
}

void Dataset::refresh() {
    ensureLoaded();
    if (!isOpen()) return;
    if (state_ == State::Edit || state_ == State::Insert) post(); // a pending edit is saved, not lost
    // The key values are taken before the reload, since they are what finds the same record again
    // when rows were added or removed above it.
    QStringList keys = keyColumns();
    QVariantList keyValues;
    if (current_ >= 0)
        for (const QString& k : keys)
            keyValues << value(k);
    int oldRow = current_;
    load();
    state_ = State::Browse;
    applySort();
    // Fallback when the record is gone: the old position, held within the new rows. With the old
    // row at 7 and 5 rows left, the current row becomes 4.
    current_ = rows_.isEmpty() ? -1 : qBound(0, oldRow, int(rows_.size()) - 1);
    if (!keyValues.isEmpty()) {
        for (int r = 0; r < rows_.size(); ++r) {
            bool same = true;
            // Compared as text, so a key that comes back in another numeric type still matches.
            for (int i = 0; i < keys.size() && same; ++i)
                same = valueAt(r, keys[i]).toString() == keyValues[i].toString();
            if (same) {
                current_ = r;
                break;
            }
        }
    }
    emit rowsReset();
    scrolled();
}

int Dataset::recordCount() const {
    ensureLoaded();
    return rows_.size();
}

bool Dataset::eof() const {
    ensureLoaded();
    // After the last row current_ equals the row count, which is what ends a loop that calls next
    // until eof. An empty dataset is at both ends at once.
    return rows_.isEmpty() || current_ >= rows_.size();
}

bool Dataset::bof() const {
    ensureLoaded();
    return rows_.isEmpty() || current_ <= 0;
}

void Dataset::scrolled() {
    emit currentChanged(current_);
    if (afterScroll) afterScroll(*this);
}

void Dataset::moveTo(int row) {
    ensureLoaded();
    // Leaving a row saves it. When the save is refused the exception goes out from here and the
    // current row does not change.
    if (state_ == State::Edit || state_ == State::Insert) post();
    if (rows_.isEmpty()) {
        current_ = -1;
        return;
    }
    int target = qBound(0, row, int(rows_.size()));
    if (target == rows_.size()) { // past the last row: eof, stay readable on the last one
        // With 3 rows, next on row 2 sets current_ to 3: eof is true, value still reads row 2, and
        // prior returns to row 2. No scroll is announced, as the row shown is the same.
        current_ = rows_.size();
        return;
    }
    if (target == current_) return;
    current_ = target;
    scrolled();
}

void Dataset::first() {
    moveTo(0);
}
void Dataset::last() {
    moveTo(recordCount() - 1);
}
void Dataset::next() {
    moveTo(current_ + 1);
}
void Dataset::prior() {
    moveTo(std::max(0, current_ - 1));
}

bool Dataset::locate(const QString& field, const QVariant& v) {
    ensureLoaded();
    // An unknown field throws, and so does a calculated one, as only the query's columns are
    // searched.
    int col = fieldIndex(field);
    for (int r = 0; r < rows_.size(); ++r) {
        // Compared as text, so the number 5 finds "5"; the case of letters counts. When nothing
        // matches, the current row stays and an edit in progress is left alone.
        if (rows_[r][col].toString() == v.toString()) {
            moveTo(r);
            return true;
        }
    }
    return false;
}

// Empty values first, numbers and dates by value, texts as people read them
// (without case, accented letters beside their plain ones).
static int compareForSort(const QVariant& a, const QVariant& b, const QCollator& collator) {
    // An empty a against a filled b gives 0 - 1 = -1, so a comes first; two empty values are
    // equal. A descending sort turns this round and puts the empty ones last.
    if (a.isNull() || b.isNull()) return int(!a.isNull()) - int(!b.isNull());
    if (isNumericValue(a) && isNumericValue(b)) {
        double x = a.toDouble(), y = b.toDouble();
        return int(x > y) - int(x < y);
    }
    if (a.typeId() == b.typeId() && (a.typeId() == QMetaType::QDate || a.typeId() == QMetaType::QTime ||
                                     a.typeId() == QMetaType::QDateTime)) {
        QPartialOrdering o = QVariant::compare(a, b);
        return o == QPartialOrdering::Less ? -1 : o == QPartialOrdering::Greater ? 1 : 0;
    }
    return collator.compare(a.toString(), b.toString());
}

void Dataset::sortBy(const QString& field, bool ascending) {
    ensureLoaded();
    if (state_ == State::Inactive)
        throw ProgramError(objectName() + ": Cannot perform this operation on a closed dataset");
    if (state_ == State::Edit || state_ == State::Insert) post();
    if (!hasField(field)) fieldIndex(field); // raises the usual "field not found"
    sortField_ = field;
    sortAscending_ = ascending;
    applySort();
    emit rowsReset();
    // The record is still the same one, only its row number may differ, so views are told but the
    // afterScroll hook is not run.
    emit currentChanged(current_);
}

void Dataset::applySort() {
    const int n = rows_.size();
    if (sortField_.isEmpty() || n < 2) return;
    // The keys are read once per row before sorting: a calculated field is then worked out n
    // times, not at each comparison, and the rows can be moved afterwards without being read
    // again.
    QVector<QVariant> keys(n);
    for (int r = 0; r < n; ++r)
        keys[r] = valueAt(r, sortField_);
    QVector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    // Names sort as people read them even where the workstation has no locale set.
    QLocale locale;
    if (locale.language() == QLocale::C) locale = QLocale(QLocale::Spanish, QLocale::Spain);
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The sort is stable, so rows with equal keys keep the order the query gave them.
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
        int c = compareForSort(keys[x], keys[y], collator);
        return sortAscending_ ? c < 0 : c > 0;
    });
    QVector<QVector<QVariant>> sorted;
    sorted.reserve(n);
    int current = current_;
    for (int i = 0; i < n; ++i) {
        // The current record keeps being current at its new place: with order {2, 0, 1} and
        // current_ 0, old row 0 is found at i = 1, so current becomes 1.
        if (order[i] == current_) current = i;
        sorted.push_back(std::move(rows_[order[i]]));
    }
    rows_ = std::move(sorted);
    current_ = current;
}

QStringList Dataset::fieldNames() const {
    ensureLoaded();
    QStringList all = fields_;
    for (auto it = calculated_.begin(); it != calculated_.end(); ++it)
        all << it.key();
    return all;
}

bool Dataset::hasField(const QString& field) const {
    ensureLoaded();
    return index_.contains(field.toLower()) || calculated_.contains(field.toLower());
}

int Dataset::fieldIndex(const QString& field) const {
    ensureLoaded();
    auto it = index_.find(field.toLower());
    if (it == index_.end()) throw ProgramError(QString("%1: Field '%2' not found").arg(objectName(), field));
    return it.value();
}

QVariant Dataset::value(const QString& field) const {
    ensureLoaded();
    // A calculated field is looked for first, so it hides a column of the same name.
    auto calc = calculated_.find(field.toLower());
    if (calc != calculated_.end()) return calc.value()(*this);
    int col = fieldIndex(field);
    // While valueAt works out a calculated field for some row, plain fields are read from that row
    // and not from the current one.
    if (evalRow_ >= 0) return valueAt(evalRow_, fields_[col]);
    // During an edit the unsaved values are what callers see; oldValue gives the saved ones.
    if (state_ == State::Edit || state_ == State::Insert) return buffer_[col];
    if (current_ < 0 || rows_.isEmpty()) return QVariant();
    // After the last row current_ is one too high, so the last row is read instead.
    return rows_[std::min<int>(current_, rows_.size() - 1)][col];
}

int Dataset::fieldWidth(const QString& field) const {
    const QString t = table();
    if (t.isEmpty() || calculated_.contains(field.toLower())) return 0;
    try {
        return db::columnWidth(database(), t, field);
    } catch (const DbError&) {
        return 0; // the server is not there to say: the save will tell
    }
}

QVariant Dataset::oldValue(const QString& field) const {
    ensureLoaded();
    if (state_ != State::Edit || current_ < 0 || current_ >= rows_.size()) return value(field);
    // The stored row is not touched until postWritten, so it still holds the values from before
    // the edit.
    return rows_[current_][fieldIndex(field)];
}

QVariant Dataset::valueAt(int row, const QString& field) const {
    ensureLoaded();
    auto calc = calculated_.find(field.toLower());
    if (calc != calculated_.end()) {
        // A calculated field reads "the current row": let it read this one (a grid shows every row).
        if (row < 0 || row >= rows_.size()) return QVariant();
        // The outer row is kept because one calculated field may read another. The destructor of
        // Restore puts it back even when the function throws; otherwise later reads would stay on
        // the wrong row.
        int outer = evalRow_;
        evalRow_ = row;
        struct Restore {
            int& r;
            int v;
            ~Restore() { r = v; }
        } restore{evalRow_, outer};
        return calc.value()(*this);
    }
    return valueAt(row, fieldIndex(field));
}

void Dataset::requireEditing(const char* what) const {
    if (state_ != State::Edit && state_ != State::Insert)
        throw ProgramError(
            QString("%1: %2 needs the dataset in edit or insert mode").arg(objectName(), what));
}

void Dataset::setValue(const QString& field, const QVariant& v) {
    requireEditing("setValue");
    int col = fieldIndex(field);
    buffer_[col] = v;
    // Marked even when the value is the same as before: pendingWrite goes by this mark, and it is
    // also how a null set on purpose differs from a field left untouched.
    modified_[col] = true;
    emit rowChanged(current_);
    if (onFieldChange) onFieldChange(*this, fields_[col]);
}

void Dataset::setValues(const QList<QString>& fields, const QVariantList& values) {
    requireEditing("setValues");
    QVector<int> columns;
    for (int i = 0; i < fields.size() && i < values.size(); ++i) {
        const int col = fieldIndex(fields[i]);
        buffer_[col] = values[i];
        modified_[col] = true;
        columns << col;
    }
    emit rowChanged(current_);
    // The hooks run after all the values are in, so a rule that reads another field of the group
    // sees its new value, not the old one.
    if (onFieldChange)
        for (int col : columns)
            onFieldChange(*this, fields_[col]);
}

QVariant Dataset::valueAt(int row, int column) const {
    ensureLoaded();
    if (row < 0 || row >= rows_.size() || column < 0 || column >= fields_.size()) return QVariant();
    // The row being edited shows its unsaved values in a grid; the other rows show the stored
    // ones.
    if (row == current_ && (state_ == State::Edit || state_ == State::Insert)) return buffer_[column];
    return rows_[row][column];
}

void Dataset::addCalculatedField(const QString& field, Calculated fn) {
    calculated_[field.toLower()] = std::move(fn);
}

void Dataset::append() {
    ensureLoaded();
    if (state_ == State::Inactive)
        throw ProgramError(objectName() + ": Cannot perform this operation on a closed dataset");
    // Saves the row being edited first; if that is refused, no new row is added.
    if (state_ == State::Edit || state_ == State::Insert) post();
    if (fields_.isEmpty()) {
        // An empty result of "select * from t" still names its columns; a statement
        // that returned no columns cannot take a new row.
        throw ProgramError(objectName() + ": the dataset has no fields");
    }
    buffer_ = QVector<QVariant>(fields_.size());
    modified_ = QVector<bool>(fields_.size(), false);
    // A new row shows the server's defaults at once, as the saved row will hold them.
    if (!table().isEmpty()) {
        try {
            writableColumns();
            for (auto it = defaults_.begin(); it != defaults_.end(); ++it) {
                auto col = index_.find(it.key());
                if (col != index_.end()) buffer_[col.value()] = it.value();
            }
        } catch (const ProgramError&) {
            // not a table of this database (a view or a computed statement): no defaults
        }
    }
    // The new row takes its place at the end at once, so that grids can show it, though its values
    // are read from the buffer until it is saved. cancel uses insertRow_ to take it out again.
    insertRow_ = rows_.size();
    rows_.push_back(buffer_);
    current_ = insertRow_;
    state_ = State::Insert;
    emit rowsReset();
    try {
        if (onNewRecord) onNewRecord(*this);
    } catch (...) {
        // A rule that fails must not leave a half-filled new row behind, so the row is removed
        // before the error goes on.
        cancel();
        throw;
    }
}

void Dataset::edit() {
    ensureLoaded();
    if (state_ == State::Edit || state_ == State::Insert) return;
    if (state_ == State::Inactive)
        throw ProgramError(objectName() + ": Cannot perform this operation on a closed dataset");
    // Without a current row, as in an empty dataset or after the last row, editing starts a new
    // row.
    if (current_ < 0 || current_ >= rows_.size()) {
        append();
        return;
    }
    buffer_ = rows_[current_];
    modified_ = QVector<bool>(fields_.size(), false);
    state_ = State::Edit;
    emit rowChanged(current_); // navigators and grids follow the change of state
}

void Dataset::cancel() {
    if (state_ == State::Insert) {
        rows_.remove(insertRow_);
        insertRow_ = -1;
        // With 3 saved rows the new one was row 3; once it is removed, min(3, 2) makes the last
        // saved row current.
        current_ = rows_.isEmpty() ? -1 : std::min<int>(current_, rows_.size() - 1);
        state_ = State::Browse;
        emit rowsReset();
    } else if (state_ == State::Edit) {
        state_ = State::Browse;
        emit rowChanged(current_);
    }
    buffer_.clear();
    modified_.clear();
}

void Dataset::post() {
    // Calling it with nothing being edited does nothing, so callers need not check first.
    if (state_ != State::Edit && state_ != State::Insert) return;
    endingOwnTransactionOnFailure([this] { postSteps(); });
}

void Dataset::postSteps() {
    if (beforePost) beforePost(*this); // an Abort here leaves the row in edit
    // saves_ grows by one at each completed save, so a difference after the hook below means the
    // hook has saved the row itself and the first error no longer matters.
    const quint64 saves = saves_;
    try {
        if (state_ == State::Insert)
            writeInsert();
        else
            writeUpdate();
    } catch (const DbError& e) {
        if (onPostError) onPostError(*this, e);
        // The handler saved the row itself (a new key after a duplicate): the save succeeded.
        if (saves_ != saves) return;
        // The state and the buffer are left alone, so what was typed is still there to correct and
        // post again.
        throw;
    }
    postWritten();
}

void Dataset::endingOwnTransactionOnFailure(const std::function<void()>& steps) {
    // A rule may begin a transaction for the save (rows that follow the saved one).
    // However the save is refused, that transaction ends with it: left open on the
    // shared connection, every later write of every window would join it.
    const bool held = SqlTransaction::active(database());
    try {
        steps();
    } catch (...) {
        // Only a transaction begun during these steps is dropped. One that was already active
        // belongs to the caller, who decides how it ends.
        if (!held && SqlTransaction::active(database())) SqlTransaction::abandon(database());
        throw;
    }
}

void Dataset::postWritten() {
    // Does nothing once the row is no longer being edited, so a row already completed is not
    // counted or announced twice.
    if (state_ != State::Edit && state_ != State::Insert) return;
    ++saves_;
    rows_[current_] = buffer_;
    // The state is back to browsing before afterPost runs, so that hook may move, edit or refresh
    // without posting this row again.
    state_ = State::Browse;
    insertRow_ = -1;
    buffer_.clear();
    modified_.clear();
    emit rowChanged(current_);
    if (afterPost) afterPost(*this);
}

bool Dataset::tryPost() {
    try {
        post();
        // Only an Abort becomes false. A refusal by the server or a program error still goes to
        // the caller.
        return true;
    } catch (const Abort&) {
        return false;
    }
}

void Dataset::remove() {
    ensureLoaded();
    // A new row is not on the server yet, so removing it just drops it: no statement is sent and
    // no delete hook runs.
    if (state_ == State::Insert) {
        cancel();
        return;
    }
    if (state_ == State::Edit) cancel();
    if (current_ < 0 || current_ >= rows_.size()) return;
    endingOwnTransactionOnFailure([this] { removeSteps(); });
}

void Dataset::removeSteps() {
    if (beforeDelete) beforeDelete(*this);
    try {
        writeDelete();
    } catch (const DbError& e) {
        // The hook may explain the error or raise one of its own, but unlike onPostError it cannot
        // turn the failure into a success.
        if (onDeleteError) onDeleteError(*this, e);
        throw;
    }
    rows_.remove(current_);
    // The row after the deleted one becomes current; after deleting the last of 3 rows that is row
    // 1, and after deleting the only row it is -1.
    if (current_ >= rows_.size()) current_ = rows_.size() - 1;
    emit rowsReset();
    if (afterDelete) afterDelete(*this);
    scrolled();
}

bool Dataset::tryRemove() {
    try {
        remove();
        return true;
    } catch (const Abort&) {
        return false;
    }
}

namespace {
struct TableInfo {
    QStringList columns; // written by the program, in table order
    QStringList generated;
    QString autoIncrement;
    QStringList keys;                  // primary key, else the first unique key
    QHash<QString, QVariant> defaults; // lower-case column -> constant default
};

// A column default as information_schema gives it: a quoted literal, a number,
// NULL, or an expression (which only the server can work out).
QVariant defaultValue(const QVariant& raw) {
    // Examples: 'it''s' in quotes gives it's, 1.50 gives the number 1.5, 10 gives the whole number
    // 10, and current_timestamp() gives no value, so the field stays empty and the server fills it
    // in when the row is saved.
    if (raw.isNull()) return QVariant();
    QString d = raw.toString();
    if (d.compare("NULL", Qt::CaseInsensitive) == 0) return QVariant();
    if (d.size() >= 2 && d.startsWith('\'') && d.endsWith('\''))
        return d.mid(1, d.size() - 2).replace("''", "'");
    bool ok = false;
    double n = d.toDouble(&ok);
    if (ok) return d.contains('.') ? QVariant(n) : QVariant(d.toLongLong());
    return QVariant();
}

// The layout of a table, read once per database and table: windows reopen their
// datasets all day and the layout does not change under them.
const TableInfo& tableInfo(QSqlDatabase database, const QString& table) {
    static QMutex lock;
    static QHash<QString, TableInfo> cache;
    const QString key = database.databaseName() + "." + table.toLower();
    // Held through both queries, so another thread asking for the same table waits and then finds
    // it cached.
    QMutexLocker guard(&lock);
    auto it = cache.find(key);
    if (it != cache.end()) return it.value();
    TableInfo info;
    QSqlQuery q = db::run(database,
                          "select COLUMN_NAME, EXTRA, COLUMN_DEFAULT from information_schema.COLUMNS "
                          "where TABLE_SCHEMA = database() and TABLE_NAME = ? order by ORDINAL_POSITION",
                          {table});
    while (q.next()) {
        QString c = q.value(0).toString();
        QString extra = q.value(1).toString().toLower();
        if (extra.contains("generated") || extra.contains("persistent") || extra.contains("virtual")) {
            info.generated << c.toLower();
            continue;
        }
        info.columns << c;
        if (extra.contains("auto_increment"))
            info.autoIncrement = c;
        else
            info.defaults[c.toLower()] = defaultValue(q.value(2));
    }
    // A name without columns is looked up again next time, so a table created later is found.
    if (info.columns.isEmpty()) return *cache.insert("", TableInfo{}); // not cached under its name
    QSqlQuery k = db::run(database,
                          "select INDEX_NAME, COLUMN_NAME from information_schema.STATISTICS "
                          "where TABLE_SCHEMA = database() and TABLE_NAME = ? and NON_UNIQUE = 0 "
                          "order by INDEX_NAME <> 'PRIMARY', INDEX_NAME, SEQ_IN_INDEX",
                          {table});
    QString first;
    // The statement puts the primary key first, then the other unique indexes by name. Only the
    // columns of the first index are taken, in key order; without a unique index the list stays
    // empty.
    while (k.next()) {
        if (first.isEmpty()) first = k.value(0).toString();
        if (k.value(0).toString() != first) break;
        info.keys << k.value(1).toString();
    }
    return *cache.insert(key, info);
}
} // namespace

// What the table itself holds: its columns, the ones the server computes, and its key.
QStringList Dataset::writableColumns() const {
    // Also fills the key, the defaults and the auto-increment column, so code that reads those
    // members must call this first.
    if (!tableInfoRead_) {
        QString t = table();
        if (t.isEmpty()) throw ProgramError(objectName() + ": no table to write to");
        const TableInfo& info = tableInfo(database(), t);
        if (info.columns.isEmpty()) throw ProgramError(objectName() + ": table " + t + " does not exist");
        tableColumns_ = info.columns;
        generatedColumns_ = info.generated;
        autoIncrement_ = info.autoIncrement;
        keys_ = info.keys;
        defaults_ = info.defaults;
        tableInfoRead_ = true;
    }
    return tableColumns_;
}

QStringList Dataset::keyColumns() const {
    writableColumns();
    return keys_;
}

QString Dataset::rowGoneMessage() {
    return db::textInLanguage()("El registro ha sido modificado o borrado por otro usuario.");
}

static QString ident(const QString& name) {
    // A backtick inside a name is doubled so that it cannot end the quoting: a`b becomes `a``b`.
    return "`" + QString(name).replace("`", "``") + "`";
}

Dataset::PendingWrite Dataset::pendingWrite() const {
    requireEditing("pendingWrite");
    PendingWrite w;
    for (const QString& c : writableColumns()) {
        auto it = index_.find(c.toLower());
        if (it == index_.end()) continue;
        const QVariant& v = buffer_[it.value()];
        // On insert a field is left out only when it is null and untouched: an untouched default
        // of 0 is sent, and so is a null set on purpose. On an update only the fields marked as
        // set are sent.
        if (state_ == State::Insert ? v.isNull() && !modified_[it.value()] // the server's default stands
                                    : !modified_[it.value()])
            continue;
        w.columns << c;
        w.values << v;
    }
    if (state_ == State::Edit) {
        w.keyColumns = keyColumns();
        for (const QString& k : w.keyColumns)
            if (!index_.contains(k.toLower())) w.keyColumns.clear();
        if (w.keyColumns.isEmpty())
            for (const QString& c : writableColumns())
                if (index_.contains(c.toLower())) w.keyColumns << c;
        for (const QString& k : w.keyColumns)
            w.keyValues << rows_[current_][index_.value(k.toLower())];
    }
    return w;
}

void Dataset::writeInsert() {
    const PendingWrite w = pendingWrite();
    QStringList cols;
    for (const QString& c : w.columns)
        cols << ident(c);
    const QVariantList& vals = w.values;
    QString sql;
    // With nothing to send, the row is made entirely from the server's defaults.
    if (cols.isEmpty())
        sql = QString("insert into %1 () values ()").arg(ident(table()));
    else
        sql =
            QString("insert into %1 (%2) values (%3)")
                .arg(ident(table()), cols.join(","), QStringList(QList<QString>(cols.size(), "?")).join(","));
    QSqlQuery q = db::run(database(), sql, vals);
    // The number the server gave goes into the buffer, and postWritten copies it to the stored
    // row, so the new record can be edited or deleted without a reload. A number the program chose
    // itself is kept.
    if (!autoIncrement_.isEmpty() && index_.contains(autoIncrement_.toLower()) &&
        buffer_[index_[autoIncrement_.toLower()]].isNull())
        buffer_[index_[autoIncrement_.toLower()]] = q.lastInsertId();
}

void Dataset::writeUpdate() {
    const PendingWrite w = pendingWrite();
    QStringList sets;
    QVariantList vals = w.values;
    for (const QString& c : w.columns)
        sets << ident(c) + " = ?";
    // An edit in which no field was set sends no statement and still counts as a save, with
    // afterPost run.
    if (sets.isEmpty()) return;
    // Adds its values after those of the set list, matching the order of the question marks in the
    // statement.
    QString where = whereOfCurrentRow(vals);
    QSqlQuery q = db::run(
        database(), QString("update %1 set %2 where %3 limit 1").arg(ident(table()), sets.join(", "), where),
        vals);
    // The connection counts rows found, not rows changed, so zero means the record is no longer
    // there under its old values, even if the new values equal the old.
    if (q.numRowsAffected() == 0) throw DbError(rowGoneMessage(), QString(), 0);
}

// The row as it was read: by its key, or by all its old values when the table has
// none or the statement did not read the whole key.
QString Dataset::whereOfCurrentRow(QVariantList& vals) const {
    QStringList keys = keyColumns();
    for (const QString& k : keys)
        if (!index_.contains(k.toLower())) keys.clear();
    if (keys.isEmpty())
        for (const QString& c : writableColumns())
            if (index_.contains(c.toLower())) keys << c;
    // The stored row and not the buffer: when the key itself was edited, the record is still found
    // by its old key.
    const QVector<QVariant>& original = rows_[current_];
    QStringList where;
    for (const QString& k : keys) {
        const QVariant& v = original[index_.value(k.toLower())];
        // In SQL "= null" matches nothing, so an empty value needs its own test and binds no
        // value.
        if (v.isNull()) {
            where << ident(k) + " is null";
        } else {
            where << ident(k) + " = ?";
            vals << v;
        }
    }
    return where.join(" and ");
}

void Dataset::writeDelete() {
    QVariantList vals;
    QString where = whereOfCurrentRow(vals);
    QSqlQuery q =
        db::run(database(), QString("delete from %1 where %2 limit 1").arg(ident(table()), where), vals);
    // No row matched, so someone else changed or deleted the record first; the error keeps
    // removeSteps from dropping the row here.
    if (q.numRowsAffected() == 0) throw DbError(rowGoneMessage(), QString(), 0);
}
