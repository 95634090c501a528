#pragma once
#include "db/dataset.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>

class DbError;

// Keys computed by the program: the highest value in use plus one, left-padded
// with "0" to the table's width. Two workstations may compute the same number;
// the server's unique key refuses the second save, and the writer then takes the
// next number and saves again, so no key is shared and none is skipped.
class KeyWriter {
  public:
    struct Rule {
        QString column; // the key column of the dataset's table
        int width = 0;  // 0: the number as it is
        bool integer = false;
        // First value of its first row: the highest key in use (null when the table is empty).
        QString highest;
        // The statement's bound values, read from the row being written (or from elsewhere).
        std::function<QVariantList(const Dataset&)> params;
    };

    // Saving a new row is tried this many times before the refusal is passed on.
    static constexpr int maxTries = 50;

    void add(Dataset* dataset, Rule rule);
    // Forgets the dataset's rule (a dataset of a moment that borrowed another one's).
    void remove(const Dataset* dataset) { rules_.remove(dataset); }
    bool has(const Dataset* dataset) const { return rules_.contains(dataset); }
    const Rule* rule(const Dataset* dataset) const;

    // The key a new row of the dataset gets now, as it is written into the row.
    QVariant next(const Dataset& dataset) const;
    // Writes the next key into the dataset's row (in insert or edit) and returns it.
    QVariant assign(Dataset& dataset);

    // The save-error event of a keyed dataset: a duplicate key on a new row whose
    // key is still the one given here is saved again with the next key; any
    // other refusal (or the last one) goes to `otherwise`, then to the caller.
    Dataset::ErrorEvent saveError(Dataset::ErrorEvent otherwise = {});

    static QString pad(qlonglong number, int width);

  private:
    struct Entry {
        Rule rule;
        QVariant given; // the key this writer put into the row being inserted
        bool retrying = false;
    };
    void retry(Dataset& dataset, Entry& entry, const DbError& first, const Dataset::ErrorEvent& otherwise);
    QHash<const Dataset*, Entry> rules_;
};
