#pragma once
#include <QString>
#include <QtGlobal>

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

} // namespace bench
