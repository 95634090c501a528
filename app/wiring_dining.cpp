#include "app/wiring.h"

void wireDining() {}
