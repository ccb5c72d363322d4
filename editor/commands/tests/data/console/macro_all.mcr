Instance row 0,0 0 1 No 1 3 0 8
Instance via 20,5 90 1 No 1 1 0 0
Path metal2 -2,20 22,20
MDATatype 0
MPAThtype 0
MEXTension 0 0
MWIDth 0.6
Label "demo top" metal2 0,24 0 LB 1
Attributes $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ "demo top\ncell" 0 $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ $$
Rectangle poly -2,-3 24,-2.5
ARC poly 22,15 0.5 1.5 0 270
SetSize 32
ELLIPSE diff 14,15 2.5 1 30
SetSize 48
Rectangle metal1 2,2 3,3
Polygon diff 26,22 -3,-4 26,-4 26,22
Label "two words" metal1 1,1 0 LB 1
Label mirrored metal1 2,2 90 CM 2
MREFlection x
Label "say ""hi""; now" metal2 3,3 0 LB 1

deselectall
