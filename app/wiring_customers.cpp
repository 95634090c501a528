#include "app/wiring.h"

void wireCustomers() {}
