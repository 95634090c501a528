#include "app/wiring.h"

void wireCatalogue() {}
