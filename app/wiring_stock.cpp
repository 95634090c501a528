#include "app/wiring.h"

void wireStock() {}
