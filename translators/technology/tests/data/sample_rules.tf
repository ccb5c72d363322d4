; Technology file of the sample process.
controls(
 techParams(
  ( lambda 1.0 )
  ( minWidth 0.5 )
 )
)
layerDefinitions(
 techLayers(
 ;( LayerName  Layer#  Abbreviation )
 ;User-Defined Layers:
  ( poly        10      PO )
  ( metal1      20      M1 )
  ( via1        30      V1 )
  ( odd         300     OD )
 ;System-Reserved Layers:
  ( background  251     bg )
  ( select      252     sel )
  ( text        230     tx )
 )
 techPurposes(
  ( drawing     252     drw )
  ( pin         251     pin )
  ( net         253 )
 )
 techLayerPurposePriorities(
  ( poly drawing )
  ( metal1 drawing )
 )
 techDisplays(
  ( poly       drawing  polyAlias  t t t t t )
  ( metal1     drawing  metalPkt   t t t t t )
  ( metal1     pin      viaPkt     t t t t t )
  ( via1       drawing  noColorPkt t t t t t )
  ( background drawing  bgPkt      t t t t t )
  ( select     drawing  selPkt     t t t t t )
  ( ghost      drawing  polyPkt    t t t t t )
 )
)
layerRules(
 layerFunctions(
  ( "poly" "poly" )
 )
 streamLayers(
  ( ("poly" "drawing")     10  0  t )
  ( ("metal1" "drawing")   20  0  t )
  ( ("metal1" "pin")       21  1  t )
  ( ("via1" "drawing")     30  0  nil )
  ( ("metal1" "net")       22  0  t )
  ( ("Poly" "drawing")     11  0  t )
  ( via1                   31  2  t )
 )
 equivalentLayers(
  ( poly metal1 )
 )
)
physicalRules(
 spacingRules(
  ( minSpacing "poly" 0.6 )
 )
)
