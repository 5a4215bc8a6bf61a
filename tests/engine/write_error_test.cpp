// The reasons a write fails, told in Russian: the words parovik-cli and the
// windows' saves share.

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>

#include "engine/write_error.h"

namespace {

struct ReasonCase {
  int err;
  const char* reason;
};

const ReasonCase kReasons[] = {
    {ENOSPC, "на диске не хватило места"},
    {EDQUOT, "превышена дисковая квота"},
    {EACCES, "нет права на запись в этот файл"},
    {EPERM, "нет права на запись в этот файл"},
    {EROFS, "файловая система только для чтения"},
    {ENOENT, "нет такой папки"},
    {ENOTDIR, "часть пути к файлу — не папка"},
    {EISDIR, "это папка, а не файл"},
    {EFBIG, "файл слишком велик"},
    {ENAMETOOLONG, "слишком длинное имя файла"},
    {EIO, "ошибка ввода-вывода"},
    {0, "ошибка записи"},
};

TEST(WriteFailureReason, UsualFaultsInRussianWords) {
  std::set<std::string> distinct;
  for (const ReasonCase& c : kReasons) {
    EXPECT_EQ(WriteFailureReason(c.err), c.reason) << "errno " << c.err;
    distinct.insert(c.reason);
  }
  // Each fault its own words, but for the two codes of one refusal.
  EXPECT_EQ(distinct.size(), std::size(kReasons) - 1);
}

// A code without words of its own: its symbol and number, no system text.
TEST(WriteFailureReason, OtherCodesByTheirSymbolAndNumber) {
  EXPECT_EQ(WriteFailureReason(EXDEV), "ошибка записи (EXDEV, код " + std::to_string(EXDEV) + ")");
  EXPECT_EQ(WriteFailureReason(ENXIO), "ошибка записи (ENXIO, код " + std::to_string(ENXIO) + ")");
  EXPECT_EQ(WriteFailureReason(99999), "ошибка записи (код 99999)");
}

TEST(FolderFailureReason, TheFoldersFaultsNameIt) {
  const std::string folder = "/tmp/отчёты";
  EXPECT_EQ(FolderFailureReason(ENOENT, folder), "папки «/tmp/отчёты» нет");
  EXPECT_EQ(FolderFailureReason(ENOTDIR, folder), "«/tmp/отчёты» — не папка");
  EXPECT_EQ(FolderFailureReason(EACCES, folder), "нет права на запись в папку «/tmp/отчёты»");
  EXPECT_EQ(FolderFailureReason(EPERM, folder), "нет права на запись в папку «/tmp/отчёты»");
  // Any other fault is not the folder's to name.
  for (int err : {ENOSPC, EDQUOT, EROFS, EISDIR, EFBIG, EIO, EXDEV, 0})
    EXPECT_EQ(FolderFailureReason(err, folder), WriteFailureReason(err)) << "errno " << err;
}

}  // namespace
