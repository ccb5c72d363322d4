/*
 * Gives plug-in libraries and built-in modules one table of function pointers, and lets bindings
 * call through it with their own state. A module fills its table from static functions or from
 * library symbols; a binding asks the module for a state, makes it current before an operation and
 * then calls the entry. The current state is shared by all bindings on a module, and for the
 * keeper by all keeper modules, so it has to be selected anew for each operation. Bindings must be
 * destroyed before their module is unloaded.
 */
#include "editor/technology/hatch_module.h"

#include <cstring>
#include <string_view>

#include "editor/technology/hatch_setup.h"
#include "editor/technology/tech_services.h"
#include "platform/base/hatch_draw_host.h"
#include "platform/base/paths.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"

namespace {

// Built-in module 0 keeps a pattern's identifier and parameter text when its plug-in is not loaded, so
// the stipple list writes it back unchanged.
struct KeeperState {
  std::string identifier;
  std::string parameters;
  // The flags tell a state that has never taken a text from one holding empty parameters;
  // KeeperFreeze writes nothing until has_identifier is set.
  bool has_identifier = false;
  bool has_parameters = false;
};

// One current state shared by every keeper module, as a library would share it.
KeeperState* g_keeper_current = nullptr;
// Shared by the built-in modules and never written here: the setter ignores its argument, so the
// origin stays at 0, 0.
HatchOrigin g_builtin_origin = {0, 0};

int32_t* BuiltinClue(int32_t* version) { return version; }
void BuiltinVoid() {}
// The scale is in tenths, so 10 means 1.0; the setter reports the same value whatever it is given.
int32_t BuiltinScale() { return 10; }
int32_t BuiltinSetScale(int32_t) { return 10; }
int32_t BuiltinSetup(const HatchSetupHost*) { return HATCH_SETUP_CANCEL; }
HatchOrigin* BuiltinGetOrigin() { return &g_builtin_origin; }
const HatchOrigin* BuiltinSetOrigin(const HatchOrigin*) { return &g_builtin_origin; }
void BuiltinPolygon(HatchDraw*, const HatchPoint*, int32_t) {}
void BuiltinRectangle(HatchDraw*, int32_t, int32_t, int32_t, int32_t) {}

HatchStateBlackbox* KeeperNew(const HatchStateBlackbox* source) {
  auto* state = new KeeperState;
  // With a source the new state is a full copy; without one it stays empty, which is how
  // CHatchBinding::Create asks for it.
  if (source) *state = *static_cast<const KeeperState*>(source);
  return state;
}
void KeeperDelete(HatchStateBlackbox* state) {
  // Forgetting a deleted current state keeps later keeper calls from following a dangling pointer;
  // they then answer as if nothing were selected.
  if (state == g_keeper_current) g_keeper_current = nullptr;
  delete static_cast<KeeperState*>(state);
}
HatchStateBlackbox* KeeperGet() { return g_keeper_current; }
HatchStateBlackbox* KeeperSet(HatchStateBlackbox* state) {
  KeeperState* before = g_keeper_current;
  g_keeper_current = static_cast<KeeperState*>(state);
  return before;
}
const char* KeeperIdentifier() {
  // The pointer refers to the state's own string, so it lasts only until that state is melted
  // again or deleted; callers copy it at once.
  return g_keeper_current && g_keeper_current->has_identifier ? g_keeper_current->identifier.c_str() : "";
}

// Writes `text` into the buffer the way a plug-in does: cut to fit, always terminated.
int32_t CopyOut(const std::string& text, char* buffer, int32_t size) {
  if (buffer && size > 0) {
    size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  // Returns the full length even when the text was cut, so the caller can see how much room is
  // needed: "abcdef" into 4 bytes stores "abc" plus the terminator and returns 6.
  return static_cast<int32_t>(text.size());
}

int32_t KeeperFreeze(char* buffer, int32_t size) {
  if (!g_keeper_current || !g_keeper_current->has_identifier) {
    if (buffer && size > 0) buffer[0] = '\0';
    return 0;
  }
  const KeeperState& s = *g_keeper_current;
  // Identifier "dots" with parameters "5 45" gives "[ dots 5 45 ]", the form KeeperMelt reads
  // back.
  std::string text = s.has_parameters ? "[ " + s.identifier + " " + s.parameters + " ]"
                                      : "[ " + s.identifier + " ]";
  return CopyOut(text, buffer, size);
}

// A newline is left out on purpose of this set: skipping blanks must not run into the next line,
// and the parser tests for it separately.
bool IsWordBreak(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// "[ identifier parameters... ]": the identifier and the text up to the first "]" (trailing blanks
// dropped) are kept.
int32_t KeeperMelt(const char* text) {
  if (!text) return 0;
  std::string_view rest(text);
  auto skip_blanks = [&] {
    while (!rest.empty() && IsWordBreak(rest.front())) rest.remove_prefix(1);
  };
  // Returns the characters up to the next blank or newline and advances `rest` past them; the
  // result is empty at the end of the line or text.
  auto next_word = [&]() -> std::string_view {
    skip_blanks();
    size_t n = 0;
    while (n < rest.size() && !IsWordBreak(rest[n]) && rest[n] != '\n') ++n;
    std::string_view word = rest.substr(0, n);
    rest.remove_prefix(n);
    return word;
  };
  // The bracket must stand as a word of its own, so "[dots 5 ]" is refused because its first word
  // is "[dots".
  if (next_word() != "[") return 0;
  std::string_view identifier = next_word();
  if (identifier.empty()) return 0;
  skip_blanks();
  if (rest.empty() || rest.front() == '\n') return 0;
  // The closing bracket has to come before any newline. For "[ dots 5 45 ]", `rest` is now "5 45
  // ]", `close` is 5 and the parameters become "5 45" once the trailing blank is dropped.
  size_t close = rest.find_first_of("]\n");
  if (close == std::string_view::npos || rest[close] != ']') return 0;
  std::string_view parameters = rest.substr(0, close);
  while (!parameters.empty() && IsWordBreak(parameters.back())) parameters.remove_suffix(1);
  // The state is written only after the whole text has parsed, so a refused text leaves the
  // earlier contents in place. The views point into the caller's buffer and are therefore copied
  // into strings.
  if (g_keeper_current) {
    g_keeper_current->identifier = std::string(identifier);
    g_keeper_current->has_identifier = true;
    g_keeper_current->parameters = std::string(parameters);
    g_keeper_current->has_parameters = true;
  }
  return 1;
}

// Modules 1 and 2 have no state, so their bindings hold a null one and HasState() is false for
// them.
HatchStateBlackbox* NoStateNew(const HatchStateBlackbox*) { return nullptr; }
void NoStateDelete(HatchStateBlackbox*) {}
HatchStateBlackbox* NoStateGet() { return nullptr; }
HatchStateBlackbox* NoStateSet(HatchStateBlackbox*) { return nullptr; }
const char* NoIdentifier() { return ""; }
int32_t NoFreeze(char* buffer, int32_t size) {
  if (buffer && size > 0) buffer[0] = '\0';
  return 0;
}
// Accepts whatever text it gets and keeps none of it.
int32_t AcceptMelt(const char*) { return 1; }

template <typename Fn>
bool Bind(CTechLibrary* library, const char* name, Fn* out) {
  *out = reinterpret_cast<Fn>(library->Symbol(name));
  return *out != nullptr;
}

}  // namespace

CHatchModule::CHatchModule() = default;

CHatchModule::~CHatchModule() { Unload(); }

int CHatchModule::InitBuiltIn(int type) {
  // Checked before anything is touched, since `type` also decides which state functions are bound.
  if (type < 0 || type > 2) return 2;
  Entries e;
  e.clue = nullptr;  // never called for built-ins
  e.reset = BuiltinVoid;
  e.setup = BuiltinSetup;
  e.get_scale10 = BuiltinScale;
  e.set_scale10 = BuiltinSetScale;
  e.get_origin = BuiltinGetOrigin;
  e.set_origin = BuiltinSetOrigin;
  e.polygon = BuiltinPolygon;
  e.rectangle = BuiltinRectangle;
  if (type == 0) {
    e.new_state = KeeperNew;
    e.delete_state = KeeperDelete;
    e.get_state = KeeperGet;
    e.set_state = KeeperSet;
    e.get_identifier = KeeperIdentifier;
    e.freeze = KeeperFreeze;
    e.melt = KeeperMelt;
  } else {
    e.new_state = NoStateNew;
    e.delete_state = NoStateDelete;
    e.get_state = NoStateGet;
    e.set_state = NoStateSet;
    e.get_identifier = NoIdentifier;
    e.freeze = NoFreeze;
    e.melt = AcceptMelt;
  }
  (void)BuiltinClue;
  // The table is complete before it is published. No library is held, so IsPlugin() stays false
  // and the painter overloads of the bindings return without drawing.
  entries_ = e;
  builtin_type_ = type;
  return 0;
}

int CHatchModule::Load(const std::string& path) {
  // Any held library blocks a new load, including one kept after kBadInterface; Unload must come
  // first.
  if (library_) return kAlreadyLoaded;
  std::string error;
  library_ = CTechLibrary::Open(path, &error);
  if (!library_) return kNotLoadable;
  path_ = path;
  // Entries are collected in a local table, so a failure below leaves entries_ unchanged and no
  // half-bound module can be called.
  Entries e;
  if (!Bind(library_, "HatchModule_Clue", &e.clue)) return kBadInterface;
  int32_t version = 0;
  e.clue(&version);
  // The version is checked before the other entries are bound, so an old library gets the message
  // box rather than a silent refusal for a missing entry.
  if (version <= HATCH_INTERFACE_OLDEST_REFUSED) {
    std::string text = platform::StrFormat(
        "A previous version of %s is found.\n\nPlease remove this file and install V6.x hatch "
        "modules\n\nin the BIN\\HATCHES directory.",
        platform::PathFileName(path).c_str());
    platform::ShowMessageBox(text, "Hatch DLL Version Mismatch", platform::MessageIcon::kStop,
                             platform::MessageButtons::kOk);
    return kBadInterface;
  }
  // The chain stops at the first missing symbol. Symbols are matched by name alone; the cast in
  // Bind cannot check a function's signature.
  bool all = Bind(library_, "HatchModule_NewStateBlackbox", &e.new_state) &&
             Bind(library_, "HatchModule_DeleteStateBlackbox", &e.delete_state) &&
             Bind(library_, "HatchModule_GetStateBlackbox", &e.get_state) &&
             Bind(library_, "HatchModule_SetStateBlackbox", &e.set_state) &&
             Bind(library_, "HatchModule_GetIdentifier", &e.get_identifier) &&
             Bind(library_, "HatchModule_Reset", &e.reset) &&
             Bind(library_, "HatchModule_Freeze", &e.freeze) &&
             Bind(library_, "HatchModule_Melt", &e.melt) &&
             Bind(library_, "HatchModule_Setup", &e.setup) &&
             Bind(library_, "HatchModule_GetScale10", &e.get_scale10) &&
             Bind(library_, "HatchModule_SetScale10", &e.set_scale10) &&
             Bind(library_, "HatchModule_GetOrigin", &e.get_origin) &&
             Bind(library_, "HatchModule_SetOrigin", &e.set_origin) &&
             Bind(library_, "HatchModule_Polygon", &e.polygon) &&
             Bind(library_, "HatchModule_Rectangle", &e.rectangle);
  if (!all) return kBadInterface;
  entries_ = e;
  return kLoaded;
}

void CHatchModule::Unload() {
  // The pointers lead into the library's code, so they are cleared before the library is released.
  // A built-in module loses its table here too.
  entries_ = Entries();
  delete library_;
  library_ = nullptr;
}

std::string CHatchModule::Identifier() const {
  if (!entries_.get_identifier) return "";
  // Called without selecting a state; on the keeper module the answer therefore depends on
  // whichever state is current. CHatchBinding::GetIdentifier selects its own first.
  const char* id = entries_.get_identifier();
  return id ? id : "";
}

CHatchBinding::~CHatchBinding() { Destroy(); }

void CHatchBinding::Create(CHatchModule* module) {
  Destroy();
  module_ = module;
  // The null source requests a default state. A null module leaves the binding unbound, and its
  // operations then return their fallback values.
  if (module_ && module_->Table().new_state) state_ = module_->Table().new_state(nullptr);
}

void CHatchBinding::Destroy() {
  // The state goes back to the module that allocated it, since only that module knows its real
  // type. Clearing both pointers afterwards makes a second call harmless.
  if (module_ && state_ && module_->Table().delete_state) module_->Table().delete_state(state_);
  state_ = nullptr;
  module_ = nullptr;
}

void CHatchBinding::Select() const {
  // A null state is passed on as well. The previously current state is not restored, which is why
  // each operation selects again.
  if (module_ && module_->Table().set_state) module_->Table().set_state(state_);
}

template <typename Fn>
Fn CHatchBinding::Entry(Fn CHatchModule::Entries::*entry) const {
  // `entry` is a pointer to a member of the table, so one helper serves entries of every
  // signature; the caller gets a typed function pointer to test and call.
  if (!module_ || !(module_->Table().*entry)) return nullptr;
  Select();
  return module_->Table().*entry;
}

std::string CHatchBinding::GetIdentifier() const {
  auto get_identifier = Entry(&CHatchModule::Entries::get_identifier);
  if (!get_identifier) return "";
  const char* id = get_identifier();
  return id ? id : "";
}

std::string CHatchBinding::Freeze() const {
  auto freeze = Entry(&CHatchModule::Entries::freeze);
  if (!freeze) return "";
  char buffer[HATCH_FREEZE_BUFFER];
  int32_t n = freeze(buffer, sizeof buffer);
  if (n <= 0) return "";
  // The result counts the full text without its terminator, so a value equal to the buffer size
  // already means the text was cut.
  if (n < static_cast<int32_t>(sizeof buffer)) return std::string(buffer, static_cast<size_t>(n));
  // A longer form than promised: ask again with room for all of it.
  std::string big(static_cast<size_t>(n) + 1, '\0');
  // The second call is a separate operation on the module, so the state is made current again.
  Select();
  int32_t m = freeze(big.data(), n + 1);
  // Trims the spare terminator byte and limits the length to what was allocated, even if the
  // second call reports more or a negative count.
  big.resize(static_cast<size_t>(std::max(0, std::min(m, n))));
  return big;
}

int CHatchBinding::Melt(const std::string& text) {
  auto melt = Entry(&CHatchModule::Entries::melt);
  // A binding without this entry answers 0, the same value KeeperMelt gives for refused text.
  return melt ? melt(text.c_str()) : 0;
}

int CHatchBinding::Setup(const HatchSetupHost* host) {
  auto setup = Entry(&CHatchModule::Entries::setup);
  return setup ? setup(host) : HATCH_SETUP_CANCEL;
}

int CHatchBinding::Setup() { return Setup(GetHatchSetupHost()); }

int CHatchBinding::SetScale10(int scale10) {
  auto set_scale10 = Entry(&CHatchModule::Entries::set_scale10);
  return set_scale10 ? set_scale10(scale10) : 10;
}

HatchOrigin CHatchBinding::SetOrigin(const HatchOrigin& origin) {
  HatchOrigin before = {0, 0};
  auto set_origin = Entry(&CHatchModule::Entries::set_origin);
  if (!set_origin) return before;
  const HatchOrigin* previous = set_origin(&origin);
  // The returned pointer belongs to the module, so the value is copied rather than handed on; a
  // null one yields 0, 0.
  if (previous) before = *previous;
  return before;
}

void CHatchBinding::Polygon(HatchDraw* table, const HatchPoint* points, int32_t count) {
  // Fewer than two points never reach the module, nor does a missing drawing table.
  if (!table || count < 2) return;
  if (auto polygon = Entry(&CHatchModule::Entries::polygon)) polygon(table, points, count);
}

void CHatchBinding::Rectangle(HatchDraw* table, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (!table) return;
  if (auto rectangle = Entry(&CHatchModule::Entries::rectangle)) rectangle(table, x1, y1, x2, y2);
}

void CHatchBinding::Polygon(platform::Painter& painter, const HatchPoint* points, int32_t count) {
  // Testing Draws() first avoids setting up a drawing host for the built-in modules, whose polygon
  // entry does nothing.
  if (!Draws() || count < 2) return;
  platform::CHatchDrawHost host(painter);
  Polygon(host.Table(), points, count);
}

void CHatchBinding::Rectangle(platform::Painter& painter, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (!Draws()) return;
  // The host lives until the end of this function, so its table is valid only during the call
  // below.
  platform::CHatchDrawHost host(painter);
  Rectangle(host.Table(), x1, y1, x2, y2);
}
