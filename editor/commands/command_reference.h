#pragma once
// The command reference the Help command prints: one text compiled into the program
// (data/command_reference.txt) describing every command group and command. Group headers read
// "^[Name]:description", entries "+[Name][alias]...:" followed by the lines "DETAIL:", "USAGE:" (forms
// introduced by "$"), "PARAMETERS:" (name and description after each "@"; a description's "|" splits
// off value and meaning pairs), "NOTES:" and "EX.:" (examples introduced by "$"). One reference is made
// per Help command; names are bracketed words matched without regard to case.

#include <string>
#include <string_view>

class CCommandReference {
 public:
  // Takes the compiled text ("Warning>  No information for this command.\r\n" when it is empty).
  CCommandReference();
  // A reference over another text (tests).
  explicit CCommandReference(std::string text) : text_(std::move(text)) {}

  void SetName(std::string_view name) { name_ = name; }
  // "name - description" per group; 0 with "ERROR>  There is no command.\r\n" when the text has none.
  int ListGroups() const;
  // The group's header and one line per command; 0 when the name is not found.
  int ShowGroup() const;
  // The entry in full, or for an alias the entry through "?" (the Help command); 0 when not found.
  int ShowCommand() const;
  // The first position of `pattern` at or after `start`, letter case ignored; -1 when none.
  static long FindNoCase(std::string_view text, std::string_view pattern, size_t start);
  // One of the nine group names, letter case ignored.
  static bool IsGroupName(std::string_view name);
  const std::string& Text() const { return text_; }

 private:
  int NotFound() const;
  std::string text_;
  std::string name_;
};
