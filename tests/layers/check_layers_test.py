#!/usr/bin/env python3
"""The include-rule check refuses an include across a forbidden arrow and
passes the same tree without it: one small tree per case."""
import os
import subprocess
import sys
import tempfile

CHECK = sys.argv[1]

# (case, files {path: text}, should pass)
BASE = {
    "config/dialogs/include/dialogs/Tevra24G_ConfigDlg.h": "#pragma once\n#include <devlink/driverlink.h>\n",
    "config/devlink/include/devlink/driverlink.h": "#pragma once\n#include <settings/records.h>\n",
    "config/settings/include/settings/records.h": "#pragma once\n#include <windows.h>\n",
    "config/engine/include/engine/executor.h": "#pragma once\n#include <settings/records.h>\n",
    "config/controls/include/controls/BitmapBtn.h": "#pragma once\n",
    "common/qxioctl.h": "#pragma once\n",
    "driver/usb.cpp": '#include "qxioctl.h"\n',
}
CASES = [
    ("downward includes only", {}, True),
    ("devlink includes the main window",
     {"config/devlink/src/dispatch_members.cpp": "#include <dialogs/Tevra24G_ConfigDlg.h>\n"}, False),
    ("devlink includes the main window (quoted)",
     {"config/devlink/src/filters_dlg.cpp": '#include "../../dialogs/include/dialogs/Tevra24G_ConfigDlg.h"\n'},
     False),
    ("the engine includes the main window",
     {"config/engine/src/ExecuteButtonFunction.cpp": "#include <dialogs/Tevra24G_ConfigDlg.h>\n"}, False),
    ("the engine includes the driver link",
     {"config/engine/src/executor.cpp": "#include <devlink/driverlink.h>\n"}, False),
    ("settings include a control",
     {"config/settings/src/stores.cpp": "#include <controls/BitmapBtn.h>\n"}, False),
    ("the driver includes a settings record",
     {"driver/pnp.cpp": "#include <settings/records.h>\n"}, False),
    ("a test at the top includes anything",
     {"tests/e2e/any_test.cpp": "#include <dialogs/Tevra24G_ConfigDlg.h>\n#include \"qxioctl.h\"\n"}, True),
]

failures = 0
for name, extra, should_pass in CASES:
    with tempfile.TemporaryDirectory() as root:
        for path, text in {**BASE, **extra}.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write(text)
        r = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        passed = r.returncode == 0
        if passed != should_pass:
            failures += 1
            print(f"FAIL {name}: exit {r.returncode}\n{r.stdout}{r.stderr}")
        else:
            print(f"ok   {name}")
sys.exit(1 if failures else 0)
