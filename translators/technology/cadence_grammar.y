/* The grammar of Cadence technology files and display resource files. Every class name of the
   technology file format is a keyword; only layers, purposes, layer displays and stream layers of the
   technology file and the devices, colours, stipples, line styles, packets and aliases of the display
   resource file are kept, through the tables' operations. Every other class is read for its shape and
   dropped. Semantic values are indexes into the parse's string table. The first error ends the parse. */

%code requires {
#include <string>
#include <vector>
namespace translators::technology { struct CadenceParseState; }
}

%code top {
#define YYINITDEPTH 200
#define YYMAXDEPTH 1000000
}

%code {
#include "translators/technology/cadence_parse.h"

namespace {
using translators::technology::CadenceParseState;
int cadence_lex(CADENCE_STYPE* value, CadenceParseState* state);
void cadence_error(CadenceParseState* state, const char* message);
}

#define S(n) (state->strings[size_t(n)])
#define ACT(call) do { if (!(call)) YYABORT; } while (0)
}

%define api.pure full
%define api.prefix {cadence_}
%define api.value.type {int}
%define parse.error custom
%param {translators::technology::CadenceParseState* state}

%token CONTROL_CLASS
%token CTRL_PARAM_CLASS
%token CTRL_PERMISSION_CLASS
%token LAYER_DEFINITION_CLASS
%token LAYER_CLASS
%token LAYER_PURPOSE_CLASS
%token LAYER_PRIORITY_CLASS
%token LAYER_DISPLAY_CLASS
%token LAYER_PROPERTY_CLASS
%token DEVICE_CLASS
%token DEV_CD_CLASS
%token DEV_CONTACT_CLASS
%token DEV_CONTACT_RULE_CLASS
%token DEV_ENHACEMENT_CLASS
%token DEV_DEPLETION_CLASS
%token DEV_PIN_CLASS
%token DEV_RECT_PIN_CLASS
%token DEV_CUSTON_CLASS
%token DEV_DECLARE_CLASS
%token DEV_DEFINE_PROP_CLASS
%token LAYER_RULE_CLASS
%token VIA_LAYER_CLASS
%token EQUV_LAYER_CLASS
%token LAYER_FUNCTION_CLASS
%token STREAM_LAYER_CLASS
%token PHYSICAL_RULE_CLASS
%token SPACE_RULE_CLASS
%token ORDER_SPACE_RULE_CLASS
%token GRID_SNAP_RESOL_CLASS
%token ELECTRICAL_RULE_CLASS
%token ELEC_CHAR_RULE_CLASS
%token ELEC_ORDER_CHAR_RULE_CLASS
%token LE_RULE_CLASS
%token LSW_DISPLAY_CLASS
%token XL_RULE_CLASS
%token EXTRACT_LAYER_CLASS
%token NO_OVER_LAYER_CLASS
%token MPP_TEMPLATER_CLASS
%token COMPACTOR_RULE_CLASS
%token COMP_LAYER_CLASS
%token WIRE_CLASS
%token COMP_RULE_CLASS
%token DLE_RULE_CLASS
%token DLE_EXTRACTION_LAYER_CLASS
%token DLE_NO_OVERLAP_LAYER_CLASS
%token DLR_RULE_CLASS
%token DLR_STACK_VIA_CLASS
%token DLR_ROUTING_LAYER_CLASS
%token DLR_DEVICE_CLASS
%token LAS_RULE_CLASS
%token LAS_LAYER_CLASS
%token LAS_DEVICE_CLASS
%token LAS_WIRE_CLASS
%token LAS_PROPERTY_CLASS
%token PR_RULE_CLASS
%token ROUTE_LAYER_CLASS
%token VIA_TYPE_CLASS
%token STACK_VIA_CLASS
%token MASTER_LAYER_CLASS
%token VIA_PLACE_RULE_CLASS
%token VIA_GEN_RULE_CLASS
%token TURN_VIA_RULE_CLASS
%token NONDEF_RULE_CLASS
%token ROUTE_PITCH_CLASS
%token ROUTE_OFFSET_CLASS
%token OVERLAP_LAYER_CLASS
%token DISPLAY_DEFINE_CLASS
%token DISPLAY_COLOR_CLASS
%token DISPLAY_STIPPLE_CLASS
%token DISPLAY_LSTYLE_CLASS
%token DISPLAY_PACKET_CLASS
%token DISPLAY_ALIAS_PACKET_CLASS
%token LEFT_BRACE
%token RIGHT_BRACE
%token STRING

