/*
 * Edits toolbars as plain lists of command ids, where 0 stands for a separator, and builds the Qt
 * actions from them. Edits by position go through ButtonActions, which leaves out the
 * quick-customise drop-down, so an index means the same button in Buttons, AddButton,
 * RemoveButton, MoveButton and DropTarget. The mouse filter, the drop-down menu and Restore all
 * end in these editing methods. Standard bars have to be registered with AddStandard before
 * Restore, EnableQuickCustomize or SetLook run, since those walk only the bars known at that
 * moment.
 */
#include "platform/ui/toolbar_set.h"

#include <QApplication>
#include <QMouseEvent>
#include <QToolButton>
#include <algorithm>

#include "platform/base/text.h"

namespace platform::ui {

namespace {

// Marks the quick-customise drop-down at a bar's end, which is no button of the bar.
constexpr char kDropDownProperty[] = "quickCustomizeDropDown";

// More buttons than a bar could show is a damaged value.
constexpr size_t kMaxButtons = 500;

std::string JoinIds(const std::vector<int>& ids) {
  std::string out;
  for (int id : ids) out += (out.empty() ? "" : ",") + std::to_string(id);
  return out;
}

// Reads back what JoinIds writes. Pieces that do not parse and negative numbers are dropped one by
// one, so "12,-3,0,7" gives 12, 0, 7. Reading stops once kMaxButtons ids are held.
std::vector<int> SplitIds(const std::string& text) {
  std::vector<int> ids;
  size_t p = 0;
  while (p < text.size() && ids.size() < kMaxButtons) {
    size_t end = text.find(',', p);
    if (end == std::string::npos) end = text.size();
    if (auto v = ParseInt32(TrimBlanks(std::string_view(text).substr(p, end - p))); v && *v >= 0) ids.push_back(*v);
    p = end + 1;
  }
  return ids;
}

}  // namespace

// Watches every mouse press of the application for an Alt press on a button of the set, and the release
// that ends its drag. Presses elsewhere pass untouched.
class CToolbarSet::QuickCustomizeFilter : public QObject {
 public:
  explicit QuickCustomizeFilter(CToolbarSet* set) : set_(set) { qApp->installEventFilter(this); }
  ~QuickCustomizeFilter() override { qApp->removeEventFilter(this); }

  // A drag runs from the Alt press that sets from_ and index_ to the next button release.
  // Returning true swallows the event, so the button does not fire its command; without a drag,
  // moves and releases pass through.
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove)
      return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (type == QEvent::MouseButtonPress) {
      if (mouse->button() != Qt::LeftButton || !(mouse->modifiers() & Qt::AltModifier)) return false;
      auto* button = qobject_cast<QToolButton*>(watched);
      auto* bar = button ? qobject_cast<QToolBar*>(button->parentWidget()) : nullptr;
      const std::vector<QToolBar*> bars = set_->Bars();
      if (!bar || std::find(bars.begin(), bars.end(), bar) == bars.end()) return false;
      // The drop-down is a QToolButton on the bar too, but ButtonActions omits it, so an Alt press
      // on it finds no match and passes on.
      const QList<QAction*> actions = ButtonActions(bar);
      for (int i = 0; i < actions.size(); ++i) {
        if (bar->widgetForAction(actions[i]) == button) {
          from_ = bar;
          index_ = i;
          return true;  // the button is carried, not pressed
        }
      }
      return false;
    }
    if (!from_) return false;
    if (type == QEvent::MouseMove) return true;
    QToolBar* from = from_;
    // Cleared before the move, so the drag is over whatever MoveButton returns.
    from_ = nullptr;
    const auto [to, position] = set_->DropTarget(mouse->globalPosition().toPoint());
    set_->MoveButton(from, index_, to, position);
    return true;
  }

 private:
  CToolbarSet* set_;
  QToolBar* from_ = nullptr;
  int index_ = -1;
};

// A negative slot count is taken as 0. The number of slots stays fixed from here on; a null entry
// is a free slot.
CToolbarSet::CToolbarSet(QMainWindow* window, CCommandTable* table, int user_slots)
    : window_(window), table_(table), user_(size_t(std::max(user_slots, 0)), nullptr) {}

// Defaulted here because unique_ptr needs the complete QuickCustomizeFilter to destroy it, and the
// header only declares that class.
CToolbarSet::~CToolbarSet() = default;

