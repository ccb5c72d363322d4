#pragma once
// The electrical rule checks: a flag per node over the node range of the layers an ERC step reads (-1 a
// candidate, 1 marked by the running check, 0 dropped). Each check marks nodes by a condition on their
// net-file pairs or their labels and then merges: the selection becomes what it marked among the previous
// candidates. LCONNECT, PROBE, SHORT PATH, OPEN PATH and PATHCHK start from every node; ECONNECT, NDCOUNT
// and ELCOUNT narrow the current selection. A node outside the range has no flag: it is never selected.
//
// Labels ("9PAD") are matched by MatchNetName (a power rule name matches every "*:P" label, a ground name
// every "*:G" one); a label's node counts with every node virtual wiring joins it to, the class of a node
// being the second node of its first label.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class CEdgeBufDiskQ;

// The ERC state of the run's current cell.
struct CErcState {
  int32_t range_min = 2147483646;
  int32_t range_max = -2147483646;
  std::vector<int32_t> flags;  // one per node of the range once set; empty: no table
  int32_t trapezoid_number = 1;
  // The node range of the last PATHCHK construction ("REL" holds one entry per node of it).
  bool path_built = false;
  int32_t path_min = 0;
  int32_t path_max = -1;
  // The collection and reading queues of the output.
  std::unique_ptr<CEdgeBufDiskQ> collection;
  std::unique_ptr<CEdgeBufDiskQ> reading;
  // The pairs and labelled trapezoids of the short-path search (short_path.cpp).
  std::shared_ptr<void> short_path;
  ~CErcState();
};

CErcState& ErcState();

// ">> INITIALIZE THE ERC CHECK MODULE": empties the range, forgets the flags.
bool InitErcModule();
// "   READ THE '%s' EDGE FILE": widens the range by the first id of every edge of the layer.
bool ReadErcEdgeFile(const char* layer);
// "   SET THE ERC FLAGS": every node of the range a candidate (an empty range gives no table).
bool SetErcFlags();
// "   RESET THE ERC FLAGS": every flag -1.
bool ResetErcFlags();
// "   MERGE THE ERC FLAGS": -1 becomes 0, then 1 becomes -1.
void MergeErcFlags();
void MarkErcNode(int32_t node);
void ClearErcNode(int32_t node);
bool IsErcNodeSelected(int32_t node);

// 3 <, 4 <=, 5 =, 6 !=, 7 >, 8 >= of count against n; any other code false.
bool CompareCount(int code, int64_t n, int64_t count);

// mode 1 CONN, 2 DISC.
bool ErcEconnect(const char* net, int mode, const char* label, const char* labels);
bool ErcNdcount(const char* net, int comparison, int32_t n, const char* labels);
bool ErcLconnect(int mode, const char* label, const char* labels);
bool ErcElcount(const char* net, int comparison, int32_t n, const char* labels);
bool ErcOpenPath(const char* labels);
bool ErcShortPath(const char* labels);
bool ErcProbe(const char* label, const char* labels);

}  // namespace engine