%start parser

%%

parser: classes ;

classes: class | class classes ;

class: layer_definition_class | layer_rule_class | le_rule_class | display_resource_class | useless_class ;

layer_definition_class: LAYER_DEFINITION_CLASS LEFT_BRACE RIGHT_BRACE
  | LAYER_DEFINITION_CLASS LEFT_BRACE layer_definition_subclasses RIGHT_BRACE ;
layer_definition_subclasses: layer_definition_subclass | layer_definition_subclass layer_definition_subclasses ;
layer_definition_subclass: layer_class | layer_purpose_class | layer_priority_class | layer_display_class
  | layer_property_class ;

layer_class: LAYER_CLASS LEFT_BRACE RIGHT_BRACE | LAYER_CLASS LEFT_BRACE tech_layers RIGHT_BRACE ;
tech_layers: tech_layer | tech_layer tech_layers ;
tech_layer: LEFT_BRACE STRING STRING RIGHT_BRACE
    { ACT(state->tables->AddTechLayer(S($2), S($3), nullptr)); }
  | LEFT_BRACE STRING STRING STRING RIGHT_BRACE
    { std::string_view a = S($4); ACT(state->tables->AddTechLayer(S($2), S($3), &a)); } ;

layer_purpose_class: LAYER_PURPOSE_CLASS LEFT_BRACE RIGHT_BRACE
  | LAYER_PURPOSE_CLASS LEFT_BRACE tech_purposes RIGHT_BRACE ;
tech_purposes: tech_purpose | tech_purpose tech_purposes ;
tech_purpose: LEFT_BRACE STRING STRING RIGHT_BRACE
    { ACT(state->tables->AddTechPurpose(S($2), S($3), nullptr)); }
  | LEFT_BRACE STRING STRING STRING RIGHT_BRACE
    { std::string_view a = S($4); ACT(state->tables->AddTechPurpose(S($2), S($3), &a)); } ;

layer_priority_class: LAYER_PRIORITY_CLASS LEFT_BRACE RIGHT_BRACE
  | LAYER_PRIORITY_CLASS LEFT_BRACE layer_priorities RIGHT_BRACE ;
layer_priorities: layer_priority | layer_priority layer_priorities ;
layer_priority: LEFT_BRACE name name RIGHT_BRACE ;

layer_display_class: LAYER_DISPLAY_CLASS LEFT_BRACE RIGHT_BRACE
  | LAYER_DISPLAY_CLASS LEFT_BRACE layer_displays RIGHT_BRACE ;
layer_displays: layer_display | layer_display layer_displays ;
layer_display: LEFT_BRACE STRING STRING STRING STRING STRING STRING STRING STRING RIGHT_BRACE
    { ACT(state->tables->CheckDisplayPackets(S($2), S($3), S($4))); } ;

layer_property_class: LAYER_PROPERTY_CLASS LEFT_BRACE RIGHT_BRACE
  | LAYER_PROPERTY_CLASS LEFT_BRACE layer_properties RIGHT_BRACE ;
layer_properties: layer_property | layer_property layer_properties ;
layer_property: LEFT_BRACE name layer_purpose name RIGHT_BRACE
  | LEFT_BRACE name layer_purpose layer_purpose name RIGHT_BRACE ;
layer_purpose: name | LEFT_BRACE name name RIGHT_BRACE ;

layer_rule_class: LAYER_RULE_CLASS LEFT_BRACE RIGHT_BRACE
  | LAYER_RULE_CLASS LEFT_BRACE layer_rule_subclasses RIGHT_BRACE ;
layer_rule_subclasses: layer_rule_subclass | layer_rule_subclass layer_rule_subclasses ;
layer_rule_subclass: stream_layer_class | other_layer_rule_subclass ;
stream_layer_class: STREAM_LAYER_CLASS LEFT_BRACE RIGHT_BRACE
  | STREAM_LAYER_CLASS LEFT_BRACE stream_rule_arguments RIGHT_BRACE ;
stream_rule_arguments: stream_rule_argument | stream_rule_argument stream_rule_arguments ;
stream_rule_argument: LEFT_BRACE STRING STRING STRING STRING RIGHT_BRACE
    { ACT(state->tables->AddStreamLayer(S($2), S($3), S($4), S($5))); }
  | LEFT_BRACE LEFT_BRACE STRING STRING RIGHT_BRACE STRING STRING STRING RIGHT_BRACE
    { ACT(state->tables->AddStreamLayerPurpose(std::string(S($3)), std::string(S($4)), S($6), S($7), S($8))); } ;
