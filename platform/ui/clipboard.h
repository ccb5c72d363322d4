#pragma once
// The clipboard: the suite's private format (raw bytes under a MIME type of our own, so other programs
// leave it alone) and pictures. Whether private data is there is cached from the clipboard's change
// signal, so a Paste command's enable predicate stays cheap.

#include <QObject>
#include <optional>
#include <string>

#include "platform/base/painter.h"

namespace platform::ui {

class CClipboard {
 public:
  // `format` names the private format ("VEDUVAVUDA"); its MIME type is "application/x-kelvor-<format>".
  explicit CClipboard(const std::string& format);
  ~CClipboard();
  CClipboard(const CClipboard&) = delete;
  CClipboard& operator=(const CClipboard&) = delete;

  const std::string& MimeType() const { return mime_; }
  void SetData(const std::string& bytes);
  std::optional<std::string> GetData() const;
  bool HasData() const { return has_data_; }

  void SetImage(const Bitmap& image);
  std::optional<Bitmap> GetImage() const;

 private:
  void Refresh();
  std::string mime_;
  bool has_data_ = false;
  QMetaObject::Connection connection_;
};

// Plain text for other programs (a value copied from a list); the clipboard's text now.
void SetClipboardText(const std::string& text);
std::string ClipboardText();

}  // namespace platform::ui
