// Resource ids of the controls' test programs (pictures made by
// make_test_pictures.py).
#pragma once

#include <resource.h>

#define IDB_TEST_BANNER 900       // 120 x 25: red 2x, green 10y, blue 0x40
#define IDB_TEST_CURRENT 901      // 21 x 20: red 200, green 10x, blue 10y
#define IDB_TEST_ITEM_NORMAL 902  // 16 x 16 (0x11, 0x22, 0x33)
#define IDB_TEST_ITEM_HOT 903     // 16 x 16 (0x44, 0x55, 0x66)
#define IDI_TEST_NORMAL 910       // 16 x 16 icon (0xC0, 0x10, 0x10)
#define IDI_TEST_HOT 911          // 16 x 16 icon (0x10, 0xC0, 0x10)