other_layer_rule_subclass: other_layer_rule_subclass_name LEFT_BRACE RIGHT_BRACE
  | other_layer_rule_subclass_name LEFT_BRACE arguments RIGHT_BRACE ;
other_layer_rule_subclass_name: VIA_LAYER_CLASS | EQUV_LAYER_CLASS | LAYER_FUNCTION_CLASS ;

le_rule_class: LE_RULE_CLASS LEFT_BRACE RIGHT_BRACE | LE_RULE_CLASS LEFT_BRACE le_rule_subclasses RIGHT_BRACE ;
le_rule_subclasses: le_rule_subclass | le_rule_subclass le_rule_subclasses ;
le_rule_subclass: LSW_DISPLAY_CLASS LEFT_BRACE RIGHT_BRACE
  | LSW_DISPLAY_CLASS LEFT_BRACE lsw_display_arguments RIGHT_BRACE ;
lsw_display_arguments: lsw_display_argument | lsw_display_argument lsw_display_arguments ;
lsw_display_argument: LEFT_BRACE name name RIGHT_BRACE ;

display_resource_class: display_define_class | display_color_class | display_stipple_class
  | display_lstyle_class | display_packet_class | display_alias_packet_class ;

display_define_class: DISPLAY_DEFINE_CLASS LEFT_BRACE RIGHT_BRACE
  | DISPLAY_DEFINE_CLASS LEFT_BRACE display_define_arguments RIGHT_BRACE ;
display_define_arguments: display_define_argument | display_define_argument display_define_arguments ;
display_define_argument: LEFT_BRACE STRING RIGHT_BRACE { ACT(state->tables->AddDisplayDevice(S($2))); } ;

display_color_class: DISPLAY_COLOR_CLASS LEFT_BRACE RIGHT_BRACE
  | DISPLAY_COLOR_CLASS LEFT_BRACE display_color_arguments RIGHT_BRACE ;
display_color_arguments: display_color_argument | display_color_argument display_color_arguments ;
display_color_argument: LEFT_BRACE STRING STRING STRING STRING STRING RIGHT_BRACE
    { ACT(state->tables->AddDisplayColor(S($2), S($3), S($4), S($5), S($6), nullptr)); }
  | LEFT_BRACE STRING STRING STRING STRING STRING STRING RIGHT_BRACE
    { std::string_view b = S($7); ACT(state->tables->AddDisplayColor(S($2), S($3), S($4), S($5), S($6), &b)); } ;

display_stipple_class: DISPLAY_STIPPLE_CLASS LEFT_BRACE RIGHT_BRACE
  | DISPLAY_STIPPLE_CLASS LEFT_BRACE display_stipple_arguments RIGHT_BRACE ;
display_stipple_arguments: display_stipple_argument | display_stipple_argument display_stipple_arguments ;
display_stipple_argument: LEFT_BRACE STRING STRING LEFT_BRACE stipple_patterns RIGHT_BRACE RIGHT_BRACE
    { ACT(state->tables->AddDisplayStipple(S($2), S($3))); } ;
stipple_patterns: stipple_pattern | stipple_pattern stipple_patterns ;
stipple_pattern: LEFT_BRACE names RIGHT_BRACE
    { state->tables->AddStippleRow(); state->tables->ClearWords(); } ;
names: name | name names ;

display_lstyle_class: DISPLAY_LSTYLE_CLASS LEFT_BRACE RIGHT_BRACE
  | DISPLAY_LSTYLE_CLASS LEFT_BRACE display_lstyle_arguments RIGHT_BRACE ;
display_lstyle_arguments: display_lstyle_argument | display_lstyle_argument display_lstyle_arguments ;
display_lstyle_argument: LEFT_BRACE STRING STRING STRING LEFT_BRACE line_patterns RIGHT_BRACE RIGHT_BRACE
    { ACT(state->tables->AddDisplayLineStyle(S($2), S($3), S($4), S($6))); } ;
line_patterns: line_pattern
  | line_pattern line_patterns
    { int joined = state->Join($1, $2); if (joined < 0) YYABORT; $$ = joined; } ;
line_pattern: STRING ;

