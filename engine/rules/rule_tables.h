#pragma once
// The name and layer tables a deck fills: DELCEL, GROUND, POWER, EDTEXT, HEDTEXT and CELLBNDY names, the
// substrate, the connect-layer sequence and the text sequence, text layers with their ATTACH targets,
// temporary and identified-text layers, contact masters, back-annotation pairs and the output targets.
// Each operation checks its arguments against these tables and the engine layer table, reports what is
// wrong as a statement error (false) or warning (true, the offending part ignored), and records the rest.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/layers/deck_settings.h"

namespace engine {

struct ContactLayerRecord;

// A BACK-ANNOTATE-NET pair of engine layer indexes.
struct BackAnnotationPair {
  int16_t nodal_layer = -1;
  int16_t technology_layer = -1;
};

// Connection kinds of a contact-master entry.
constexpr int32_t kContactConnect = 3;
constexpr int32_t kContactSconnect = 4;

// Name lists.
bool AddDeletedCellName(const char* name);
bool AddEdtextFile(const char* file_name);
bool AddHedtextFile(const char* file_name);
// One name of a GROUND or POWER list, with an optional ":G" or ":P" suffix.
bool AddGroundNode(const char* word);
bool AddPowerNode(const char* word);
bool AddCellBoundaryLayer(const char* layer);

// Layers.
bool SetSubstrateLayer(const char* layer);
bool AddConnectLayer(const char* layer);
bool IsConnectLayer(const char* name);
void MarkConnectLayerUsed(const char* name);
// The position of a connect-layer sequence name (exact comparison), -1 when it is not in the sequence.
int ConnectLayerOrder(const char* layer);
struct ConnectOrderPair {
  int32_t value;
  int16_t layer_index;
};
// Higher connect-layer position first, layers outside the sequence last; an exchange sort whose order of
// ties is part of the listing.
void SortByConnectOrder(ConnectOrderPair* pairs, int count);
bool AddTextLayer(const char* layer);
bool DeclareAttach(const char* text_layer, const char* target);
const TextLayerRecord* FindTextLayerRecord(int layer_index);
// TEXTSEQUENCE: the names are entered from the last to the first.
bool SetTextSequence(int count, const char* const* names);
int FindTextSequenceIndex(const char* name);
bool DeclareTemporaryLayer(const char* layer);
bool DefineIdTextLayer(const char* source, const char* layer);
// CONNECT and SCONNECT: the layer of the two with the higher connect-layer position is the contact
// layer's master; a contact layer has one master.
bool RegisterContactMaster(int32_t kind, const char* first, const char* second, const char* contact);
void AddContactMasterRecord(ContactLayerRecord* record);
const ContactLayerRecord* FindContactMasterRecord(int contact_index);
// One (kind, lower layer) entry more; the entries grow without a fixed limit.
bool AppendContactEntry(ContactLayerRecord* record, int32_t kind, int16_t lower_layer);
bool AddBackAnnotation(const char* word, const char* technology_layer, const char* nodal_layer);
void AddBackAnnotationPair(const BackAnnotationPair& pair);

// Output targets. Two targets are one when their output files ("OUTPUT_" + cell name + layer number)
// are one without regard to case, so (X1, 2) and (X, 12) collide.
bool AddOutputEntry(const char* cell_name, int16_t layer_number, int16_t datatype);
bool IsOutputCellDefined(const char* cell_name, int layer_number);
// The case-folded output file key of a target.
std::string OutputFileKey(const char* cell_name, int layer_number);

}  // namespace engine
