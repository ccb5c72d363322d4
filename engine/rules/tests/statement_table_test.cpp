// One statement in a small block context per row, in the dialect it concerns: its messages in DRC.REP
// (everything under its echo), how it is counted, and a piece of what it recorded.
#include <gtest/gtest.h>

#include <string>

#include "engine/rules/check_statements.h"
#include "engine/rules/rule_options.h"
#include "engine/rules/tests/rule_reader_support.h"
#include "platform/base/text.h"

namespace engine::testing {
namespace {

// The values index the marks array in the test below, so their order must stay the same as there.
// A mark tells how the statement is counted, not what it prints: HIERARCHY prints a warning line
// and still counts as passed, "M1 = 1:3" prints two warnings and counts as one warned rule, and
// "M1 = 1 ANGLE ALL" prints an error and a warning and counts as an error only.
enum Mark { kPassed, kWarned, kFailed };

// A row is a complete small deck with its expected outcome, and it shares nothing with the rows
// around it, so rows can be added or moved freely. The rows are filled by position, so a new field
// in the middle would shift the initialisers behind it. The context is a std::string because some
// rows join kDevices with further statements; the other texts are literals that live as long as
// the program.
struct Row {
  // Selects the dialect the deck is parsed in, and the same statement can end differently in the
  // two. "CHECK-MODE = MULTI" is an error without the flag, but with it a warning that still
  // records check-mode=2. "OVERLAP M1 M2 LT 1" goes the other way: it is accepted without the flag
  // and an unknown key word with it.
  bool dracula;
  // Must end in a line end, since the statement under test is joined straight on to it. It must
  // also be free of errors and warnings of its own: the totals in the report cover the whole deck,
  // so a warning here would be added to the count that the mark expects.
  std::string context;  // block words and the statements before the one under test
  // Holds one line without its line end, because the test looks for it as one echoed line. Its
  // letter case is free: the report echoes it in capitals, while a value such as the file name in
  // "EDTEXT = Edit.Txt" is still expected in the record as it was written.
  const char* line;     // the statement under test, last in the deck
  Mark mark;
  // Compared in full, not searched for, so blanks and line ends count. A name may be padded, as in
  // 'SUB2      ', and a message of two lines needs the indent of its second line. A row with no
  // text here demands that nothing at all is printed between the echo and the totals.
  const char* messages;  // DRC.REP lines under its echo
  // Searched for as a substring, so its ends matter. The blank after "resolution=250 " keeps 2500
  // from matching, and the line end in "hcells\n" proves that the list is empty once the top cell
  // has been ignored. Layers in a check are given by index with -1 for none: "ENCLOSE M1 M2" is
  // recorded as layers=1,0, the second layer first. A failed row may have a record too, as the
  // repeated M1 in CONNECT-LAYER shows.
  const char* record;    // a piece of the listing, or ""
};

// Also serves to show which statements are refused outside their block: WIDTH, GLOBAL-SCONNECT and
// LVSCHK must fail under this header, while ERROR and SUBSTRATE are accepted here.
constexpr const char* kDesc = "*DESCRIPTION\n";
// Layer-name lines such as "M1 = 1" are known under this header only, and only with the dracula
// flag. The same line under kOper, or here without the flag, is an unknown key word, and the table
// has a row for each of these cases.
constexpr const char* kLayer = "*INPUT-LAYER\n";
// A statement here can record more than one step. "AND M1 M2 C OUT X 3" has its output clause as
// step #2, with code 5 where the AND itself has code 1, and the number left out after the 3 is
// recorded as 0.
constexpr const char* kOper = "*OPERATION\n";
// Gives the device rows a MOS[N] with the layers GATE, SD and WELL to refer to; ECONNECT on M1
// fails because M1 is not one of its terminals. It ends inside the operation block, so that rows
// can append statements such as PARASITIC CAP[C], which the ATTRIBUTE CAP[C] row needs before it.
constexpr const char* kDevices =
    "*INPUT-LAYER\nCONNECT-LAYER = SD WELL DIFF\n*OPERATION\nCONNECT SD WELL BY DIFF\nELEMENT MOS[N] GATE SD WELL\n";

const Row kRows[] = {
    // Description block.
    {false, kDesc, "CHECK-MODE = MULTI", kFailed,
     "--- ERROR> ILLEGAL KEYWORD 'MULTI' : CAN ONLY BE FLAT, CELL, COMP OR HIERL ...\n", ""},
    {true, kDesc, "CHECK-MODE = MULTI", kWarned, "--- WARNING> VANTRIX DOESN'T SUPPORT 'MULTI' AS 'CELL-CHECK-MODE' ...\n",
     "check-mode=2"},
    {false, kDesc, "CHECK-MODE", kFailed,
     "--- ERROR> SYNTAX ERROR : MISSING 'CHECK-MODE' OPTION : CAN ONLY BE FLAT, CELL, COMP OR HIER ...\n", ""},
    {false, kDesc, "CHECK-MODE FLAT", kFailed, "--- ERROR> SYNTAX ERROR : MISSING '=' ...\n", ""},
    {false, kDesc, "CELL-ERROR-REP = ORIG-ALL", kFailed,
     "--- ERROR> ILLEGAL KEYWORD 'ORIG-ALL' : CAN ONLY BE ONCE, HIER OR ALL ...\n", ""},
    {true, kDesc, "CELL-ERROR-REP = ORIG-ALL", kWarned,
     "--- WARNING> VANTRIX DOESN'T SUPPORT 'ORIG-ALL' AS 'CELL-ERROR-REP' ...\n"
     "         'ORIG-ALL' WILL BE CHANGED TO 'ALL' ...\n",
     "cell-error-rep=2"},
    {false, kDesc, "FLAG-SELFINTERS = YES PART", kFailed, "--- ERROR> ILLEGAL KEYWORD 'PART' : CAN ONLY BE FULL ...\n", ""},
    {false, kDesc, "DEL-VIR-WIRE = MAYBE", kFailed, "--- ERROR> ILLEGAL KEYWORD 'MAYBE' : CAN ONLY BE YES OR NO ...\n", ""},
    {false, kDesc, "FLAG-OFFGRID = YES 0.005", kPassed, "", "offgrid=1 path-offgrid=0 grid=5"},
    {false, kDesc, "FLAG-OFFGRID = YES", kPassed, "", "offgrid=1 path-offgrid=0 grid=1"},
    {false, kDesc, "FLAG-OFFGRID = YES 1", kFailed,
     "--- ERROR> GRID VALUE MUST BE A REAL NUMBER GREATER THAN '0.0' BUT LESS THAN '1.0'...\n", ""},
    {false, kDesc, "RESOLUTION = 0.3 MIC", kFailed, "--- ERROR> THE RECIPROCAL VALUE OF RESOLUTION MUST BE INTEGER ...\n", ""},
    {false, kDesc, "RESOLUTION = 0.25 MIC", kPassed, "", "resolution=250 "},
    {false, kDesc, "RESOLUTION = 0.00001 MIC", kPassed, "", "resolution=0.01 "},
    {false, kDesc, "RESOLUTION = 0.5 MILS", kPassed, "", "resolution=5e+05 "},
    {false, kDesc, "RESOLUTION = -1 MIC", kFailed, "--- ERROR> THE RESOLUTION SOULD BE POSITIVE, BUT YOURS [-1] ...\n", ""},
    {false, kDesc, "LAMBDA = 0", kFailed, "--- ERROR> SYNTAX ERROR : CANNOT USE THE NEGATIVE VALUE AS LAMBDA ...\n", ""},
    {false, kDesc, "ENVIRONMENT-MAX = 0 MIC", kFailed,
     "--- ERROR> SYNTAX ERROR : CANNOT USE THE NEGATIVE VALUE AS ENVIRONMENT-MAX ...\n", ""},
    {false, kDesc, "ENVIRONMENT-MAX = 5", kFailed,
     "--- ERROR> SYNTAX ERROR : MISSING UNIT : CAN ONLY BE MIC, MICRONS OR MILS ...\n", ""},
    {false, kDesc, "DRC-TOLERANCE-FACTOR = 0", kFailed,
     "--- ERROR> THE DRC-TOLERANCE-FACTOR SOULD BE POSITIVE, BUT YOURS [0] ...\n", ""},
    {false, "*DESCRIPTION\n$ A = 1\n", "$ A = 2", kFailed, "--- ERROR> 'A' HAS BEEN PREVIOUSLY DEFINED AS CONSTANT ...\n", ""},
    {false, "*DESCRIPTION\n$ A = 1\n", "$ B = $A", kFailed, "--- ERROR> SYNTAX ERROR : MISSING CONSTANT DEFINITION ...\n", ""},
    {false, kDesc, "$", kFailed, "--- ERROR> SYNTAX ERROR : MISSING CONSTANT NAME ...\n", ""},
    {false, kDesc, "DELCEL = A, B,", kFailed, "--- ERROR> SYNTAX ERROR : MISSING NAME ...\n", ""},
    {false, "*DESCRIPTION\nPOWER = VDD\n", "GROUND = VDD", kFailed,
     "--- ERROR> SYNTAX ERROR : CANNOT USE THE 'VDD' AS GROUND NODE BECAUSE OF POWER NODE...\n", ""},
    {false, "*DESCRIPTION\nNOT-HCELL = PAD\n", "NOT-HCELL = pad", kFailed,
     "--- ERROR> 'PAD' CELL HAS BEEN PREVIOUSLY DEFINED AS NOT HCELL ...\n", ""},
    {false, kDesc, "HCELL = TOP", kWarned, "--- WARNING> 'TOP' CELL IS TOP CELL. IT IS IGNORED ...\n", "hcells\n"},
    {false, "*DESCRIPTION\nHCELL = INV\n", "HCELL = inv", kFailed,
     "--- ERROR> 'INV' CELL HAS BEEN PREVIOUSLY DEFINED AS HCELL ...\n", ""},
    {false, kDesc, "HCELL = INV INVX FRAME 2", kFailed, "--- ERROR> SYNTAX ERROR : MISSING 'BY' ...\n", ""},
    {false, kDesc, "HCELL-FILE = nosuch.lst", kFailed, "--- ERROR> CANNOT OPEN 'NOSUCH.LST' FILE ...\n", ""},
    {false, kDesc, "HCELL-RULE = 2, 100, 1 50", kPassed, "", "hcell-rules 2:100 1:50\n"},
    {false, kDesc, "HCELL-RULE = 0 10", kFailed,
     "--- ERROR> THE MINIMUM NUMBER OF CELL PLACEMENTS SHOULD BE POSITIVE ...\n", ""},
    {false, kDesc, "HCELL-RULE = 2 X", kFailed, "--- ERROR> INVALID INTEGER NUMBER ...\n", ""},
    {false, kDesc, "MODE = HIERARCHY", kWarned, "--- WARNING> 'MODE HIERARCHY' ISN'T AVAILABLE. THE COMMAND IS IGNORED...\n", ""},
    {false, kDesc, "MODE = OTHER", kFailed, "--- ERROR> ILLEGAL KEYWORD 'OTHER' : CAN ONLY BE FLATTEN OR HIERARCHY...\n", ""},
    {false, kDesc, "MODEL = MOSFET[N], NMOS", kPassed, "", "models 1/MOS/N-=NMOS\n"},
    {false, kDesc, "MODEL = BXX, M", kFailed, "--- ERROR> BOX ELEMENT NAME 'BXX' CAN NOT START WITH 'B' ...\n", ""},
    {false, kDesc, "MODEL = MOS[N] NMOS", kFailed, "--- ERROR> SYNTAX ERROR : MISSING ',' ...\n", ""},
    {false, kDesc, "NETLIST-FORMAT HSPICE", kPassed, "", "netlist-format=1"},
    {false, kDesc, "FORMAT = CDL", kFailed, "--- ERROR> ILLEGAL KEYWORD 'CDL' : CAN ONLY BE HSPICE OR SPICE ...\n", ""},
    {false, kDesc, "FILTER-OPT =", kFailed, "--- ERROR> SYNTAX ERROR : MISSING option ...\n", ""},
    {false, kDesc, "WINDOW = 5 0 1 1", kFailed, "--- ERROR> SYNTAX ERROR : '1' (XMAX) MUST BE GREATER THAN '5' (XMIN) ...\n", ""},
    {false, kDesc, "WINDOW =", kFailed, "--- ERROR> SYNTAX ERROR : MISSING WINDOW AREA ...\n", ""},
    {false, "*DESCRIPTION\nLAMBDA = 2\n", "WINDEL = 0 0 1.0005 1", kPassed, "", "windels 0,0,2.001,2\n"},
    {false, kDesc, "WINDOW-CUT = X", kFailed,
     "--- ERROR> ILLEGAL 'WINDOW-CUT' ARGUMENTS, ONLY: 'TRAPEZOID' OR 'EDGE' ARE ALLOWED, BUT YOURS 'X'\n", ""},
    {false, kDesc, "WIDTH M1 LT 1", kFailed, "--- ERROR> 'WIDTH' COMMAND MUST BE IN THE OPERATION BLOCK ...\n", ""},
    {false, kDesc, "GLOBAL-SCONNECT = YES", kFailed,
     "--- ERROR> 'GLOBAL-SCONNECT' COMMAND MUST BE IN THE OPERATION BLOCK ...\n", ""},
    {false, kOper, "LAMBDA = 2", kFailed, "--- ERROR> 'LAMBDA' COMMAND MUST BE IN THE DESCRIPTION BLOCK ...\n", ""},
    {false, kDesc, "EBES-MODE = 1", kFailed, "--- ERROR> UNKNOWN KEY WORD 'EBES-MODE' ...\n", ""},
    {true, kDesc, "EBES-MODE = 1", kWarned,
     "--- WARNING> VANTRIX DOESN'T SUPPORT 'EBES-MODE' COMMAND OF DRACULA. IT IS IGNORED ...\n", ""},
    {true, kDesc, "REV-SCALE = 1", kFailed, "--- ERROR> UNKNOWN KEY WORD 'REV-SCALE' ...\n", ""},
    {false, kDesc, "HIERARCHY", kPassed, "--- WARNING> 'HIERARCHY' COMMAND ISN'T AVAILABLE. THE COMMAND IS IGNORED...\n", ""},
    {false, kOper, "BACK-ANNOTATE-NET", kPassed,
     "--- WARNING> 'BACK-ANNOTATE-NET' COMMAND BELONGS TO THE EXTRACTOR PROGRAM ...\n"
     "         'BACK-ANNOTATE-NET' COMMAND IS IGNORED ...\n",
     ""},
    // Input-layer block and Dracula layer-name lines.
    {false, kLayer, "ATTACH NOPE TO M1", kFailed, "--- ERROR> 'NOPE' HAS NOT BEEN PREVIOUSLY DEFINED.\n", ""},
    {false, kLayer, "ATTACH T1 M1", kFailed, "--- ERROR> SYNTAX ERROR : MISSING 'TO' ...\n", ""},
    {false, "*INPUT-LAYER\nATTACH T1 TO M1\n", "ATTACH T1 TO M2", kWarned,
     "--- WARNING> ATTACH BETWEEN 'T1' AND 'M2' HAS BEEN PREVIOUSLY DEFINED. IT IS IGNORED ...\n", "text-layers T1->M1\n"},
    {false, kLayer, "CONNECT-LAYER = M1, M2 M1", kFailed,
     "--- ERROR> LAYER 'M1' IS MULTIPLY DEFINED IN CONNECT-LAYER SEQUENCE ...\n", "connect-layers M2:1 M1:0\n"},
    {false, "*INPUT-LAYER\nCONNECT-LAYER = M1\n", "TEXTSEQUENCE = M2", kFailed,
     "--- ERROR> LAYER 'M2' HAS NOT BEEN PREVIOUSLY DEFINED IN TEXTSEQUENCE ORDER.\n", ""},
    {false, "*INPUT-LAYER\nCONNECT-LAYER = M1 M2 M3\n", "TEXTSEQUENCE = M3, M1", kPassed, "", "text-sequence M1 M3\n"},
    {false, "*INPUT-LAYER\nCONNECT-LAYER = M1 M2 M3\n", "TEXTSEQUENCE = M1 M1", kFailed,
     "--- ERROR> LAYER 'M1' HAS BEEN PREVIOUSLY DEFINED IN TEXTSEQUENCE ORDER.\n", ""},
    {false, "*INPUT-LAYER\nSUBSTRATE = SUB\n", "SUBSTRATE = SUB2", kWarned,
     "--- WARNING> SUBSTRATE LAYER HAS BEEN MULTIPLY DEFINED ...\n         'SUB2      ' LAYER WILL BE DISCARDED ...\n",
     "substrate SUB\n"},
    {false, kLayer, "SUBSTRATE = M1", kFailed, "--- ERROR>  'M1' HAS BEEN PREVIOUSLY DEFINED .\n", ""},
    {false, kOper, "SUBSTRATE = SUB", kFailed,
     "--- ERROR> 'SUBSTRATE' COMMAND MUST BE IN THE LAYER BLOCK OR \n\tDESCRIPTION BLOCK IN OLD VERSION...\n", ""},
    {false, kDesc, "SUBSTRATE = SUB", kPassed, "", "substrate SUB\n"},
    {false, "*INPUT-LAYER\nTEMPORARY-LAYER = T\n", "TEMPORARY-LAYER = T", kWarned,
     "--- WARNING> 'T' HAS BEEN PREVIOUSLY DEFINED AS TEMPORARY-LAYER.\n", ""},
    {false, kLayer, "TEXT-LAYER = NOPE", kFailed, "--- ERROR> 'NOPE' HAS NOT BEEN PREVIOUSLY DEFINED .\n", ""},
    {false, kLayer, "CELLBNDY = NOPE", kFailed,
     "--- ERROR> ONLY TECHNOLOGY DEFINED LAYER IS ALLOWED.\n       'NOPE' ISN'T INPUT-DEFINED LAYER ...\n", ""},
    {true, kLayer, "CELLBNDY = AUTO", kWarned, "--- WARNING> 'AUTO' IN 'CELLBNDY' IS IGNORED ...\n", ""},
    {true, kLayer, "CELLBNDY = 99", kFailed,
     "--- ERROR> LAYER WITH '99' GDS NUMBER HAS NOT BEEN DEFINED IN TECHNOLOGY.\n", ""},
    {true, kLayer, "CELLBNDY = 63 DATATYPE X", kFailed, "--- ERROR> INVALID DATA-TYPE NUMBER ...\n", ""},
    {false, kLayer, "IDTEXT = T1 M2", kFailed, "--- ERROR> 'M2' HAS BEEN PREVIOUSLY DEFINED .\n", ""},
    {true, kLayer, "M1 = 1", kPassed, "", ""},
    {true, kLayer, "M1 = 1:3", kWarned,
     "--- WARNING> NAME OF 'M1=2' IS DIFFERENT FROM TECHNOLOGY GIVEN IN PROJECT ...\n"
     "--- WARNING> NAME OF 'M1=3' IS DIFFERENT FROM TECHNOLOGY GIVEN IN PROJECT ...\n",
     ""},
    {true, kLayer, "M1 = 1 OFFGRID = 0.001 DATATYPE 0", kWarned,
     "--- WARNING> 'OFFGRID' IN 'M1' LAYER NAME DEFINITION IS IGNORED ...\n"
     "--- WARNING> '0' DATATYPE IN 'M1' LAYER NAME DEFINITION IS IGNORED ...\n",
     ""},
    {true, kLayer, "M1 = X1", kWarned, "--- WARNING> 'M1=X1' IS IGNORED ...\n", ""},
    {true, kLayer, "M1 = 1:A", kWarned, "--- WARNING> 'M1=1:A' IS IGNORED ...\n", ""},
    {true, kLayer, "TEXT = 60 ATTACH M1", kPassed, "", "text-layers T1->M1\n"},
    {true, kLayer, "TEXT = 60 PIN", kWarned, "--- WARNING> 'PIN' LAYER-PURPOSE IS IGNORED ...\n", ""},
    {true, kLayer, "TEXT = 98", kFailed,
     "--- ERROR> GDS NUMBER OF 'TEXT=98' IS DIFFERENT FROM TECHNOLOGY GIVEN IN PROJECT ...\n", ""},
    {true, kLayer, "M1 = 1 BOGUS", kFailed, "--- ERROR> UNKNOWN KEY WORD 'BOGUS' ...\n", ""},
    {true, kLayer, "M1 = 1 ANGLE = 33", kFailed, "--- ERROR> INVALID '33' ANGLE OPTION IN 'ANGLE' ...\n", ""},
    {true, kLayer, "M1 = 1 ANGLE ALL", kFailed,
     "--- ERROR> SYNTAX ERROR : MISSING '=' IN 'ANGLE' ...\n"
     "--- WARNING> 'ALL' ANGLE OPTION IN 'M1' LAYER NAME DEFINITION IS IGNORED ...\n",
     ""},
    {true, kLayer, "IDT = IDTEXT 60", kPassed, "", "IDT flags=0x40 source=7"},
    {true, kLayer, "IDT = IDTEXT 99", kFailed, "--- ERROR> GDS NUMBER OF 'IDTEXT 99' IS NO DEFINED IN TECHNOLOGY ...\n", ""},
    {true, kLayer, "NOSUCH = 1", kFailed, "--- ERROR> UNKNOWN KEY WORD 'NOSUCH' ...\n", ""},
    {true, kOper, "M1 = 1", kFailed, "--- ERROR> UNKNOWN KEY WORD 'M1' ...\n", ""},
    {false, kLayer, "M1 = 1", kFailed, "--- ERROR> UNKNOWN KEY WORD 'M1' ...\n", ""},
    // Derived-layer operations and the OUTPUT clause.
    {false, "*OPERATION\nAND M1 M2 C\n", "AND M1 M2 C", kFailed, "--- ERROR> 'C' HAS BEEN PREVIOUSLY DEFINED .\n", ""},
    {false, "*INPUT-LAYER\nTEMPORARY-LAYER = C\n*OPERATION\nAND M1 M2 C\n", "AND M1 M2 C", kPassed, "",
     "#2 kind=1 1 'M1' 'M2' 'C'"},
    {false, kOper, "NOT M1 M2", kFailed, "--- ERROR> SYNTAX ERROR : MISSING LAYER ...\n", ""},
    {false, kOper, "AND M1 M2 C OUTPUT X 300", kFailed, "--- ERROR> L-NUM IN OUTPUT MUST BE BETWEEN 0 AND 255.\n", ""},
    {false, kOper, "AND M1 M2 C OUTPUT X 3 256", kFailed, "--- ERROR> D-NUM IN OUTPUT MUST BE BETWEEN 0 AND 255.\n", ""},
    {false, kOper, "AND M1 M2 C OUTPUT X Y", kFailed, "--- ERROR> INVALID L-NUM ...\n", ""},
    {false, kOper, "AND M1 M2 C OUTPUT", kFailed, "--- ERROR> MISSING C-NAME ...\n", ""},
    {false, kOper, "AND M1 M2 C EXPORT X 3", kFailed, "--- ERROR> INVALID KEYWORD 'EXPORT' ...\n", ""},
    {false, kOper, "AND M1 M2 C OUT X 3", kPassed, "", "#2 kind=1 5 'C' 'X' 3 0"},
    {false, kOper, "NAND M1 M2 C", kFailed, "--- ERROR> UNKNOWN KEY WORD 'NAND' ...\n", ""},
    {false, "*INPUT-LAYER\nCONNECT-LAYER = M1 M2\n*OPERATION\nCONNECT M1 M2 BY V1\n", "SELECT N M1 VERTEX B", kFailed,
     "--- ERROR> SYNTAX ERROR : 'N' OPTION ISN'T ALLOWED FOR 'VERTEX' SELECT RELATIONSHIP...\n", ""},
    {false, kOper, "SELECT N M1 INSIDE M2 B", kFailed, "--- ERROR> 'M1' DOESN'T HAVE NODAL INFORMATION .\n", ""},
    {false, kOper, "SELECT M1 TOUCH [2:1] M2 C", kFailed, "--- ERROR> LOWER(2) MUST BE <= UPPER(1) ...\n", ""},
    {false, kOper, "SELECT [NOT] M1 CUT [ 1 : 3 ] M2 C", kPassed, "", "kind=2 4 'M1' 'M2' 'C' 1 3 1 0 0 0"},
    {false, kOper, "SELECT M1 ANGLE [-45] C", kPassed, "", "kind=2 11 'M1' _ 'C' -45"},
    {false, kOper, "SELECT M1 ANGLE [30] C", kFailed,
     "--- ERROR> ILLEGAL 'SELECT ANGLE' OPTION, ONLY: [90], [45], [-90] OR [-45] ARE ALLOWED, BUT YOURS [30]\n", ""},
    {false, kOper, "SELECT M1 NEAR M2 C", kFailed, "--- ERROR> SYNTAX ERROR : INVALID 'NEAR' SELECT RELATION ...\n", ""},
    {false, kOper, "SELECT M1 CONN M2 C", kFailed, "--- ERROR> SYNTAX ERROR : INVALID 'CONN' SELECT RELATION ...\n", ""},
    {true, kOper, "SELECT M1 NODE M2 C", kWarned, "--- WARNING> 'NODE' SELECT OPTION IS IGNORED ...\n", ""},
    {false, kOper, "SELECT M1 BY M2 LABEL [T] L1 L2 OUT1", kPassed, "",
     "kind=2 12 'M1' 'M2' 'OUT1' 0 0 0 0 524288 2 'L1' 'L2'"},
    {false, kOper, "SELECT M1 BY M2 LABEL OUT1", kFailed,
     "--- ERROR> SYNTAX ERROR : MISSING LABEL(S) OR OUTPUT LAYER ...\n", ""},
    {false, kOper, "SELECT M1 BY M2 LABEL L1 OUT1", kWarned,
     "--- WARNING> [T] OR [T'] OPTION MUST BE SPECIFIED ...\n         [T] OPTION WILL BE SET TO SLECT OPTION ...\n",
     "524288 1 'L1'"},
    {false, kOper, "SELECT M1 BY M2 LABEL [R] L1 OUT1", kFailed,
     "--- ERROR> ILLEGAL 'SELECT' OPTION, ONLY: [TT'] ARE ALLOWED, BUT YOURS [R]\n", ""},
    {false, kOper, "SELECT M1 LABEL [R] VDD C", kPassed, "", "kind=2 9 'M1' 'VDD' 'C' 0 0 0 0 65536"},
    {false, kOper, "SELECT M1 LABEL VDD C", kFailed, "--- ERROR> 'M1' DOESN'T HAVE NODAL INFORMATION .\n", ""},
    {false, kOper, "GROW M1 -1 2 B", kPassed, "", "kind=12 1 'M1' 'B' 0 2 1 0"},
    {false, kOper, "SHRINK M1 -1 2 B", kPassed, "", "kind=12 1 'M1' 'B' 0 -2 -1 0"},
    {false, kOper, "GROW M1 -1 2 3 4 B", kWarned,
     "--- WARNING> ALL THE VALUES SHOULD BE POSITIVE IF TWO SETS OF DIRECTIONS ARE GIVEN.\n"
     "         THE VALUE '-1' WILL BE SET TO '1'.\n",
     "kind=12 1 'M1' 'B' 1 2 3 4"},
    {false, kOper, "GROW M1 1 2 3 B", kFailed, "--- ERROR> SYNTAX ERROR : MISSING REAL NUMBER ...\n", ""},
    {false, kOper, "CORNER M1 CORNER-SIZE 0 B", kWarned,
     "--- WARNING> CORNER-SIZE OR RESOULUTION SHOULD BE SPECIFIED.\n         '0.2' WILL BE SET TO CORNER-SIZE.\n",
     "kind=13 1 1 0 'M1' 'B' 0.2"},
    {false, "*DESCRIPTION\nRESOLUTION = 0.25 MIC\n*OPERATION\n", "CORNER M1 CORNER-SIZE 0 B", kPassed, "",
     "kind=13 1 1 0 'M1' 'B' 0.5"},
    {false, kOper, "CORNER[C] M1 OUTER INNER B", kFailed, "--- ERROR> 'INNER' AND 'OUTER' MUST NOT BE SPECIFIED TOGETHER.\n", ""},
    {false, kOper, "CORNER[D] M1 B", kFailed,
     "--- ERROR> ILLEGAL 'CORNER' OPTION, ONLY: [A], [B], OR [C] ARE ALLOWED, BUT YOURS [D]\n", ""},
    {false, kOper, "RELOCATE M1 BY 1 2 B MAG = 0", kFailed, "--- ERROR> RELOCATE MAGIFICATION CAN NOT BE ZERO.\n", ""},
    {false, kOper, "RELOCATE M1 BY 1 2 B MAG 2", kFailed, "--- ERROR> SYNTAX ERROR : MISSING '=' ...\n", ""},
    {false, kOper, "SIZE M1 1 B", kFailed, "--- ERROR> SYNTAX ERROR : MISSING 'BY' ...\n", ""},
    {false, kOper, "SIZE M1 BY -0.5 B", kPassed, "", "kind=8 1 'M1' 'B' -0.5"},
    {true, kOper, "SIZE[Q] M1 BY 1 B", kFailed, "--- ERROR> ILLEGAL 'SIZE' OPTION, ONLY: [] ARE ALLOWED, BUT YOURS [Q]\n", ""},
    {true, kOper, "SIZE M1", kFailed, "--- ERROR> SYNTAX ERROR : NEED MORE ARGUMENTS ...\n", ""},
    {true, kOper, "SIZE M1 WITHIN M2 BY 1 STEP 0.1 B", kWarned,
     "--- WARNING> 'WITHIN M2'  IN 'SIZE' IS IGNORED ...\n--- WARNING> 'SIZE 1'  IN 'SIZE' IS IGNORED ...\n",
     "kind=8 1 'M1' 'B' 1"},
    {false, kOper, "SIZE[A] M1 BY 1 B", kFailed, "--- ERROR> SYNTAX ERROR : MISSING 'BY' ...\n", ""},
    {false, kOper, "FLATTEN M1", kFailed, "--- ERROR> SYNTAX ERROR : MISSING LAYER ...\n", ""},
    {false, kOper, "SOFTCHK M1 OUTPUT X 1", kFailed,
     "--- ERROR> 'M1' LAYER IS NOT DEFINED AS LOWER LAYER IN SCONNECT ...\n", ""},
    {false, "*INPUT-LAYER\nCONNECT-LAYER = M2 M3\n*OPERATION\nSCONNECT M3 M2 BY V2\n", "SOFTCHK M2 OUTPUT[AU] X 1", kFailed,
     "--- ERROR> SOFTCHK' OPTION, ONLY: [A] OR [U] ARE ALLOWED, BUT YOURS [AU]\n", ""},
    {false, "*INPUT-LAYER\nCONNECT-LAYER = M2 M3\n*OPERATION\nSCONNECT M3 M2 BY V2\n", "SOFTCHK M2", kFailed,
     "--- ERROR> 'OUTPUT' MUST BE SPECIFIED IN 'SOFTCHK' ...\n", ""},
    {false, kOper, "EDTEXT = Edit.Txt", kPassed, "", "edtext Edit.Txt\n"},
    {false, kOper, "HEDTEXT =", kFailed, "--- ERROR> SYNTAX ERROR : MISSING TEXT COORDINATE FILE NAME ...\n", ""},
    {false, kOper, "STAMP M1 BY M2 OUTPUT SP 1", kPassed, "", "kind=5 2 '6TEMP' 'SP' 1 0"},
    {false, kDesc, "ERROR M1 \"STRAY\"", kPassed, "", "kind=10 1 'M1' '6TEMP' message='STRAY'"},
    {false, kOper, "ERROR M1 E1 \"OPEN", kFailed, "--- ERROR> SYNTAX ERROR : MISSING MESSAGE ...\n", ""},
    // Checks, option letters and ranges.
    {false, kOper, "WIDTH[L] M1 LT 1 \"M\"", kPassed, "", "kind=1536 options=0x400"},
    {false, kOper, "WIDTH[LC] M1 LT 1 \"M\"", kWarned, "--- WARNING> ANOTHER OPTIONS WITH 'L' ARE IGNORED...\n",
     "kind=1536 options=0x400"},
    {false, kOper, "EXT[H] M1 M2 LT 1", kFailed, "--- ERROR> 'EXT' ONLY ONE INPUT LAYER EXTERNAL CHECK ALLOW OPTION 'H'\n", ""},
    {false, kOper, "EXT[H] M1 LT 1", kPassed, "", "kind=512 options=0x100"},
    {false, kOper, "EXT M1 GT 1", kFailed, "--- ERROR> INVALID KEYWORD '1' ...\n", ""},
    {false, kOper, "EXT M1", kFailed, "--- ERROR> SYNTAX ERROR : MISSING LAYER OR RANGE ...\n", ""},
    {false, kOper, "ENCLOSE M1 M2 LT 1", kPassed, "", "kind=256 options=0x0 layer-options=0x0 layers=1,0"},
    {false, kOper, "INT M1 M2 SELLT 1 C \"M\"", kFailed,
     "--- ERROR> ILLEGAL MESSAGE, DO NOT USE MESSAGE WITH 'SELGT', 'SELGE', 'SELLT', 'SELLE' OR 'SELRA' ...\n", ""},
    {false, kOper, "INT M1 M2 SELLT 1 C", kPassed, "", "range=12 1 0 num=0/0 output='C'"},
    {false, kOper, "INT M1 M2 SELLT 1", kFailed,
     "--- ERROR> MUST SPECIFY OUTPUT-LAYER NAME WHEN 'SELGT', 'SELGE', 'SELLT', 'SELLE', 'SELRA', 'SELEQ', 'SELNE', "
     "'R' OR 'R'' IS SPECIFIED ....\n",
     ""},
    {false, kOper, "INT M1 M2 GT 1", kFailed,
     "--- ERROR> EXPECTING 'LT', 'LE', 'RANGE', 'SELGT', 'SELGE', 'SELLT', 'SELLE' OR 'SELRA' NOT 'GT'...\n", ""},
    {false, kOper, "INT[R] M1 M2 SELGT 1 C", kFailed,
     "--- ERROR> ILLEGAL CONDITON, DO NOT USE [R/R'] WITH 'SELGT', 'SELGE', 'SELLT', 'SELLE' OR 'SELRA' ...\n", ""},
    {false, kOper, "INT[R] M1 M2 LT 1 C OUTPUT X 1", kFailed, "--- ERROR> CAN'T USE 'OUTPUT' STATEMENT WITH [R] OR [R'] OPTION\n", ""},
    {false, kOper, "INT M1 M2 SELLT 1 C &", kFailed,
     "--- ERROR> ILLEGAL 'OUTPUT' STATEMENT, DO NOT USE 'OUTPUT' WITH 'SELGT', 'SELGE', 'SELLT', 'SELLE' OR 'SELRA' ...\n", ""},
    {false, kOper, "WIDTH M1 RANGE 2 1", kFailed, "--- ERROR> LOWER(2) MUST BE < UPPER(1) ...\n", ""},
    {false, kOper, "WIDTH M1 RANGE 1 1", kPassed, "", "range=9 1 1"},
    {false, kOper, "WIDTH M1 LT -1", kFailed, "--- ERROR> LOWER OR UPPER BOUND VALUE CAN NOT BE < 0 ...\n", ""},
    {false, kOper, "WIDTH M1 LT 1 M2", kFailed, "--- ERROR> INVALID KEYWORD 'M2' ...\n", ""},
    {false, kOper, "WIDTH M1 LT 1 OUTPUT W 1 &", kFailed, "--- ERROR> CONJUNCTED CARD CAN NOT HAVE OUTPUT SPECIFICATION\n", ""},
    {false, kOper, "AREA M1 GT 1", kFailed, "--- ERROR> EITHER OUTPUT-LAYER, MESSAGE OR OUTPUT MUST BE PROVIDED ...\n", ""},
    {false, kOper, "AREA M1 GT 1 \"A\"", kPassed, "", "kind=9 1 'M1' '6TEMP' 7 1 0 message='A'"},
    {false, kOper, "AREA M1 GT 0.0000004 A1", kPassed, "", "kind=9 1 'M1' 'A1' 7 0 0"},
    {false, kOper, "AREA M1 SELGT 1 A1", kFailed,
     "--- ERROR> EXPECTING 'LT', 'LE', 'NE', 'EQ', 'GT', 'GE' OR 'RANGE' NOT 'SELGT'...\n", ""},
    {false, kOper, "LENGTH M1 SELLE 1", kFailed,
     "--- ERROR> EXPECTING 'LT', 'LE', 'NE', 'EQ', 'GT', 'GE' OR 'RANGE' NOT 'SELLE'...\n", ""},
    {false, kOper, "ANGLE M1 OBTUSE A1", kFailed, "--- ERROR> SYNTAX ERROR : INVALID 'OBTUSE' ANGLE OPTION ...\n", ""},
    {false, kOper, "PLENGTH M1 GT 1 P1 X", kFailed, "--- ERROR> INVALID KEYWORD 'X' ...\n", ""},
    {false, kOper, "EXT[O] M1 LT 1", kPassed, "", "kind=512 options=0x2000"},
    {false, "*OPERATION\nWIDTH M1 LT 1 &\n", "EXT[O] M1 LT 1", kFailed,
     "--- ERROR> ILLEGAL 'EXT' OPTION, OVERLAP CHECK OPTION 'O' WITH CONJUNCTIVE ISN'T ALLOWED ...\n", ""},
    {false, "*OPERATION\nWIDTH M1 LT 1 &\n", "EXT[E] M1 LT 1", kFailed,
     "--- ERROR> ILLEGAL 'EXT' OPTION, TOTALLY OUTSIDE CHECK OPTION 'E' WITH CONJUNCTIVE ISN'T ALLOWED ...\n", ""},
    {false, kOper, "EXT M1 [O] LT 1", kWarned, "--- WARNING> 'O' OPTION IN LAYER WITHOUT CONJUNCTIVE IS IGNORED...\n",
     "kind=512 options=0x0 layer-options=0x0"},
    {false, "*OPERATION\nWIDTH M1 LT 1 &\n", "EXT M1 [O] LT 1", kPassed, "", "kind=512 options=0x0 layer-options=0x2000"},
    {false, kOper, "EXT M1 [C] LT 1", kFailed, "--- ERROR> ILLEGAL OPTION IN LAYER, ONLY: [O] ARE ALLOWED, BUT YOURS [C]\n", ""},
    {false, kOper, "WIDTH[Q] M1 LT 1", kFailed,
     "--- ERROR> ILLEGAL 'WIDTH' OPTION, ONLY: [CC'DLPP'RR'S] ARE ALLOWED, BUT YOURS [Q]\n", ""},
    {false, kOper, "EXT[C'N] M1 LT 1", kPassed, "", "kind=512 options=0x808"},
    {false, kOper, "WIDTH[C M1 LT 1", kFailed, "--- ERROR> NO CLOSING: ']' ...\n", ""},
    {true, kOper, "WIDTH[F] M1 LT 1 \"M\"", kWarned,
     "--- WARNING> NOT SUPPORT 'WIDTH' OPTION, ONLY: [CC'DLPP'RR'S] ARE ALLOWED, BUT YOURS [F]\n", "kind=1536 options=0x0"},
    {true, kOper, "WIDTH[Q] M1 LT 1", kFailed,
     "--- ERROR> ILLEGAL 'WIDTH' OPTION, ONLY: [CC'DLPP'RR'S] ARE ALLOWED, BUT YOURS [Q]\n", ""},
    {true, kOper, "WIDTH M1 LT 1 ANGLE = 30", kFailed, "--- ERROR> INVALID '30' ANGLE OPTION IN 'WIDTH' ...\n", ""},
    {false, kOper, "OVERLAP M1 M2 LT 1", kPassed, "", "kind=1024"},
    {true, kOper, "OVERLAP M1 M2 LT 1", kFailed, "--- ERROR> UNKNOWN KEY WORD 'OVERLAP' ...\n", ""},
    {false, "*DESCRIPTION\nLAMBDA = 0.5\n*OPERATION\n", "WIDTH M1 LT 2", kPassed, "", "range=3 1 0"},
    {false, "*OPERATION\nWIDTH M1 LT 2\n*DESCRIPTION\nLAMBDA = 0.5\n*OPERATION\n", "WIDTH M2 LT 2", kPassed, "",
     "range=3 2 0 num=0/0 output='' message=''\n  #0 kind=14 14\n    check kind=1536 options=0x0 layer-options=0x0 layers=1,-1 range=3 1 0"},
    // The statement after "&".
    {false, "*OPERATION\nWIDTH M1 LT 1 &\n", "SIZE M1 BY 1 B", kFailed,
     "--- ERROR> THE STATEMENT AFTER '&' MUST BE A CHECK STATEMENT ...\n", ""},
    {false, "*OPERATION\nWIDTH M1 LT 1 &\n", "AREA M1 GT 1 \"A\"", kFailed,
     "--- ERROR> THE STATEMENT AFTER '&' MUST BE A CHECK STATEMENT ...\n", ""},
    {false, "*OPERATION\nWIDTH M1 LT 1 &\n\n; between\n", "EXT M1 LT 1", kPassed, "",
     "  #0 kind=14 14\n    check kind=1536 options=0x0 layer-options=0x0 layers=0,-1 range=3 1 0 num=0/0 output='' "
     "message=''\n    check kind=512"},
    {false, std::string(kDevices) + "ELCOUNT MOS[N] SD GT 2 \"X\" &\n", "WIDTH M1 LT 1", kFailed,
     "--- ERROR> THE STATEMENT AFTER '&' MUST BE AN ERC STATEMENT ...\n", ""},
    {false, "*OPERATION\nWIDTH M1 LT 1 &\n", "PROBE P1 \"X\"", kFailed,
     "--- ERROR> THE STATEMENT AFTER '&' MUST BE A CHECK STATEMENT ...\n", ""},
    // Devices and ERC.
    {false, kOper, "ELEMENT MOS[N] GATE", kFailed, "--- ERROR> THE ELEMENT MOS REQUIRES '2' OR '3' TERMINAL LAYERS ...\n", ""},
    {false, kOper, "PARASITIC MOS[N] A B C", kFailed, "--- ERROR> PARASITIC MOS CAN NOT BE DEFINED ...\n", ""},
    {false, kOper, "ATTRIBUTE CAP 1.5 2.5", kFailed, "--- ERROR> DEVICE SUBTYPE MUST BE GIVEN IN ATTRIBUTE COMMAND ...\n", ""},
    {false, std::string(kDevices) + "PARASITIC CAP[C] POLY SD WELL\n", "ATTRIBUTE CAP[C] 1.5 2.5", kPassed,
     "", "values=1.5,2.5"},
    {false, kDevices, "ATTRIBUTE MOS[N] 1", kFailed, "--- ERROR> ATTRIBUTE MOS CAN NOT BE DEFINED ...\n", ""},
    {false, kDevices, "ECONNECT MOS[N] ALL CONN VDD \"E\"", kPassed, "", "command kind=512 device=1 word=MOS sub=N- 'ALL' 1 'VDD'"},
    {false, kDevices, "ECONNECT MOS[N] M1 CONN VDD \"E\"", kFailed,
     "--- ERROR> 'M1' LAYER IS NOT DEFINED AS DEVICE'S TERMINAL 'MOS' ...\n", ""},
    {false, kDevices, "NDCOUNT MOS[N] SD ABOUT 2 \"N\"", kFailed, "--- ERROR> UNKNOWN NDCOUNT CONDITION ABOUT      ...\n", ""},
    {false, std::string(kDevices) + "ELCOUNT MOS[N] SD GT 2 \"X\" &\n", "ELCOUNT MOS[N] SD LT 1 \"Y\"",
     kPassed, "", "    command kind=4096 device=1 word=MOS sub=N- 'SD' 7 2\n    command kind=4096 device=1 word=MOS sub=N- 'SD' 3 1\n"},
    {false, kOper, "PATHCHK LEVEL 7 \"P\"", kFailed, "--- ERROR> UNKNOWN PATHCHK LEVEL 7          ...\n", ""},
    {false, kOper, "PATHCHK LEVEL 2 \"P\"", kPassed, "", "command kind=32768 device=-1 word= sub=-- 2"},
    {false, kOper, "PATHCHK 2 \"P\"", kFailed, "--- ERROR> SYNTAX ERROR : MISSING 'LEVEL' ...\n", ""},
    {false, kOper, "MULTILAB \"M\" &", kFailed, "--- ERROR> INVALID KEYWORD '&' ...\n", ""},
    {true, kOper, "MULTILAB", kFailed, "--- ERROR> SYNTAX ERROR : MISSING LAYER ...\n", ""},
    {false, kOper, "MULTILAB", kFailed, "--- ERROR> EITHER MESSAGE OR OUTPUT MUST BE PROVIDED ...\n", ""},
    {false, kOper, "PROBE P1 OUTPUT ERRS", kPassed, "", "65536 '6TEMP' '' -1 -1 message='ERRS'"},
    {false, kOper, "PROBE P1 \"MSG\" OUTPUT ERRS", kWarned, "--- WARNING> 'ERRS' IS IGNORED AS ERROR MESSAGE ...\n",
     "message='MSG'"},
    {false, kOper, "SAMELAB OUTPUT S 3 4", kPassed, "", "65536 '6TEMP' 'S' 3 4"},
    {false, kOper, "LCONNECT NOPE CONN M2 \"L\"", kFailed, "--- ERROR> 'NOPE' LAYER IS NOT DEFINED ...\n", ""},
    {true, kDevices, "ECONNECT MOS[N] SD CONN VDD ERRL OUTPUT E 5", kWarned, "--- WARNING> 'ERRL' OUTPUT IS IGNORED ...\n",
     "65536 '6TEMP' 'E' 5 0"},
    {true, kOper, "PATHCHK[Q] LEVEL 1 \"P\"", kFailed,
     "--- ERROR> ILLEGAL 'PATHCHK' OPTION, ONLY: [] ARE ALLOWED, BUT YOURS [Q]\n", ""},
    {false, kOper, "PATHCHK[X] LEVEL 1 \"P\"", kFailed,
     "--- ERROR> ILLEGAL 'PATHCHK' OPTION, ONLY: [] ARE ALLOWED, BUT YOURS [X]\n", ""},
    {true, kDevices, "PARASITIC DIO[D] POLY SD WELL DIFF", kWarned,
     "--- WARNING> '3'TH AND/OR '4'TH TERMINALS OF PARASITIC DIO IS IGNORED ...\n", "word=DIO sub=D-"},
    {false, kDevices, "PARASITIC DIO[D] POLY SD WELL DIFF", kFailed,
     "--- ERROR> THE PARASITIC DIO REQUIRES '2' TERMINAL LAYERS ...\n", ""},
    {true, std::string(kDevices) + "PARASITIC CAP[C] POLY SD WELL\n", "ATTRIBUTE CAP[C] 1 2 3 4", kWarned,
     "--- WARNING> '3'TH AND '4'TH ATTRIBUTE VALUES OF ATTRIBUTE CAP IS IGNORED ...\n", "values=1,2"},
    {true, kOper, "EXT[Z] M1 LT 1", kWarned,
     "--- WARNING> NOT SUPPORT 'EXT' OPTION, ONLY: [CC'EHNN'OPP'RR'ST] ARE ALLOWED, BUT YOURS [Z]\n",
     "kind=512 options=0x0"},
    {false, kDesc, "LVSCHK", kFailed, "--- ERROR> 'LVSCHK' COMMAND MUST BE IN THE OPERATION BLOCK ...\n", ""},
};

// Adds nothing to the reader fixture; it gives these tests a suite name of their own along with
// the inherited Parse.
class StatementTableTest : public RuleReaderTest {};

// Parses one deck per row and cuts out of the report the text between the echo of the last
// statement and the totals. That text, the counters, the status, the generated flag and the dump
// are then checked against the row. The EXPECT checks let the loop go on, so one run lists the
// mismatches of many rows; the two ASSERT checks end the whole test.
TEST_F(StatementTableTest, EachStatementGivesItsMessagesMarkAndRecord) {
  // Raised inside the trace message of each pass, so the code after it sees the number of the next
  // row: row 0 is traced as "row 0" and its deck is named t1.rul.
  int index = 0;
  for (const Row& row : kRows) {
    // The trace lives until the end of the pass and is added to the failures in it, those inside
    // Parse included. Without it a failure would show only the line of the check, which is the
    // same for all rows.
    SCOPED_TRACE(::testing::Message() << "row " << index++ << ": " << row.line << (row.dracula ? " (Dracula)" : ""));
    // The statement under test comes last, so whatever the report prints between its echo and the
    // totals belongs to it and not to a later statement.
    const std::string deck = row.context + row.line + "\n";
    // The name differs from row to row, so no deck is written over that of another row.
    const DeckOutcome outcome = Parse(deck, row.dracula, "t" + std::to_string(index) + ".rul");
    // The report echoes statements in capitals, so the text is raised to match. The line ends on
    // both sides make it match a whole line: the echo of "HIERARCHY" cannot be found inside that
    // of "MODE = HIERARCHY".
    const std::string echo = "\n" + platform::ToUpperAscii(row.line) + "\n";
    // Takes the last match because the context may hold the same statement. In the row that
    // repeats "AND M1 M2 C", the first echo belongs to the context, and cutting from there would
    // take the second echo in as part of the messages.
    const size_t at = outcome.rep.rfind(echo);
    // Has to stop the test, since the position is used in the arithmetic below, where npos plus a
    // length would wrap round to a small number.
    ASSERT_NE(at, std::string::npos) << outcome.rep;
    // Searches from the echo onwards, so the heading found is one that follows the statement under
    // test.
    const size_t end = outcome.rep.find("-- TOTAL RULES", at);
    ASSERT_NE(end, std::string::npos);
    // The cut starts right behind the echo, whose final line end is already part of it, and runs
    // up to the heading. For "HCELL = TOP" the echo has 13 characters, 11 and two line ends; found
    // at 200, it makes the messages start at 213, and a heading at 213 would mean that nothing was
    // printed.
    EXPECT_EQ(outcome.rep.substr(at + echo.size(), end - at - echo.size()), row.messages);
    // In the order of Mark. Each text holds both counters, so a failed row must also show no
    // warned rule, and a warned row no failed one. The final line end keeps a count of 1 from
    // matching 10.
    const char* marks[] = {"-- ERROR RULES    : 0\n-- WARNING RULES  : 0\n", "-- ERROR RULES    : 0\n-- WARNING RULES  : 1\n",
                           "-- ERROR RULES    : 1\n-- WARNING RULES  : 0\n"};
    // Looks through the whole report, but on a mismatch prints only the part from the totals on,
    // where the counters stand.
    EXPECT_NE(outcome.rep.find(marks[row.mark]), std::string::npos) << outcome.rep.substr(end);
    // A warned deck ends with status 0 just like a clean one; only an error makes it 1.
    EXPECT_EQ(outcome.status, row.mark == kFailed ? 1 : 0);
    // One failed statement is enough to keep the whole deck from being generated, while warnings
    // do not hold it back.
    EXPECT_EQ(outcome.generated, row.mark != kFailed);
    // Tests the first character, so a row without a record skips the look into the dump.
    if (*row.record) {
      // The dump is checked for failed rows too: what the deck recorded before or during the
      // failing statement must still be there.
      EXPECT_NE(outcome.dump.find(row.record), std::string::npos) << outcome.dump;
    }
  }
}

}  // namespace
}  // namespace engine::testing

