#pragma once
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

// The tickets a weighing-scale system writes into its own Access file (table
// tickets: NUME ticket number, NUMLIN line order, CODE article code, WEIGHT,
// UNIT quantity when the weight is "0", ITEM article text). The file is only
// read, and a ticket number only ever selects rows: nothing scanned becomes a
// query.
class ScaleTickets {
  public:
    struct Line {
        QString code;
        QString weight;
        QString unit;
        QString item;
        double order = 0; // NUMLIN
    };
    struct ReadError : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    virtual ~ScaleTickets() = default;
    // Opens the file and checks that it holds the tickets table; false with the reason otherwise.
    virtual bool open(const QString& path, QString* error) = 0;
    // The lines of the ticket in line order; ReadError when the file cannot be read.
    virtual QList<Line> ticket(const QString& number) = 0;

    // The reader of the file (libmdb); a test puts a reader of its own here.
    static std::function<std::unique_ptr<ScaleTickets>()> factory;
    static std::unique_ptr<ScaleTickets> create();

    // Whether a value of NUME is the number asked for: as numbers when both are
    // numbers (the column may be numeric), as text otherwise.
    static bool sameNumber(const QString& stored, const QString& asked);
};