// The buttons present at this call become the defaults, so it must come before any user change to
// the bar. Each action has to carry its command id as its data.
void CToolbarSet::AddStandard(QToolBar* bar) {
  if (!bar) return;
  std::vector<int> ids;
  for (QAction* a : bar->actions()) {
    const int id = a->isSeparator() ? 0 : a->data().toInt();
    ids.push_back(id);
    if (id) SetCommandText(id, a->text().toStdString());
  }
  standard_.emplace_back(bar, std::move(ids));
}

// The first text given for an id wins; later calls for the same id change nothing.
void CToolbarSet::SetCommandText(int id, const std::string& text) {
  for (auto& t : texts_)
    if (t.first == id) return;
  texts_.emplace_back(id, text);
}

std::string CToolbarSet::CommandText(int id) const {
  for (const auto& t : texts_)
    if (t.first == id) return t.second;
  for (const Category& c : categories_)
    for (const Command& command : c.commands)
      if (command.id == id) return command.text;
  return "";
}

// Free slots are skipped, so a position in this list is not a slot number.
std::vector<QToolBar*> CToolbarSet::Bars() const {
  std::vector<QToolBar*> bars;
  for (const auto& s : standard_) bars.push_back(s.first);
  for (QToolBar* u : user_)
    if (u) bars.push_back(u);
  return bars;
}

bool CToolbarSet::IsStandard(const QToolBar* bar) const {
  return std::any_of(standard_.begin(), standard_.end(), [bar](const auto& s) { return s.first == bar; });
}

QToolBar* CToolbarSet::UserToolbar(int n) const {
  return n >= 0 && n < int(user_.size()) ? user_[size_t(n)] : nullptr;
}

std::string CToolbarSet::UserObjectName(int n) { return "UserToolbar" + std::to_string(n); }

int CToolbarSet::CreateUserToolbar(const std::string& name) {
  // Only the first free slot is tried: a name refused there would be refused in any other slot as
  // well.
  for (size_t n = 0; n < user_.size(); ++n)
    if (!user_[n]) return CreateUserToolbarAt(int(n), name) ? int(n) : -1;
  return -1;
}

// Fails on a taken slot, a blank name, or a title that any bar, standard ones included, already
// has when case is ignored. The object name comes from the slot and not the title, so renaming
// leaves the profile keys unchanged.
bool CToolbarSet::CreateUserToolbarAt(int n, const std::string& name) {
  const std::string trimmed(TrimBlanks(name));
  if (n < 0 || n >= int(user_.size()) || user_[size_t(n)] || trimmed.empty()) return false;
  for (QToolBar* bar : Bars())
    if (EqualsNoCase(bar->windowTitle().toStdString(), trimmed)) return false;
  auto* bar = new QToolBar(QString::fromStdString(trimmed), window_);
  bar->setObjectName(QString::fromStdString(UserObjectName(n)));
  window_->addToolBar(bar);
  user_[size_t(n)] = bar;
  ApplyLookTo(bar);
  if (quick_) ShowDropDown(bar, true);
  return true;
}

bool CToolbarSet::RenameUserToolbar(int n, const std::string& name) {
  QToolBar* bar = UserToolbar(n);
  const std::string trimmed(TrimBlanks(name));
  if (!bar || trimmed.empty()) return false;
  for (QToolBar* other : Bars())
    if (other != bar && EqualsNoCase(other->windowTitle().toStdString(), trimmed)) return false;
  bar->setWindowTitle(QString::fromStdString(trimmed));
  return true;
}

bool CToolbarSet::DeleteUserToolbar(int n) {
  QToolBar* bar = UserToolbar(n);
  if (!bar) return false;
  // The slot is freed first, so Bars() no longer lists the bar when it is destroyed.
  user_[size_t(n)] = nullptr;
  window_->removeToolBar(bar);
  delete bar;
  return true;
}

std::vector<int> CToolbarSet::Buttons(const QToolBar* bar) const {
  std::vector<int> ids;
  if (!bar) return ids;
  for (QAction* a : ButtonActions(bar)) ids.push_back(a->isSeparator() ? 0 : a->data().toInt());
  return ids;
}

QAction* CToolbarSet::MakeButton(QToolBar* bar, int id, QAction* before) {
  // A doubled ampersand is parked as \x01 while the single mnemonic marks are removed, then comes
  // back as one: "Cut && &Paste" becomes "Cut & Paste". A command without text shows its id.
  const QString text = QString::fromStdString(CommandText(id)).replace("&&", "\x01").remove('&').replace("\x01", "&");
  auto* a = new QAction(text.isEmpty() ? QString::number(id) : text, bar);
  a->setToolTip(a->text());
  a->setData(id);
  // With no button to go before, the new one goes before the drop-down, which thus stays last. If
  // there is no drop-down either, the null makes Qt append.
  bar->insertAction(before ? before : DropDownAction(bar), a);
  if (table_) table_->Bind(id, a);
  // The tool button exists only once the action is on the bar, so the raised look is set after the
  // insertion.
  if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a))) button->setAutoRaise(!look_.look_2000);
  return a;
}