namespace engine {
namespace {

// Checks the option letters without a deck around them: first the reading, with the bits it leaves
// when it fails, then the writing back to text. The order of the text comes from the letter table
// and not from the caller, which is why F stands before E in the results below.
TEST(CheckOptionLetters, ReadAndRenderedInTheirOwnOrder) {
  struct Case {
    // An apostrophe belongs to the letter before it: "C'N" is read as C' and N, and "CN'" as C and
    // N'.
    const char* text;
    // What the statement accepts. A letter outside it fails even though the table knows it, and
    // with everything allowed "Q" still fails because the table has no such letter.
    uint32_t allowed;
    // Expected after a failure as well: the letters read before the bad one stay set. "AJ1" stops
    // at J and leaves A, and "E'" takes E and then fails on the apostrophe.
    uint32_t bits;
    bool ok;
  } cases[] = {
      {"", 0, 0, true},
      {"C'N", kOptC | kOptCPrime | kOptN, kOptCPrime | kOptN, true},
      {"CN'", kOptC | kOptN | kOptNPrime, kOptC | kOptNPrime, true},
      {"Z'", kOptZ, kOptZ, false},  // Z takes no apostrophe; the lone one is no letter
      {"AJ1", kOptA, kOptA, false},
      {"E'", kOptE, kOptE, false},
      {"Q", ~0u, 0, false},
      {"R", kOptT, 0, false},  // a letter of the table that the statement does not allow
  };
  for (const Case& c : cases) {
    // Starts from a value that no case expects, so the empty text proves that the parser clears
    // the bits itself and does not just add to them.
    uint32_t bits = 123;
    EXPECT_EQ(ParseCheckOptionLetters(c.text, c.allowed, bits), c.ok) << c.text;
    // Checked whether or not the parse succeeded, since the bits have a defined value in both
    // cases.
    EXPECT_EQ(bits, c.bits) << c.text;
  }
  // The bits are combined here as E, F, Z, A, T' and come out in table order. Z is written as "Z'"
  // although the parser takes it as a plain Z, so a text with Z in it does not read back.
  EXPECT_EQ(CheckOptionLettersToText(kOptE | kOptF | kOptZ | kOptA | kOptTPrime), "AFET'Z'");
  // Sets the lowest 29 bits, one for each entry of the table, and so fixes the full order.
  // Counting from bit 0, C' is bit 3 and N is bit 11, which agrees with options=0x808 for EXT[C'N]
  // in the table above. A new letter changes both the count and this text.
  EXPECT_EQ(CheckOptionLettersToText((1u << 29) - 1), "ABCC'DFEGHILNN'OPP'RR'STT'UU'VV'WXYZ'");
}

}  // namespace
}  // namespace engine
