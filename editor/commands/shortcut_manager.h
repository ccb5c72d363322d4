#pragma once
// Key bindings and key macros. Every key combination can be bound to an entry of a fixed command table
// (which fires the frame command of the entry, or runs its word) or to a key macro, a named list of
// command lines. The bindings persist in key definition files ("shortcutpro.key"), which also come in
// an older form with old command names. Keys are the 16-bit virtual-key codes the files store.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CCommandInterpreter;

// Modifier mask bits of a key.
enum KeyModifier : int { kKeyShift = 1, kKeyCtrl = 2, kKeyAlt = 4 };

struct ShortcutCommand {
  int code;      // the keyword code of the command
  int frame_id;  // the frame's menu or toolbar command, -1 for none
  const char* name;
};

struct CKeyBinding {
  uint16_t key = 0;
  uint16_t modifiers = 0;
  int code = -1;
};

struct CKeyMacro {
  std::string name;
  uint16_t key = 0;  // 0: no key
  uint16_t modifiers = 0;
  std::vector<std::string> lines;
};

// What the manager asks of the main frame.
class CShortcutFrame {
 public:
  virtual ~CShortcutFrame() = default;
  // Fires a frame command as its menu item does: nonzero when something handled it.
  virtual int FireFrameCommand(int frame_id) = 0;
  // Null without an interpreter.
  virtual CCommandInterpreter* ShortcutInterpreter() = 0;
};

class CShortcutManager {
 public:
  explicit CShortcutManager(CShortcutFrame* frame = nullptr) : frame_(frame) {}
  CShortcutManager(const CShortcutManager&) = delete;
  CShortcutManager& operator=(const CShortcutManager&) = delete;

  // --- the tables ---
  static const std::vector<ShortcutCommand>& CommandTable();
  // -1 (or an empty text) when there is no such entry; names compare without case.
  static int CommandNameToCode(std::string_view name);
  static std::string CommandCodeToName(int code);
  static int CommandCodeToId(int code);
  static int CommandNameToId(std::string_view name);
  static int CommandIdToCode(int frame_id);
  // 0 for an unknown name; an empty text for a code without a name.
  static int KeyNameToCode(std::string_view name);
  static std::string KeyCodeToName(int key);
  // "Ctrl+Shift+A", "Alt+Backspace", "F5".
  static std::string KeyText(int key, int modifiers);

  // --- keys ---
  // Nonzero when the key was used: a frame command fired, a command word run, or a key macro run. A key
  // bound to QuickRotate is left to the placement tools (0).
  int HandleKey(int key, int modifiers);
  // 0 when no key macro has the key; otherwise its lines run until one fails, and 1.
  int RunKeyMacro(int key, int modifiers);
  std::string FindCommandForKey(int key, int modifiers) const;
  int GetCommandIdForKey(int key, int modifiers) const;
  // The command of the key's binding, else the name of the key's macro, else "".
  std::string DescribeKeyAssignment(int key, int modifiers) const;
  std::vector<std::string> GetKeyTextsForCommand(std::string_view name) const;
  std::string GetKeyTextForCommandId(int frame_id) const;

  // --- editing ---
  void AddBinding(int key, int modifiers, std::string_view command);
  void RemoveBinding(int key, int modifiers, std::string_view command);
  void AddKeyMacro(const std::string& name);
  void RemoveKeyMacro(std::string_view name);
  CKeyMacro* FindKeyMacro(std::string_view name);
  std::vector<std::string> GetKeyMacroNames() const;
  const std::vector<CKeyBinding>& Bindings() const { return bindings_; }
  const std::vector<std::unique_ptr<CKeyMacro>>& KeyMacros() const { return macros_; }
  // Replaces both lists by the built-in bindings; the modified flag stays.
  int LoadBuiltInKeys();
  bool IsModified() const { return modified_ != 0; }
  void SetModified() { modified_ = 1; }

  // --- key definition files ---
  // 1 when the whole file was read. An unopenable file changes nothing; at the first bad line a box
  // says which and what was read before stays.
  int LoadKeyFile(const std::string& path);
  int SaveKeyFile(const std::string& path) const;
  // The user's own "shortcutpro.key" when there is one, else the data folder's; the built-in keys when
  // neither reads.
  int LoadDefaultFile();
  // Writes the user's own copy.
  int SaveDefaultFile() const;
  static std::string UserKeyFilePath();
  static std::string DataKeyFilePath();
  static std::string TranslateOldCommandName(std::string_view name);
  static std::string TranslateOldCommandLine(std::string_view line);

 private:
  const CKeyBinding* FindBinding(int key, int modifiers) const;
  const CKeyMacro* FindMacroForKey(int key, int modifiers) const;
  void Clear();
  int ReadNewForm(const std::vector<std::string>& lines, size_t* next);
  int ReadOldForm(const std::string& text);
  int ReadMacroSection(const std::vector<std::string>& lines, size_t from);

  CShortcutFrame* frame_;
  std::vector<CKeyBinding> bindings_;
  std::vector<std::unique_ptr<CKeyMacro>> macros_;
  int modified_ = 0;
};

inline constexpr char kKeyFileName[] = "shortcutpro.key";
