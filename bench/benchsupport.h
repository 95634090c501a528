#pragma once
#include "db/database.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QString>
#include <QVector>
#include <QtGlobal>
#include <algorithm>
#include <functional>

// What the benchmarks share: sizes from the environment and the article keys of
// the data they load.
namespace bench {

inline int envInt(const char* name, int def) {
    bool ok = false;
    const int v = qEnvironmentVariable(name).toInt(&ok);
    return ok && v > 0 ? v : def;
}

// The article key of number n: base 36, five characters, as wide as the key allows.
inline QString articleSql(const char* n) {
    return QString("lpad(conv(%1, 10, 36), 5, '0')").arg(n);
}

// The statements the connection has sent so far (the server's Questions counter;
// reading it counts as one).
inline qlonglong questions(QSqlDatabase db) {
    return db::scalar(db, "SELECT variable_value FROM information_schema.session_status "
                          "WHERE variable_name = 'QUESTIONS'")
        .toLongLong();
}

// One measured step: its time and the statements it sent.
struct Sample {
    double ms;
    qlonglong statements;
};

// Runs the step and measures it; the second reading of the counter is not counted.
inline Sample timed(QSqlDatabase db, const std::function<void()>& step) {
    const qlonglong before = questions(db);
    QElapsedTimer t;
    t.start();
    step();
    const double ms = t.nsecsElapsed() / 1e6;
    return {ms, questions(db) - before - 1};
}

// The median time of a step run a number of times, in ms (at least a microsecond).
inline double medianMs(int times, const std::function<void()>& step) {
    QVector<double> ms;
    for (int i = 0; i < times; ++i) {
        QElapsedTimer t;
        t.start();
        step();
        ms << t.nsecsElapsed() / 1e6;
    }
    std::sort(ms.begin(), ms.end());
    return std::max(ms.isEmpty() ? 0 : ms[ms.size() / 2], 1e-3);
}

} // namespace bench
