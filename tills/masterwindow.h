#pragma once
// The master-window helpers live with the shared widgets, where every area can use them.
#include "widgets/masterwindow.h"
