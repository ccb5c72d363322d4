// The scanner and grammar over small fixtures: what a text puts into the tables, and the exact error
// line of a text the grammar refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "translators/technology/cadence_parse.h"

namespace translators::technology {
namespace {

struct Parsed {
  bool ok = false;
  std::vector<std::string> log;
};

Parsed Parse(CCadenceTables& tables, std::string_view text) {
  Parsed p;
  tables.SetLog([&p](std::string_view line) { p.log.emplace_back(line); });
  p.ok = ParseCadenceText(text, tables);
  tables.SetLog({});
  return p;
}

std::string ErrorLine(std::string_view text) {
  CCadenceTables tables;
  Parsed p = Parse(tables, text);
  EXPECT_FALSE(p.ok) << text;
  return p.log.empty() ? std::string() : p.log.back();
}

TEST(CadenceGrammar, ClassWordsInAnyCaseAndSpacing) {
  for (const char* text : {"layerDefinitions( techLayers( ( poly 1 PO ) ) )",
                           "LAYERDEFINITIONS( TECHLAYERS( ( poly 1 PO ) ) )",
                           "layerDefinitions (\n techLayers (\n ( poly 1 PO )\n )\n )\n"}) {
    CCadenceTables tables;
    ASSERT_TRUE(Parse(tables, text).ok) << text;
    const NumberedName* poly = tables.FindLayer("PO");
    ASSERT_NE(poly, nullptr) << text;
    EXPECT_EQ(poly->name, "poly");
    EXPECT_EQ(poly->number, 1);
  }
}

TEST(CadenceGrammar, CommentsAndWords) {
  CCadenceTables tables;
  ASSERT_TRUE(Parse(tables,
                    "; a comment line ( with parentheses\n"
                    "layerDefinitions( /* a block ( comment\n over two lines */ techLayers(\n"
                    "  ( poly;x 1 ) ( \"q w\" 2 )\n ) )")
                  .ok);
  EXPECT_NE(tables.FindLayer("poly;x"), nullptr);
  EXPECT_NE(tables.FindLayer("\"q"), nullptr);  // the scanner knows no quoted strings
  // "/**/" is a word, and no word may stand where a class is expected.
  EXPECT_EQ(ErrorLine("/**/ layerDefinitions( )"),
            "ERROR> 'syntax error, unexpected STRING' AT OR NEAR '/**/' IN '1' LINE\n");
}

TEST(CadenceGrammar, ErrorTexts) {
  const struct {
    const char* text;
    const char* line;
  } cases[] = {
      {"drDefineDisplay( ( display $ ) )",
       "ERROR> 'syntax error, unexpected $undefined, expecting RIGHT_BRACE' AT OR NEAR '$' IN '1' LINE\n"},
      // The end of the file inside a parenthesis: an empty word and the last line.
      {"drDefineDisplay(\n ( display )\n",
       // Default reductions: the list of entries is complete before the end is looked at.
       "ERROR> 'syntax error, unexpected $end, expecting RIGHT_BRACE' AT OR NEAR '' IN '3' LINE\n"},
      // An alias class takes its three words without parentheses of their own.
      {"drDefinePacketAlias( ( display a p ) )",
       "ERROR> 'syntax error, unexpected LEFT_BRACE, expecting RIGHT_BRACE or STRING' AT OR NEAR '(' IN '1' LINE\n"},
      // A class word where a plain word is expected is named by its token.
      {"layerDefinitions( techLayers( ( techPurposes 1 ) ) )",
       "ERROR> 'syntax error, unexpected LAYER_PURPOSE_CLASS, expecting STRING' AT OR NEAR 'techPurposes' IN '1' "
       "LINE\n"},
      {"layerRules( viaLayers( ( a ) ) ) )",
       "ERROR> 'syntax error, unexpected RIGHT_BRACE, expecting $end' AT OR NEAR ')' IN '1' LINE\n"},
      // More than four tokens possible: no list.
      {"layerDefinitions( x )", "ERROR> 'syntax error, unexpected STRING' AT OR NEAR 'x' IN '1' LINE\n"},
      // A row needs at least one word.
      {"drDefineDisplay( ( display ) ) drDefineStipple( ( display s ( ( ) ) ) )",
       "ERROR> 'syntax error, unexpected RIGHT_BRACE, expecting STRING' AT OR NEAR ')' IN '1' LINE\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorLine(c.text), c.line) << c.text;
}

TEST(CadenceGrammar, ZeroByteEndsTheText) {
  CCadenceTables tables;
  std::string text = "drDefineDisplay( ( display ) )";
  text += '\0';
  text += "garbage $ (";
  EXPECT_TRUE(Parse(tables, text).ok);
  EXPECT_NE(tables.FindDevice("DISPLAY"), nullptr);
}

TEST(CadenceGrammar, AliasLineStyleAndStippleRows) {
  CCadenceTables tables;
  std::string rows;
  for (int i = 0; i < 257; ++i) rows += " ( 0 )";
  Parsed p = Parse(tables,
                   "drDefineDisplay( ( display ) )\n"
                   "drDefineLineStyle( ( display dashed 0 ( 1 1 0 0 ) ) ( display thick 5 ( 1 ) ) )\n"
                   "drDefineStipple(\n"
                   " ( display wide ( ( 1 0 1 1 0 0 0 0 0 0 0 0 0 0 0 0 1 1 ) ( 0 ) ( 1.0 ) ) )\n"
                   " ( display many (" + rows + " ) )\n"
                   " ( display bare ( ( 1 ) ) ) )\n"
                   "drDefinePacket( ( display p none dashed none none ) )\n"
                   "drDefinePacketAlias( \"display\" \"a\" \"p\" )\n");
  ASSERT_TRUE(p.ok);
  const DisplayDevice* d = tables.FindDevice("display");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->line_styles.at("dashed")->pattern, "1100");
  EXPECT_EQ(d->line_styles.at("dashed")->size, 1);
  EXPECT_EQ(d->line_styles.at("thick")->size, 5);
  const DisplayStipple* wide = d->stipples.at("wide").get();
  EXPECT_EQ(wide->rows[0], 0xb000);  // the first 16 words only
  EXPECT_EQ(wide->rows[1], 0);       // missing words count as "0"
  EXPECT_EQ(wide->rows[2], 0x8000);  // "1.0" counts as a 1
  // The 257th row of one stipple is dropped with a warning; the rows are emptied for the next one.
  int warnings = 0;
  for (const std::string& l : p.log) warnings += l == "WARNING> THERE ARE TOO MANY STIPPLE PATTERNS ...\n";
  EXPECT_EQ(warnings, 1);
  EXPECT_EQ(d->stipples.at("bare")->rows[0], 0x8000);
  EXPECT_EQ(d->stipples.at("bare")->rows[1], 0);
  EXPECT_EQ(tables.FindDisplayPacket("display", "A"), tables.FindDisplayPacket("display", "p"));
}

TEST(CadenceGrammar, WordsOfAnyLengthStayWhole) {
  CCadenceTables tables;
  const std::string name(3000, 'n');
  ASSERT_TRUE(Parse(tables, "layerDefinitions( techLayers( ( " + name + " 1 ) ) )").ok);
  EXPECT_NE(tables.FindLayer(name), nullptr);
  const std::string message = ErrorLine("layerDefinitions( techLayers( ( " + name + " ) ) )");
  EXPECT_NE(message.find("AT OR NEAR ')'"), std::string::npos);
}

TEST(CadenceGrammar, StackGrowsToItsLimit) {
  // Nested argument lists of a dropped class: each level holds one parser state.
  auto nested = [](int levels) {
    std::string text = "controls( techParams( ";
    text.append(size_t(levels), '(');
    text += " x ";
    text.append(size_t(levels), ')');
    text += " ) )";
    return text;
  };
  CCadenceTables tables;
  EXPECT_TRUE(Parse(tables, nested(200000)).ok);
  EXPECT_EQ(ErrorLine(nested(1000001)), "ERROR> 'parser stack overflow' AT OR NEAR '(' IN '1' LINE\n");
}

}  // namespace
}  // namespace translators::technology
