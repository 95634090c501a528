#include "app/wiring.h"

void wireAdmin() {}
