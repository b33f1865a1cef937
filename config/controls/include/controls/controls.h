// The skinned controls, menus, message box, dialog base and picture helpers.
#pragma once

#include <app/messages.h>
#include "controls/picture.h"
#include "controls/publicdata.h"
#include "controls/buttonmodel.h"
#include "controls/buttonpaint.h"
#include "controls/bitmapbtn.h"
#include "controls/gdibitmapbtn.h"
#include "controls/listboxmodel.h"
#include "controls/listboxex.h"
#include "controls/bmppopfold.h"
#include "controls/dlgrestore.h"
#include "controls/xpmenu.h"