display_packet_class: DISPLAY_PACKET_CLASS LEFT_BRACE RIGHT_BRACE
  | DISPLAY_PACKET_CLASS LEFT_BRACE display_packet_arguments RIGHT_BRACE ;
display_packet_arguments: display_packet_argument | display_packet_argument display_packet_arguments ;
display_packet_argument: LEFT_BRACE STRING STRING STRING STRING STRING STRING RIGHT_BRACE
    { ACT(state->tables->AddDisplayPacket(S($2), S($3), S($4), S($5), S($6), S($7), nullptr)); }
  | LEFT_BRACE STRING STRING STRING STRING STRING STRING STRING RIGHT_BRACE
    { std::string_view f = S($8);
      ACT(state->tables->AddDisplayPacket(S($2), S($3), S($4), S($5), S($6), S($7), &f)); } ;

display_alias_packet_class: DISPLAY_ALIAS_PACKET_CLASS LEFT_BRACE RIGHT_BRACE
  | DISPLAY_ALIAS_PACKET_CLASS LEFT_BRACE display_alias_argument RIGHT_BRACE ;
display_alias_argument: STRING STRING STRING
    { ACT(state->tables->AddPacketAlias(std::string(S($1)), std::string(S($2)), std::string(S($3)))); } ;

useless_class: useless_class_name LEFT_BRACE RIGHT_BRACE
  | useless_class_name LEFT_BRACE useless_subclasses RIGHT_BRACE ;
useless_subclasses: useless_subclass | useless_subclass useless_subclasses ;
useless_subclass: useless_subclass_name LEFT_BRACE RIGHT_BRACE
  | useless_subclass_name LEFT_BRACE arguments RIGHT_BRACE { state->tables->ClearWords(); }
  | CTRL_PERMISSION_CLASS LEFT_BRACE permissions RIGHT_BRACE { state->tables->ClearWords(); }
  | CTRL_PERMISSION_CLASS LEFT_BRACE RIGHT_BRACE ;
useless_class_name: CONTROL_CLASS | DEVICE_CLASS | PHYSICAL_RULE_CLASS | ELECTRICAL_RULE_CLASS | XL_RULE_CLASS
  | COMPACTOR_RULE_CLASS | DLE_RULE_CLASS | DLR_RULE_CLASS | LAS_RULE_CLASS | PR_RULE_CLASS ;
useless_subclass_name: CTRL_PARAM_CLASS | DEV_CD_CLASS | DEV_CONTACT_CLASS | DEV_CONTACT_RULE_CLASS
  | DEV_ENHACEMENT_CLASS | DEV_DEPLETION_CLASS | DEV_PIN_CLASS | DEV_RECT_PIN_CLASS | DEV_CUSTON_CLASS
  | DEV_DECLARE_CLASS | DEV_DEFINE_PROP_CLASS | SPACE_RULE_CLASS | ORDER_SPACE_RULE_CLASS | GRID_SNAP_RESOL_CLASS
  | ELEC_CHAR_RULE_CLASS | ELEC_ORDER_CHAR_RULE_CLASS | EXTRACT_LAYER_CLASS | NO_OVER_LAYER_CLASS
  | MPP_TEMPLATER_CLASS | COMP_LAYER_CLASS | WIRE_CLASS | COMP_RULE_CLASS | DLE_EXTRACTION_LAYER_CLASS
  | DLE_NO_OVERLAP_LAYER_CLASS | DLR_STACK_VIA_CLASS | DLR_ROUTING_LAYER_CLASS | DLR_DEVICE_CLASS
  | LAS_LAYER_CLASS | LAS_DEVICE_CLASS | LAS_WIRE_CLASS | LAS_PROPERTY_CLASS | ROUTE_LAYER_CLASS
  | VIA_TYPE_CLASS | STACK_VIA_CLASS | MASTER_LAYER_CLASS | VIA_PLACE_RULE_CLASS | VIA_GEN_RULE_CLASS
  | TURN_VIA_RULE_CLASS | NONDEF_RULE_CLASS | ROUTE_PITCH_CLASS | ROUTE_OFFSET_CLASS | OVERLAP_LAYER_CLASS ;
