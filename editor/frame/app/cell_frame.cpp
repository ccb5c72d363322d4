#include "editor/frame/app/cell_frame.h"

#include <QCloseEvent>
#include <utility>

#include "editor/commands/command.h"
#include "editor/commands/command_host.h"
#include "editor/commands/command_interpreter.h"
#include "editor/database/cell.h"
#include "editor/frame/app/main_frame.h"
#include "editor/document/cell_doc.h"
#include "platform/base/log.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"

CCellFrame::CCellFrame(std::unique_ptr<CCellDoc> doc, const CEditorSettings* settings, QWidget* parent)
    : QMdiSubWindow(parent), doc_(std::move(doc)) {
  view_ = std::make_unique<CCellView>(doc_.get(), settings);
  widget_ = new CCellViewWidget(view_.get(), this);
  setWidget(widget_);
  setAttribute(Qt::WA_DeleteOnClose);
  connect(this, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates old_state, Qt::WindowStates now) {
    if (!view_ || !widget_) return;
    view_->SetResizeMode(NextResizeMode(view_->ResizeModeValue(), old_state, now));
    if (now & Qt::WindowActive) widget_->Canvas()->setFocus();
  });
  resize(640, 480);
}

CCellFrame::~CCellFrame() {
  // The widget's events need the view: take the widget out first, then the view, then the document.
  disconnect(this, nullptr, this, nullptr);
  delete widget_;
  widget_ = nullptr;
  view_.reset();
  if (doc_) doc_->OnCloseDocument();
  doc_.reset();
}

int CCellFrame::NextResizeMode(int current, Qt::WindowStates old_state, Qt::WindowStates now) {
  const bool was_max = old_state & Qt::WindowMaximized, is_max = now & Qt::WindowMaximized;
  if (is_max && !was_max) return kResizeMaximised;
  if (was_max && !is_max) return current == kResizeMaximised ? kResizeRestored : kResizeNormal;
  return current;
}

int CCellFrame::ConfirmClose() {
  // The document's own question: a "No" reloads the cell, so no discarded edit stays in memory.
  return doc_ ? doc_->CloseCell() : 1;
}

void CCellFrame::DeselectAllOnClose() {
  if (!doc_ || !doc_->GetTopCell() || !doc_->GetEditCell()) return;
  if (std::as_const(*doc_->GetEditCell()).Selection().GetSize() == 0) return;
  // The command word when something answers it; otherwise the document clears the selection itself. A
  // close never runs a word without a handler: its error box would answer something nobody asked.
  CCommandHost* host = CommandHost();
  CCommandInterpreter* interpreter = host ? host->GetInterpreter() : nullptr;
  const int code = interpreter ? interpreter->Resolve("deselectall") : -1;
  if (code >= 0 && interpreter->HasHandler(code)) {
    CCommand command;
    command.SetName("DeselectAll");
    interpreter->Execute(command);
    return;
  }
  doc_->DeselectAllObjects(0);
}

void CCellFrame::CloseWithoutPrompt() {
  prompted_ = true;
  close();
}

void CCellFrame::closeEvent(QCloseEvent* event) {
  if (!prompted_ && !ConfirmClose()) {
    event->ignore();
    return;
  }
  DeselectAllOnClose();
  if (CMainFrame* main = GetMainFrame()) main->StopAutoSaveFor(this);
  QMdiSubWindow::closeEvent(event);
}
