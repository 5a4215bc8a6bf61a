/*
 * Turns an errno value from a failed write into a short Russian reason for the user.
 * WriteFailureReason has a fixed text for common file errors; any other code gets a generic text
 * carrying the errno symbol (where glibc 2.32 or later can name it) and the number.
 * FolderFailureReason words the folder-related codes around the quoted folder name and passes
 * every other code to WriteFailureReason.
 */
#include "engine/write_error.h"

#include <cerrno>
#include <cstring>

namespace {

std::string Quoted(std::string_view text) { return "«" + std::string(text) + "»"; }

// The errno's symbol ("EXDEV"), or nothing where the C library cannot tell.
std::string_view ErrnoName(int err) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 32))
  // A null name from the C library falls through to the empty view.
  if (const char* name = strerrorname_np(err)) return name;
#endif
  return {};
}

}  // namespace

std::string WriteFailureReason(int err) {
  switch (err) {
    case ENOSPC:
      return "на диске не хватило места";
    case EDQUOT:
      return "превышена дисковая квота";
    case EACCES:
    case EPERM:
      return "нет права на запись в этот файл";
    case EROFS:
      return "файловая система только для чтения";
    case ENOENT:
      return "нет такой папки";
    case ENOTDIR:
      return "часть пути к файлу — не папка";
    case EISDIR:
      return "это папка, а не файл";
    case EFBIG:
      return "файл слишком велик";
    case ENAMETOOLONG:
      return "слишком длинное имя файла";
    case EIO:
      return "ошибка ввода-вывода";
    // Zero means no code was recorded, so the plain generic text is used without "код 0".
    case 0:
      return "ошибка записи";
    default:
      break;
  }
  const std::string_view name = ErrnoName(err);
  // With no symbol the parentheses hold only "код N"; with one, e.g. "(EXDEV, код N)".
  return "ошибка записи (" + (name.empty() ? std::string() : std::string(name) + ", ") + "код " + std::to_string(err) +
         ")";
}

std::string FolderFailureReason(int err, std::string_view folder) {
  switch (err) {
    case ENOENT:
      return "папки " + Quoted(folder) + " нет";
    case ENOTDIR:
      return Quoted(folder) + " — не папка";
    case EACCES:
    case EPERM:
      return "нет права на запись в папку " + Quoted(folder);
    // Codes not tied to the folder, such as ENOSPC, keep the file wording.
    default:
      return WriteFailureReason(err);
  }
}