permissions: permission | permission permissions ;
permission: LEFT_BRACE class_name arguments RIGHT_BRACE ;
class_name: LAYER_DEFINITION_CLASS | LAYER_CLASS | LAYER_PURPOSE_CLASS | LAYER_PRIORITY_CLASS
  | LAYER_DISPLAY_CLASS | LAYER_PROPERTY_CLASS | LAYER_RULE_CLASS | other_layer_rule_subclass_name
  | STREAM_LAYER_CLASS | LE_RULE_CLASS | LSW_DISPLAY_CLASS | DISPLAY_DEFINE_CLASS | DISPLAY_COLOR_CLASS
  | DISPLAY_LSTYLE_CLASS | DISPLAY_PACKET_CLASS | DISPLAY_ALIAS_PACKET_CLASS | useless_class_name ;
arguments: argument | argument arguments | LEFT_BRACE arguments RIGHT_BRACE
  | LEFT_BRACE arguments RIGHT_BRACE arguments ;
argument: name ;
name: STRING { state->tables->AddWord(S($1)); } ;

%%

namespace translators::technology {

// The names the error texts give: the end of the file and an undefined character under the names of
// the table's own tradition, every other token under its declared name.
static const char* CadenceTokenName(yysymbol_kind_t kind) {
  if (kind == YYSYMBOL_YYEOF) return "$end";
  if (kind == YYSYMBOL_YYUNDEF || kind == YYSYMBOL_YYerror) return "$undefined";
  return yysymbol_name(kind);
}

}  // namespace translators::technology

static int yyreport_syntax_error(const yypcontext_t* context, CadenceParseState* state) {
  using translators::technology::CadenceTokenName;
  const yysymbol_kind_t found = yypcontext_token(context);
  if (found == YYSYMBOL_YYEMPTY) {
    state->ReportSyntaxError("syntax error");
    return 0;
  }
  std::string text;
  try {
    text = "syntax error, unexpected ";
    text += CadenceTokenName(found);
    yysymbol_kind_t expected[4];
    const int count = yypcontext_expected_tokens(context, expected, 4);
    for (int i = 0; i < count; ++i) {
      text += i == 0 ? ", expecting " : " or ";
      text += CadenceTokenName(expected[i]);
    }
  } catch (const std::bad_alloc&) {
    state->ReportSyntaxError("syntax error; also virtual memory exhausted");
    return 0;
  }
  state->ReportSyntaxError(text);
  return 0;
}

namespace {

int cadence_lex(CADENCE_STYPE* value, CadenceParseState* state) {
  using translators::technology::CadenceTokenKind;
  const translators::technology::CadenceToken token = state->scanner.Next();
  state->current_word = token.text;
  // No action reads a parenthesis's value: both share one entry each.
  if (token.kind == CadenceTokenKind::kLeftBrace || token.kind == CadenceTokenKind::kRightBrace) {
    *value = token.kind == CadenceTokenKind::kLeftBrace ? 0 : 1;
    return token.kind == CadenceTokenKind::kLeftBrace ? LEFT_BRACE : RIGHT_BRACE;
  }
  *value = state->Store(token.text);
  if (*value < 0) return CADENCE_UNDEF;
  switch (token.kind) {
    case CadenceTokenKind::kEnd: return CADENCE_EOF;
    case CadenceTokenKind::kUndefined: return CADENCE_UNDEF;
    case CadenceTokenKind::kLeftBrace: return LEFT_BRACE;
    case CadenceTokenKind::kRightBrace: return RIGHT_BRACE;
    case CadenceTokenKind::kString: return STRING;
    case CadenceTokenKind::kClass: return CONTROL_CLASS + token.class_ordinal;
  }
  return CADENCE_UNDEF;
}

void cadence_error(CadenceParseState* state, const char* message) {
  // The parser's own words for a stack that outgrew its limit.
  if (std::string_view(message) == "memory exhausted") state->ReportSyntaxError("parser stack overflow");
  else state->ReportSyntaxError(message);
}

// The class tokens are declared in the scanner's ordinal order.
static_assert(LAYER_FUNCTION_CLASS - CONTROL_CLASS == translators::technology::kLayerFunctionClassOrdinal);
static_assert(DISPLAY_ALIAS_PACKET_CLASS - CONTROL_CLASS == translators::technology::kCadenceClassCount - 1);
static_assert(LEFT_BRACE == DISPLAY_ALIAS_PACKET_CLASS + 1);

}  // namespace

namespace translators::technology {

bool RunCadenceGrammar(CadenceParseState* state) { return cadence_parse(state) == 0; }

}  // namespace translators::technology
