#include "platform/stand_ins.h"

#include <gtest/gtest.h>

namespace orlu::platform {
namespace {

TEST(ScriptedDialogs, RecordsEveryChooserWithItsOptionsAndAnswersInOrder) {
  ScriptedDialogs dialogs;
  dialogs.push_answer({"/tmp/a.db"});
  dialogs.push_answer({"/tmp/b.xlsx", "/tmp/c.xlsx"});
  dialogs.push_answer({});
  dialogs.push_answer({"/srv/data"});

  const DialogOptions backup{"选择备份保存位置", "", "星河_备份_20260301_090500.db", {{"SQLite数据库", "*.db"}}};
  const DialogOptions sheets{"选择表格", "/home/u", "", {{"Excel", "*.xlsx"}, {"CSV", "*.csv"}}};
  const DialogOptions restore{"选择备份文件", "", "", {{"SQLite数据库", "*.db"}}};
  const DialogOptions folder{"选择新的数据目录位置", "", "", {}};
  // The save chooser takes the first queued answer and the multi-file chooser the second, with
  // both of its paths.
  EXPECT_EQ(dialogs.save_file(backup).value(), "/tmp/a.db");
  EXPECT_EQ(dialogs.open_files(sheets).value(), (std::vector<std::string>{"/tmp/b.xlsx", "/tmp/c.xlsx"}));
  EXPECT_EQ(dialogs.open_file(restore).value(), "");  // cancelled by the queued empty answer
  EXPECT_EQ(dialogs.choose_folder(folder).value(), "/srv/data");
  EXPECT_EQ(dialogs.open_file(restore).value(), "");  // nothing queued: cancelled

  struct Expected {
    const char* kind;
    bool multiple;
    const DialogOptions* options;
  };
  // Five records, the last from the call made with nothing queued, so cancelled calls are still
  // recorded.
  const Expected expected[] = {
      {"save", false, &backup},   {"open", true, &sheets},   {"open", false, &restore},
      {"folder", false, &folder}, {"open", false, &restore},
  };
  auto shown = dialogs.shown();
  ASSERT_EQ(shown.size(), std::size(expected));
  for (std::size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& want = *expected[i].options;
    EXPECT_EQ(shown[i].kind, expected[i].kind);
    EXPECT_EQ(shown[i].multiple, expected[i].multiple);
    EXPECT_EQ(shown[i].options.title, want.title);
    EXPECT_EQ(shown[i].options.default_directory, want.default_directory);
    EXPECT_EQ(shown[i].options.default_filename, want.default_filename);
    ASSERT_EQ(shown[i].options.filters.size(), want.filters.size());
    for (std::size_t f = 0; f < want.filters.size(); ++f) {
      EXPECT_EQ(shown[i].options.filters[f].display_name, want.filters[f].display_name);
      EXPECT_EQ(shown[i].options.filters[f].pattern, want.filters[f].pattern);
    }
  }
}

}  // namespace
}  // namespace orlu::platform
