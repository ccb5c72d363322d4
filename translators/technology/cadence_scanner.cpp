/*
 * Cuts a text into words, braces and stray characters, counting newlines on the way. Next first
 * skips blanks and comments, then takes either one character or the longest run of word
 * characters. A word then goes through the keyword index, which makes it a class token or a plain
 * string. Class ordinals are positions shared by two parallel tables, the token names and the
 * keywords.
 */
#include "translators/technology/cadence_scanner.h"

#include <array>
#include <string>
#include <unordered_map>

#include "platform/base/text.h"

namespace translators::technology {

// The order must match the keyword table entry for entry: "controls" is at 0 there and gives
// CONTROL_CLASS here.
const char* const kCadenceClassTokenNames[kCadenceClassCount] = {
    "CONTROL_CLASS", "CTRL_PARAM_CLASS", "CTRL_PERMISSION_CLASS", "LAYER_DEFINITION_CLASS", "LAYER_CLASS",
    "LAYER_PURPOSE_CLASS", "LAYER_PRIORITY_CLASS", "LAYER_DISPLAY_CLASS", "LAYER_PROPERTY_CLASS", "DEVICE_CLASS",
    "DEV_CD_CLASS", "DEV_CONTACT_CLASS", "DEV_CONTACT_RULE_CLASS", "DEV_ENHACEMENT_CLASS", "DEV_DEPLETION_CLASS",
    "DEV_PIN_CLASS", "DEV_RECT_PIN_CLASS", "DEV_CUSTON_CLASS", "DEV_DECLARE_CLASS", "DEV_DEFINE_PROP_CLASS",
    "LAYER_RULE_CLASS", "VIA_LAYER_CLASS", "EQUV_LAYER_CLASS", "LAYER_FUNCTION_CLASS", "STREAM_LAYER_CLASS",
    "PHYSICAL_RULE_CLASS", "SPACE_RULE_CLASS", "ORDER_SPACE_RULE_CLASS", "GRID_SNAP_RESOL_CLASS",
    "ELECTRICAL_RULE_CLASS", "ELEC_CHAR_RULE_CLASS", "ELEC_ORDER_CHAR_RULE_CLASS", "LE_RULE_CLASS",
    "LSW_DISPLAY_CLASS", "XL_RULE_CLASS", "EXTRACT_LAYER_CLASS", "NO_OVER_LAYER_CLASS", "MPP_TEMPLATER_CLASS",
    "COMPACTOR_RULE_CLASS", "COMP_LAYER_CLASS", "WIRE_CLASS", "COMP_RULE_CLASS", "DLE_RULE_CLASS",
    "DLE_EXTRACTION_LAYER_CLASS", "DLE_NO_OVERLAP_LAYER_CLASS", "DLR_RULE_CLASS", "DLR_STACK_VIA_CLASS",
    "DLR_ROUTING_LAYER_CLASS", "DLR_DEVICE_CLASS", "LAS_RULE_CLASS", "LAS_LAYER_CLASS", "LAS_DEVICE_CLASS",
    "LAS_WIRE_CLASS", "LAS_PROPERTY_CLASS", "PR_RULE_CLASS", "ROUTE_LAYER_CLASS", "VIA_TYPE_CLASS",
    "STACK_VIA_CLASS", "MASTER_LAYER_CLASS", "VIA_PLACE_RULE_CLASS", "VIA_GEN_RULE_CLASS", "TURN_VIA_RULE_CLASS",
    "NONDEF_RULE_CLASS", "ROUTE_PITCH_CLASS", "ROUTE_OFFSET_CLASS", "OVERLAP_LAYER_CLASS", "DISPLAY_DEFINE_CLASS",
    "DISPLAY_COLOR_CLASS", "DISPLAY_STIPPLE_CLASS", "DISPLAY_LSTYLE_CLASS", "DISPLAY_PACKET_CLASS",
    "DISPLAY_ALIAS_PACKET_CLASS"};

namespace {

// The keyword of each class ordinal; the layer function class has none.
const char* const kKeywords[kCadenceClassCount] = {
    "controls", "techParams", "techPermissions", "layerDefinitions", "techLayers", "techPurposes",
    "techLayerPurposePriorities", "techDisplays", "techLayerProperties", "devices", "tcCreateCDSdeviceClass",
    "symContactDevice", "ruleContactDevice", "symEnhancementDevice", "symDepletionDevice", "symPinDevice",
    "symRectPinDevice", "tcCreateDeviceClass", "tcDeclareDevice", "tfcDefineDeviceProp", "layerRules",
    "viaLayers", "equivalentLayers", nullptr, "streamLayers", "physicalRules", "spacingRules",
    "orderedSpacingRules", "mfgGridResolution", "electricalRules", "characterizationRules",
    "orderedCharacterizationRules", "leRules", "leLswLayers", "lxRules", "lxExtractLayers", "lxNoOverlapLayers",
    "lxMPPTemplates", "compactorRules", "compactorLayers", "symWires", "symRules", "dleRules", "dleExtractLayers",
    "dleNoOverlapLayers", "dlrRules", "dlrStackVias", "dlrRoutingLayers", "dlrDevices", "lasRules", "lasLayers",
    "lasDevices", "lasWires", "lasProperties", "prRules", "prRoutingLayers", "prViaTypes", "prStackVias",
    "prMastersliceLayers", "prViaRules", "prGenViaRules", "prTurnViaRules", "prNonDefaultRules", "prRoutingPitch",
    "prRoutinfOffset", "prOverlapLayer", "drDefineDisplay", "drDefineColor", "drDefineStipple",
    "drDefineLineStyle", "drDefinePacket", "drDefinePacketAlias"};

// Parentheses, blanks, "$", the single quote and bytes above 127 are left out, so they end a word.
// ";" is included, so "a;b" is one word even though a ";" that starts a token opens a comment.
const std::array<bool, 256> kWordChar = [] {
  std::array<bool, 256> t{};
  for (int c = 'A'; c <= 'Z'; ++c) t[size_t(c)] = true;
  for (int c = 'a'; c <= 'z'; ++c) t[size_t(c)] = true;
  for (int c = '0'; c <= '9'; ++c) t[size_t(c)] = true;
  for (unsigned char c : std::string_view("!#%&+,-./:;<=>?[\\]^_{|}~*\"@`")) t[c] = true;
  return t;
}();

// The cast keeps bytes above 127 from becoming negative indexes where char is signed.
bool IsWordChar(char c) { return kWordChar[static_cast<unsigned char>(c)]; }
// Newline is not listed, because Next has to count it.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\b'; }

}  // namespace

// Compares in lower case on both sides, through an index built on the first call. A new keyword
// outside the length bounds below would never be found unless they are widened too.
int LookUpClassKeyword(std::string_view word) {
  // Keywords are short; only words of a keyword's length are compared.
  static const std::unordered_map<std::string, int> kIndex = [] {
    std::unordered_map<std::string, int> m;
    // The null slot is passed over, so its ordinal is never returned for a word.
    for (int i = 0; i < kCadenceClassCount; ++i)
      if (kKeywords[i]) m.emplace(platform::ToLowerAscii(kKeywords[i]), i);
    return m;
  }();
  // Every keyword has 7 to 28 characters: most words of a file are ruled out without a look-up.
  if (word.size() < 7 || word.size() > 28) return -1;
  auto it = kIndex.find(platform::ToLowerAscii(word));
  return it == kIndex.end() ? -1 : it->second;
}

void CCadenceScanner::SkipBlockComment() {
  // Past "/*"; an unclosed comment ends with the text.
  while (pos_ < text_.size() && text_[pos_] != '\0') {
    char c = text_[pos_++];
    if (c == '\n') ++line_;
    if (c == '*' && pos_ < text_.size() && text_[pos_] == '/') {
      ++pos_;
      return;
    }
  }
}

CadenceToken CCadenceScanner::Next() {
  CadenceToken token;
  for (;;) {
    // The default token is the end token, and the position stays put, so further calls return the
    // end again.
    if (pos_ >= text_.size() || text_[pos_] == '\0') return token;  // the end
    const char c = text_[pos_];
    if (IsBlank(c)) {
      ++pos_;
      continue;
    }
    if (c == '\n') {
      ++line_;
      ++pos_;
      continue;
    }
    // Stops in front of the newline and leaves it to the branch above, which counts it.
    if (c == ';') {
      while (pos_ < text_.size() && text_[pos_] != '\n' && text_[pos_] != '\0') ++pos_;
      continue;
    }
    if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '*' &&
        !(pos_ + 2 < text_.size() && IsWordChar(text_[pos_ + 2]))) {
      pos_ += 2;
      SkipBlockComment();
      continue;
    }
    break;
  }
  const size_t start = pos_;
  const char c = text_[pos_];
  if (c == '(' || c == ')') {
    ++pos_;
    token.kind = c == '(' ? CadenceTokenKind::kLeftBrace : CadenceTokenKind::kRightBrace;
    token.text = text_.substr(start, 1);
    return token;
  }
  // The character is consumed even though it is undefined, so the next call moves on.
  if (!IsWordChar(c)) {
    ++pos_;
    token.kind = CadenceTokenKind::kUndefined;
    token.text = text_.substr(start, 1);
    return token;
  }
  while (pos_ < text_.size() && IsWordChar(text_[pos_])) ++pos_;
  // The token only views the scanned text, which must therefore outlive it.
  token.text = text_.substr(start, pos_ - start);
  token.class_ordinal = LookUpClassKeyword(token.text);
  token.kind = token.class_ordinal >= 0 ? CadenceTokenKind::kClass : CadenceTokenKind::kString;
  return token;
}

}  // namespace translators::technology
