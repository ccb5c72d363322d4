layerDefinitions(
 techLayers(
  ( poly 10 PO )
  ( metal1 20 M1 $ )
 )
)
