// Resource ids of the class library's test programs.
#pragma once

#define IDD_PLAIN 101
#define IDD_HIDDEN 102
#define IDD_PAGE 103
#define IDD_NOT_VISIBLE 104
#define IDC_EDIT 1000
#define IDC_LIST 1001