bool CToolbarSet::AddButton(QToolBar* bar, int id, int position) {
  const std::vector<QToolBar*> bars = Bars();
  if (!bar || id <= 0 || std::find(bars.begin(), bars.end(), bar) == bars.end()) return false;
  const QList<QAction*> actions = ButtonActions(bar);
  // A position outside the present buttons, not just -1, means the end.
  QAction* before = position >= 0 && position < actions.size() ? actions[position] : nullptr;
  MakeButton(bar, id, before);
  if (table_) table_->UpdateActions();
  return true;
}

bool CToolbarSet::AddSeparator(QToolBar* bar, int position) {
  if (!bar) return false;
  const QList<QAction*> actions = ButtonActions(bar);
  // Passing null to insertSeparator would put the separator behind the drop-down, hence the
  // fallback to its action.
  QAction* before = position >= 0 && position < actions.size() ? actions[position] : DropDownAction(bar);
  bar->insertSeparator(before);
  return true;
}

bool CToolbarSet::RemoveButton(QToolBar* bar, int index) {
  if (!bar) return false;
  const QList<QAction*> actions = ButtonActions(bar);
  if (index < 0 || index >= actions.size()) return false;
  QAction* a = actions[index];
  bar->removeAction(a);
  // Actions made by MakeButton and separators made by the bar are its children and die here. An
  // action owned by something else is only taken off the bar.
  if (a->parent() == bar) delete a;
  return true;
}

// Removes from the front until no button is left, keeping the drop-down, then builds new actions
// from the ids. The command table is updated once at the end and not per button.
void CToolbarSet::SetButtons(QToolBar* bar, const std::vector<int>& ids) {
  while (!ButtonActions(bar).isEmpty()) RemoveButton(bar, 0);
  for (int id : ids) {
    if (id == 0)
      AddSeparator(bar, -1);
    else
      MakeButton(bar, id, nullptr);
  }
  if (table_) table_->UpdateActions();
}

void CToolbarSet::Reset(QToolBar* bar) {
  for (const auto& s : standard_) {
    if (s.first == bar) {
      SetButtons(bar, s.second);
      return;
    }
  }
  if (bar) SetButtons(bar, {});
}

// Takes the button out and makes a new one at the target. Both bars and the index are checked
// first, so a refused call leaves the source bar untouched.
bool CToolbarSet::MoveButton(QToolBar* from, int index, QToolBar* to, int position) {
  const std::vector<QToolBar*> bars = Bars();
  const auto known = [&bars](const QToolBar* bar) { return std::find(bars.begin(), bars.end(), bar) != bars.end(); };
  if (!from || !known(from) || (to && !known(to))) return false;
  const QList<QAction*> actions = ButtonActions(from);
  if (index < 0 || index >= actions.size()) return false;
  if (!to) return RemoveButton(from, index);
  // Read before RemoveButton, which may delete the action.
  const int id = actions[index]->isSeparator() ? 0 : actions[index]->data().toInt();
  if (from == to) {
    if (position < 0) position = int(actions.size());
    // Dropped on itself or right behind itself: it stays.
    if (position == index || position == index + 1) return true;
    // Removing the button shifts those behind it down by one. With five buttons, moving 1 before 4
    // inserts at 3 of the remaining four, still before the same neighbour.
    if (position > index) --position;
  }
  RemoveButton(from, index);
  // A move to the end of the same bar, position 5 of five, has become 4 with four buttons left, so
  // it is turned into -1.
  if (to == from && position >= int(ButtonActions(to).size())) position = -1;
  return id == 0 ? AddSeparator(to, position) : AddButton(to, id, position);
}

