#include "db/keywriter.h"

#include "db/database.h"
#include "db/dberror.h"

void KeyWriter::add(Dataset* dataset, Rule rule) {
    rules_[dataset] = Entry{std::move(rule), {}, false};
}

const KeyWriter::Rule* KeyWriter::rule(const Dataset* dataset) const {
    auto it = rules_.find(dataset);
    return it == rules_.end() ? nullptr : &it->rule;
}

QString KeyWriter::pad(qlonglong number, int width) {
    // A number longer than the width is written as it is.
    return QString::number(number).rightJustified(width, QChar('0'));
}

QVariant KeyWriter::next(const Dataset& dataset) const {
    auto it = rules_.find(&dataset);
    if (it == rules_.end()) throw ProgramError(dataset.name() + ": no key rule");
    const Rule& r = it->rule;
    QVariantList params = r.params ? r.params(dataset) : QVariantList();
    QVariant highest = db::scalar(dataset.database(), r.highest, params);
    // A text key holding no number counts as 0, as the server's "0 + key" does.
    qlonglong n = highest.isNull() ? 0 : qlonglong(highest.toDouble()) + 1;
    if (n < 1) n = 1;
    if (r.integer) return n;
    return pad(n, r.width);
}

QVariant KeyWriter::assign(Dataset& dataset) {
    auto it = rules_.find(&dataset);
    if (it == rules_.end()) throw ProgramError(dataset.name() + ": no key rule");
    QVariant key = next(dataset);
    dataset.setValue(it->rule.column, key);
    it->given = key;
    return key;
}

Dataset::ErrorEvent KeyWriter::saveError(Dataset::ErrorEvent otherwise) {
    return [this, otherwise](Dataset& ds, const DbError& e) {
        auto it = rules_.find(&ds);
        if (it == rules_.end()) {
            if (otherwise) otherwise(ds, e);
            return;
        }
        // A save tried by the retry below: its refusal goes back to the retry.
        if (it->retrying) return;
        // Only a new row whose key is still ours moves on to the next number: a key
        // the user typed, or a clash on another unique column, is the user's to fix.
        if (ds.state() == Dataset::State::Insert && e.isDuplicateKey() && !it->given.isNull() &&
            ds.value(it->rule.column).toString() == it->given.toString()) {
            retry(ds, *it, e, otherwise);
            return; // saved
        }
        if (otherwise) otherwise(ds, e);
    };
}

void KeyWriter::retry(Dataset& ds, Entry& entry, const DbError& first, const Dataset::ErrorEvent& otherwise) {
    struct Guard {
        bool& flag;
        explicit Guard(bool& f) : flag(f) { flag = true; }
        ~Guard() { flag = false; }
    };
    DbError last = first;
    {
        Guard guard(entry.retrying);
        for (int i = 0; i < maxTries; ++i) {
            QVariant key = next(ds);
            // Our key is not in the table: the server refused another unique column.
            if (key.toString() == ds.value(entry.rule.column).toString()) break;
            ds.setValue(entry.rule.column, key);
            entry.given = key;
            try {
                ds.post();
                return;
            } catch (const DbError& again) {
                last = again;
                if (!again.isDuplicateKey()) break;
            }
        }
    }
    if (otherwise) otherwise(ds, last);
    throw last;
}
