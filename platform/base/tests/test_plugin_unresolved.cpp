// A loadable library that needs a symbol nothing provides: loading it must fail at once.
extern "C" int SymbolThatNothingDefines();
extern "C" int CallsTheMissingSymbol() { return SymbolThatNothingDefines(); }