std::pair<QToolBar*, int> CToolbarSet::DropTarget(QPoint global) const {
  QWidget* w = QApplication::widgetAt(global);
  const std::vector<QToolBar*> bars = Bars();
  QToolBar* bar = nullptr;
  // The point usually lies on a button, so the search climbs through the parents until it meets a
  // bar of the set.
  for (; w && !bar; w = w->parentWidget()) {
    auto* candidate = qobject_cast<QToolBar*>(w);
    if (candidate && std::find(bars.begin(), bars.end(), candidate) != bars.end()) bar = candidate;
  }
  if (!bar) return {nullptr, -1};
  // Before the first button whose middle lies beyond the point along the bar.
  const QPoint local = bar->mapFromGlobal(global);
  const bool horizontal = bar->orientation() == Qt::Horizontal;
  const QList<QAction*> actions = ButtonActions(bar);
  for (int i = 0; i < actions.size(); ++i) {
    QWidget* button = bar->widgetForAction(actions[i]);
    // Buttons that are not shown have no useful place to compare with.
    if (!button || !button->isVisible()) continue;
    const QRect box = button->geometry();
    // With middles at 10, 30 and 50, a drop at 25 returns position 1 and a drop at 60 falls
    // through to -1.
    if (horizontal ? local.x() < box.center().x() : local.y() < box.center().y()) return {bar, i};
  }
  return {bar, -1};
}

// May be called again while on: the filter is kept, and only bars without a drop-down get one.
void CToolbarSet::EnableQuickCustomize(bool on) {
  if (on && !quick_) quick_ = std::make_unique<QuickCustomizeFilter>(this);
  if (!on) quick_.reset();
  for (QToolBar* bar : Bars()) ShowDropDown(bar, on);
}

QList<QAction*> CToolbarSet::ButtonActions(const QToolBar* bar) {
  QList<QAction*> buttons;
  for (QAction* a : bar->actions())
    if (!a->property(kDropDownProperty).toBool()) buttons.push_back(a);
  return buttons;
}

QAction* CToolbarSet::DropDownAction(const QToolBar* bar) {
  for (QAction* a : bar->actions())
    if (a->property(kDropDownProperty).toBool()) return a;
  return nullptr;
}

void CToolbarSet::ShowDropDown(QToolBar* bar, bool on) {
  QAction* existing = DropDownAction(bar);
  if (!on) {
    if (existing) {
      // Deleting the widget action also deletes its tool button and the menu below it.
      bar->removeAction(existing);
      delete existing;
    }
    return;
  }
  if (existing) return;
  auto* button = new QToolButton(bar);
  button->setText(QString::fromUtf8("\u00bb"));
  button->setToolTip("Add or Remove Buttons");
  button->setPopupMode(QToolButton::InstantPopup);
  button->setAutoRaise(true);
  auto* menu = new QMenu(button);
  // Filled anew at each opening, so the check marks follow edits made elsewhere. The menu is the
  // connection's context, so the connection ends with it.
  QObject::connect(menu, &QMenu::aboutToShow, menu, [this, bar, menu] { FillQuickCustomizeMenu(bar, menu); });
  button->setMenu(menu);
  QAction* action = bar->addWidget(button);
  action->setProperty(kDropDownProperty, true);
}

void CToolbarSet::FillQuickCustomizeMenu(QToolBar* bar, QMenu* menu) {
  menu->clear();
  // A user toolbar has no stored defaults, so its present buttons serve; one removed through the
  // menu is therefore gone from the list at the next opening.
  std::vector<int> defaults = Buttons(bar);
  for (const auto& s : standard_)
    if (s.first == bar) defaults = s.second;
  std::vector<int> listed;
  for (int id : defaults) {
    // Separators are left out, and a command that occurs twice is listed once.
    if (id == 0 || std::find(listed.begin(), listed.end(), id) != listed.end()) continue;
    listed.push_back(id);
    const std::vector<int> present = Buttons(bar);
    QAction* item = menu->addAction(QString::fromStdString(CommandText(id)).replace("&&", "\x01").remove('&').replace("\x01", "&"));
    item->setCheckable(true);
    item->setChecked(std::find(present.begin(), present.end(), id) != present.end());
    QObject::connect(item, &QAction::triggered, menu, [this, bar, id, defaults] { ToggleDefaultButton(bar, id, defaults); });
  }
}

void CToolbarSet::ToggleDefaultButton(QToolBar* bar, int id, const std::vector<int>& defaults) {
  const std::vector<int> present = Buttons(bar);
  const auto at = std::find(present.begin(), present.end(), id);
  if (at != present.end()) {
    RemoveButton(bar, int(at - present.begin()));
    return;
  }
  // Back behind the nearest default button before it that the bar still has; first when there is none.
  int position = 0;
  const auto own = std::find(defaults.begin(), defaults.end(), id);
  for (auto d = own; d != defaults.begin();) {
    --d;
    if (*d == 0) continue;
    const auto there = std::find(present.begin(), present.end(), *d);
    if (there != present.end()) {
      position = int(there - present.begin()) + 1;
      break;
    }
  }
  AddButton(bar, id, position < int(present.size()) ? position : -1);
}

