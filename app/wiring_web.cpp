#include "app/wiring.h"

void wireWeb() {}
