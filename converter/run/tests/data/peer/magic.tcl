# Reads the CIF file "in" and writes the top cell and what it calls to "out" (the paths come as Tcl
# variables set before this script).
cif read $in
load top
cif write $out
quit -noprompt
