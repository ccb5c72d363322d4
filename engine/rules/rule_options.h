#pragma once
// Readers of the structured pieces of a rule statement: device words with subtypes, bracket option groups
// and the check-option letters, SELECT relations with their count range or angle, ANGLE options, range
// conditions of measuring checks, WINDOW corners and the GDS layer numbers of a Dracula layer-name line.
// On a fault each reader reports a statement error itself (except ReadLayerNumberRange, which hands its
// text back) and returns false; outputs written before the fault keep their values.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/layers/deck_settings.h"

namespace engine {

// Bit code of a device word.
using DeviceKind = int16_t;
constexpr DeviceKind kDeviceMos = 1;
constexpr DeviceKind kDeviceLdd = 2;
constexpr DeviceKind kDeviceCap = 4;
constexpr DeviceKind kDeviceRes = 8;
constexpr DeviceKind kDeviceDio = 16;
constexpr DeviceKind kDeviceBjt = 32;
constexpr DeviceKind kDevicePad = 64;
constexpr DeviceKind kDeviceBoxElement = 128;  // any other device word; only its first 3 characters count
constexpr int16_t kNoSubtype = -1;

// Select relations.
enum SelectRelation : int32_t {
  kSelectInside = 1, kSelectOutside = 2, kSelectTouch = 3, kSelectCut = 4, kSelectHole = 5,
  kSelectEnclose = 6, kSelectOverlap = 7, kSelectVertex = 8, kSelectLabel = 9, kSelectIsland = 10,
  kSelectAngle = 11, kSelectBy = 12, kSelectConn = 13, kSelectNode = 14,
};

// ANGLE check options: ALL 1, 90 2, NON-90 3, 45 4, NON-45 5, ACUTE 6, NON-ACUTE 7.
enum AngleOption : int32_t { kAngleAll = 1, kAngleNonAcute = 7 };

// Range relations of measuring checks. RANGE and SELRA take two values; 10 to 16 select into a layer.
enum RangeRelation : int16_t {
  kRangeLt = 3, kRangeLe = 4, kRangeEq = 5, kRangeNe = 6, kRangeGt = 7, kRangeGe = 8, kRangeRange = 9,
  kRangeSelGt = 10, kRangeSelGe = 11, kRangeSelLt = 12, kRangeSelLe = 13, kRangeSelRa = 14,
  kRangeSelEq = 15, kRangeSelNe = 16,
};
inline bool IsSelectingRange(int16_t relation) { return relation >= kRangeSelGt && relation <= kRangeSelNe; }

// Check-option letters as bits 0 to 28; a primed letter is the letter followed by an apostrophe.
enum CheckOptionBit : uint32_t {
  kOptA = 1u << 0, kOptB = 1u << 1, kOptC = 1u << 2, kOptCPrime = 1u << 3, kOptD = 1u << 4,
  kOptE = 1u << 5, kOptF = 1u << 6, kOptG = 1u << 7, kOptH = 1u << 8, kOptI = 1u << 9,
  kOptL = 1u << 10, kOptN = 1u << 11, kOptNPrime = 1u << 12, kOptO = 1u << 13, kOptP = 1u << 14,
  kOptPPrime = 1u << 15, kOptR = 1u << 16, kOptRPrime = 1u << 17, kOptS = 1u << 18, kOptT = 1u << 19,
  kOptTPrime = 1u << 20, kOptU = 1u << 21, kOptUPrime = 1u << 22, kOptV = 1u << 23,
  kOptVPrime = 1u << 24, kOptW = 1u << 25, kOptX = 1u << 26, kOptY = 1u << 27, kOptZ = 1u << 28,
};
struct CheckOptionLetter {
  const char* letters;  // "C" or "C'"
  uint32_t bit;
};
// The 29 letters in bit order.
extern const CheckOptionLetter kCheckOptionLetters[29];

// Skips blanks; no "[" gives an empty group and true. Otherwise copies the characters after "[" up to "]"
// and moves behind it; a blank or the end of the line first is the error "NO CLOSING: ']' ...", with the
// cursor left there.
bool ParseBracketOptions(const char*& cursor, std::string& text);

// Device word, kind and optional subtype group ("MOS[N]", "MOS [NP]", "MOS", a box element "ABCD").
bool ReadDeviceSpec(const char*& cursor, std::string& device, DeviceKind& kind, int16_t& subtype1,
                    int16_t& subtype2);
// Empty, one capital letter, or a capital letter and a capital letter or digit.
bool ParseDeviceSubtype(std::string_view text, int16_t& subtype1, int16_t& subtype2);

bool ReadSelectRelation(const char*& cursor, std::string& word, int32_t& relation);
bool ReadAngleOption(const char*& cursor, std::string& word, int32_t& option);
// Relation word and one or two bounds (numbers or constants), each scaled by LAMBDA and rounded to
// `places` decimals; bounds below 0 and an upper bound below the lower are refused.
bool ReadRangeCondition(const char*& cursor, std::string& word, int16_t& relation, double& lower,
                        double& upper, int places);
// "[lower:upper]" with counts of at least 1 and blanks allowed inside the brackets; the rest of the word
// after "]" is ignored. With `optional`, a missing group leaves the cursor and the values untouched.
bool ReadCountRange(const char*& cursor, int32_t& lower, int32_t& upper, bool optional);
// "[90]", "[45]", "[-90]" or "[-45]".
bool ReadSelectAngle(const char*& cursor, int32_t& angle);
// x min, y min, x max, y max, each scaled and rounded; the minimum must be below the maximum.
bool ReadWindowArea(const char*& cursor, WindowArea& area, int places);
// "5", "5:7": first and last GDS layer number (0 to 32767). On a fault `message` holds the text for the
// caller to report; no statement flag is set here.
bool ReadLayerNumberRange(const char*& cursor, int16_t& first, int16_t& last, std::string& message);

}  // namespace engine
