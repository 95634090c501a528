#!/usr/bin/env bash
# The LIKE check passes on the program and fails on each way of building a pattern
# from input without the helpers, naming the file and the line.
set -uo pipefail
check=$1
source_root=$2
# shellcheck source=../support/check_expect.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/check_expect.sh"

expect "the program builds every pattern through the helpers" 0 "$source_root" "every LIKE pattern"

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
layout() {
  rm -rf "$tree"/*
  mkdir -p "$tree"/{core,stock,sales}
  printf 'QString TFrmFunciones::likeContaining(const QString& t) {\n    return "%%" + likeLiteral(t) + "%%";\n}\n' \
    >"$tree/core/unitfunciones_sql.cpp"
  cat >"$tree/stock/ok.cpp" <<'SRC'
// A comment may say concat('%', ?, '%') and "%" + text.
void Buscar() {
    sql += " and razon_social like ?";
    params << TFrmFunciones::likeContaining(edit->text());
    sql += " and extra not like '%GENERATED%'";
    sql += QString(" and %1 like ?").arg(column);
}
SRC
}

layout
expect "patterns from the helpers pass" 0 "$tree" "every LIKE pattern"

layout
printf 'void f() {\n    sql += " and nombre like ?";\n    params << "%%" + customer + "%%";\n}\n' >"$tree/sales/bad.cpp"
expect "a percent sign joined around typed text" 1 "$tree" "sales/bad.cpp:3: joins a % to a value"

layout
printf 'void f() {\n    sql += " and c.complementog LIKE CONCAT(\x27%%\x27, ?, \x27%%\x27)";\n    params << text;\n}\n' \
  >"$tree/stock/bad.cpp"
expect "a pattern built in the statement" 1 "$tree" "stock/bad.cpp:2: builds the pattern in the statement"

layout
printf 'void f() {\n    q.setSql("select * from t where a like \x27" + text + "\x27");\n}\n' >"$tree/stock/bad.cpp"
expect "a value pasted into a LIKE" 1 "$tree" "stock/bad.cpp:2: pastes a value into a LIKE"

layout
printf 'void f() {\n    sql += " and nif like ?";\n    params << edit->text();\n}\n' >"$tree/stock/bad.cpp"
expect "a bound value no helper escaped" 1 "$tree" "stock/bad.cpp:2: binds a LIKE value that no helper escaped"

layout
printf 'void f() {\n    params << QString("%%%%1%%").arg(text);\n}\n' >"$tree/sales/bad.cpp"
expect "a pattern built with arg" 1 "$tree" "sales/bad.cpp:2: joins a % to a value"

[ "$fails" -eq 0 ]
