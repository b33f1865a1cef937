# Writes the text of IN into OUT as a raw C string literal named VAR.
file(READ ${IN} text)
file(WRITE ${OUT} "// Generated from ${IN}; do not edit.\n#pragma once\nstatic const char ${VAR}[] = R\"qxembed(${text})qxembed\";\n")
