// Umbrella header of our Windows class library for windowing code.
#pragma once

#include <windows.h>

#include "classlib/collections.h"
#include "classlib/cstring.h"
#include "classlib/geometry.h"
