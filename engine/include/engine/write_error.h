#pragma once

// Why a file or an output could not be written, in Russian: the words
// parovik-cli and the windows' saves give for the same fault. Without a
// closing full stop, so that each message ends the sentence its own way.

#include <string>
#include <string_view>

// The reason for the errno err of a failed write: "на диске не хватило
// места", "нет права на запись в этот файл", ... A code without words of
// its own is named with its symbol and number ("ошибка записи (EXDEV, код
// 18)"), never with the system's text, which is English in most locales.
std::string WriteFailureReason(int err);

// The same where the fault is that of the folder the file goes into, which is
// then named: "папки «/x» нет", "«/x» — не папка", "нет права на запись в
// папку «/x»". Any other fault as WriteFailureReason.
std::string FolderFailureReason(int err, std::string_view folder);
