#!/usr/bin/env bash
# The layering check passes on the program and fails on each kind of include it
# exists to stop, naming the file and the include.
set -uo pipefail
check=$1
source_root=$2
# shellcheck source=../support/check_expect.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/check_expect.sh"

expect "the program keeps its layers" 0 "$source_root" "every folder includes only"

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
layout() {
  rm -rf "$tree"/*
  mkdir -p "$tree"/{db,core,printing,widgets,sales,tills,app,forms}
  echo '#include "db/dataset.h"' >"$tree/core/ok.cpp"
  echo '#include "core/dialogs.h"' >"$tree/sales/ok.cpp"
  echo '#include "sales/unitventas.h"' >"$tree/app/ok.cpp"
}

layout
expect "layers in order pass" 0 "$tree" "every folder includes only"

layout
printf '#include <QWidget>\n#include "sales/unitventas.h"\n' >"$tree/core/bad.cpp"
expect "a lower layer including a feature" 1 "$tree" "core/bad.cpp:2: includes sales/unitventas.h"

layout
echo '  #  include "tills/unitcajas.h"' >"$tree/sales/bad.h"
expect "a feature including another feature" 1 "$tree" "sales/bad.h:1: includes tills/unitcajas.h"

layout
echo '#include "app/unitpadre.h"' >"$tree/widgets/bad.cpp"
expect "a widget including the main window" 1 "$tree" "widgets/bad.cpp:1: includes app/unitpadre.h"

layout
echo '#include "widgets/touchbutton.h"' >"$tree/db/bad.cpp"
expect "the database layer including widgets" 1 "$tree" "db/bad.cpp:1: includes widgets/touchbutton.h"

layout
echo '<ui><customwidget><header>sales/tboton.h</header></customwidget></ui>' >"$tree/forms/unitcajas.ui"
echo '#include "ui_unitcajas.h"' >"$tree/tills/form.cpp"
expect "a form naming a widget of another feature" 1 "$tree" "sales/tboton.h (from forms/unitcajas.ui)"

[ "$fails" -eq 0 ]