void CToolbarSet::SetLook(const Look& look) {
  look_ = look;
  if (look_.menu_animation < kNoAnimation || look_.menu_animation > kFade) look_.menu_animation = kNoAnimation;
  ApplyLook();
}

void CToolbarSet::ApplyLook() {
  // Menu effects need Qt's general effects switched on; they are left as they are otherwise.
  if (look_.menu_animation != kNoAnimation) QApplication::setEffectEnabled(Qt::UI_General, true);
  // These effects are application-wide. Unfold and slide share one Qt effect, fade has its own,
  // and with no animation both are off.
  QApplication::setEffectEnabled(Qt::UI_AnimateMenu, look_.menu_animation == kUnfold || look_.menu_animation == kSlide);
  QApplication::setEffectEnabled(Qt::UI_FadeMenu, look_.menu_animation == kFade);
  for (QMenu* menu : window_->findChildren<QMenu*>()) ApplyLookTo(menu);
  for (QToolBar* bar : Bars()) ApplyLookTo(bar);
}

void CToolbarSet::ApplyLookTo(QMenu* menu) const {
  // The Qt flag suppresses the shadow, hence the negation. Changing window flags hides a visible
  // widget, so this belongs before the menu is shown.
  if (menu) menu->setWindowFlag(Qt::NoDropShadowWindowHint, !look_.menu_shadows);
}

void CToolbarSet::ApplyLookTo(QToolBar* bar) const {
  bar->setToolButtonStyle(look_.text_labels ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
  for (QAction* a : ButtonActions(bar))
    if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a))) button->setAutoRaise(!look_.look_2000);
}

// Bars are keyed by object name, so standard bars need distinct names that stay the same between
// runs.
void CToolbarSet::Save(CProfile& profile, const char* section) const {
  std::vector<std::pair<std::string, std::string>> values;
  for (size_t n = 0; n < user_.size(); ++n) {
    const std::string key = UserObjectName(int(n));
    if (user_[n]) {
      values.emplace_back(key, user_[n]->windowTitle().toStdString());
    } else {
      // Without this a deleted toolbar would come back from its old name at the next Restore.
      profile.DeleteValue(section, key);
      profile.DeleteValue(section, "Buttons-" + key);
    }
  }
  for (QToolBar* bar : Bars()) values.emplace_back("Buttons-" + bar->objectName().toStdString(), JoinIds(Buttons(bar)));
  values.emplace_back("MenuShadows", look_.menu_shadows ? "1" : "0");
  values.emplace_back("TextLabels", look_.text_labels ? "1" : "0");
  values.emplace_back("Look2000", look_.look_2000 ? "1" : "0");
  values.emplace_back("MenuAnimation", std::to_string(look_.menu_animation));
  profile.WriteStrings(section, values);
}

void CToolbarSet::Restore(const CProfile& profile, const char* section) {
  // Each user toolbar comes back in its own slot, so its toggle command stays the same.
  for (size_t n = 0; n < user_.size(); ++n) CreateUserToolbarAt(int(n), profile.GetString(section, UserObjectName(int(n)), ""));
  for (QToolBar* bar : Bars()) {
    const std::string key = "Buttons-" + bar->objectName().toStdString();
    // A bar without a saved value keeps the buttons it has.
    if (!profile.HasValue(section, key)) continue;
    std::vector<int> ids;
    for (int id : SplitIds(profile.GetString(section, key, "")))
      if (id == 0 || !table_ || table_->Has(id)) ids.push_back(id);
    SetButtons(bar, ids);
  }
  Look look;
  look.menu_shadows = profile.GetInt(section, "MenuShadows", 1) != 0;
  look.text_labels = profile.GetInt(section, "TextLabels", 0) != 0;
  look.look_2000 = profile.GetInt(section, "Look2000", 0) != 0;
  const int64_t animation = profile.GetInt(section, "MenuAnimation", kNoAnimation);
  // The range is checked on the 64-bit value before narrowing; 4294967297 would otherwise turn
  // into 1 and pass as kUnfold.
  look.menu_animation = animation >= kNoAnimation && animation <= kFade ? int(animation) : kNoAnimation;
  // Comes last, so the look also reaches the bars and buttons just restored.
  SetLook(look);
}

}  // namespace platform::ui
