/*
 * Moves private bytes, pictures and plain text through the application's clipboard. The
 * constructor ties the clipboard's change signal to a refresh of one cached flag, and the setters
 * refresh it themselves as well. Reading the bytes looks at the clipboard again instead of using
 * the flag. Without a clipboard object, reads come back empty and writes do nothing.
 */
#include "platform/ui/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "platform/ui/raster_painter.h"

namespace platform::ui {

CClipboard::CClipboard(const std::string& format) : mime_("application/x-kelvor-" + format) {
  if (QClipboard* cb = QGuiApplication::clipboard()) {
    connection_ = QObject::connect(cb, &QClipboard::dataChanged, [this] { Refresh(); });
  }
  Refresh();
}

// The handler captures this and was connected without a receiver object, so it must be cut here,
// or the next clipboard change would call into a destroyed object.
CClipboard::~CClipboard() { QObject::disconnect(connection_); }

void CClipboard::Refresh() {
  QClipboard* cb = QGuiApplication::clipboard();
  const QMimeData* data = cb ? cb->mimeData() : nullptr;
  has_data_ = data && data->hasFormat(QString::fromStdString(mime_));
}

void CClipboard::SetData(const std::string& bytes) {
  QClipboard* cb = QGuiApplication::clipboard();
  if (!cb) return;
  auto* data = new QMimeData;
  data->setData(QString::fromStdString(mime_), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  // The clipboard takes ownership of the data object, so it is not deleted here.
  cb->setMimeData(data);
  Refresh();
}

std::optional<std::string> CClipboard::GetData() const {
  QClipboard* cb = QGuiApplication::clipboard();
  const QMimeData* data = cb ? cb->mimeData() : nullptr;
  if (!data || !data->hasFormat(QString::fromStdString(mime_))) return std::nullopt;
  const QByteArray bytes = data->data(QString::fromStdString(mime_));
  // The length is passed along, so zero bytes inside the data survive.
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

void CClipboard::SetImage(const Bitmap& image) {
  if (QClipboard* cb = QGuiApplication::clipboard()) cb->setImage(ToQImage(image));
  Refresh();
}

std::optional<Bitmap> CClipboard::GetImage() const {
  QClipboard* cb = QGuiApplication::clipboard();
  if (!cb) return std::nullopt;
  const QImage img = cb->image();
  if (img.isNull()) return std::nullopt;
  return ToBitmap(img);
}

void SetClipboardText(const std::string& text) {
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(QString::fromStdString(text));
}

std::string ClipboardText() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  return clipboard ? clipboard->text().toStdString() : std::string();
}

}  // namespace platform::ui
