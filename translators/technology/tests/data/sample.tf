; Technology file of the sample process, without a stream table of its own.
controls(
 techParams(
  ( iccLayers 3 )
  ( lambda 1.0 )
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
 )
 techPurposes(
  ( drawing     252     drw )
  ( pin         251 )
 )
 techDisplays(
  ( poly       drawing  polyAlias  t t t t t )
  ( metal1     drawing  metalPkt   t t t t t )
  ( via1       drw      viaPkt     t t t t t )
  ( background drawing  bgPkt      t t t t t )
 )
)
controls(
 techParams(
  ( iccLayers 4 )
 )
)
prRoutingOffset(
 ( metal1 0.5 ) /* ) */
 ( via1 0.2 ) ) ; the section ends here
layerDefinitions(
 techDisplays(
  ( select     drawing  selPkt     t t t t t )
 )
)
