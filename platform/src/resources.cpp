/*
 * Holds one process-wide ResourceSet, replaced whole by InstallResources, and looks up strings,
 * dialogs, menus, icons, bitmaps and accessible texts in it by id. A missed lookup gives an empty
 * optional, a null pointer, or an empty icon or pixmap. Icons and bitmaps are made by calling
 * their stored function on each request. LoadString cuts text to 255 characters, so a
 * 300-character string comes back as its first 255. A string's prompt and tooltip parts are split
 * at newlines.
 */
#include "platform/resources.h"

#include "platform/ids.h"

namespace {

ResourceSet& Current() {
  static ResourceSet current;
  return current;
}

}  // namespace

std::optional<QString> ResourceSet::String(unsigned id) const {
  const auto it = strings_.find(id);
  if (it == strings_.end()) return std::nullopt;
  return it->second;
}

const DialogTemplate* ResourceSet::Dialog(unsigned id) const {
  const auto it = dialogs_.find(id);
  // The pointer points into the current set and holds only until InstallResources replaces it.
  return it == dialogs_.end() ? nullptr : &it->second;
}

const MenuTemplate* ResourceSet::Menu(unsigned id) const {
  const auto it = menus_.find(id);
  return it == menus_.end() ? nullptr : &it->second;
}

QIcon ResourceSet::Icon(unsigned id) const {
  const auto it = icons_.find(id);
  return it == icons_.end() ? QIcon() : it->second();
}

QPixmap ResourceSet::Bitmap(unsigned id) const {
  const auto it = bitmaps_.find(id);
  return it == bitmaps_.end() ? QPixmap() : it->second();
}

ResourceSet& Resources() { return Current(); }

void InstallResources(ResourceSet resources) { Current() = std::move(resources); }

std::optional<QString> ResourceSet::AccessibleName(unsigned id) const {
  const auto found = accessibleNames_.find(id);
  if (found == accessibleNames_.end()) return std::nullopt;
  return found->second;
}

std::optional<QString> ResourceSet::AccessibleEmptyText(unsigned id) const {
  const auto found = accessibleEmptyTexts_.find(id);
  if (found == accessibleEmptyTexts_.end()) return std::nullopt;
  return found->second;
}

QString ApplicationTitle() { return LoadString(ids::kAppTitle).value_or(QString()); }

std::optional<QString> LoadString(unsigned id) {
  std::optional<QString> text = Resources().String(id);
  if (text && text->size() > 255) text->truncate(255);
  return text;
}

QString PromptPart(const QString& text) {
  const qsizetype cut = text.indexOf(u'\n');
  return cut < 0 ? text : text.left(cut);
}

QString TooltipPart(const QString& text) {
  const qsizetype first = text.indexOf(u'\n');
  if (first < 0) return {};
  const qsizetype second = text.indexOf(u'\n', first + 1);
  // "Open\nOpen file\nmore" gives "Open file"; with a single newline, everything after it.
  return second < 0 ? text.mid(first + 1) : text.mid(first + 1, second - first - 1);
}
