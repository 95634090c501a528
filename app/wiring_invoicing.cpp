#include "app/wiring.h"

void wireInvoicing() {}
