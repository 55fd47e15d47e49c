// Captions read on worker threads (launch errors) while the UI thread reselects the packs after a
// settings change: every read sees one whole set of documents, the old or the new.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "shell/language.h"

namespace tovo::shell {
namespace {

TEST(LanguageSnapshot, WorkersReadWholeCaptionsDuringReselection) {
    LanguageStore language;
    language.Select(1, "zh-CN");
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0}, reads{0};
    std::thread worker([&] {
        while (!stop.load() || reads.load() < 50) {
            const std::string text = language.Caption("tips.errFNF");
            const std::string main = language.SectionJson(LanguageStore::Section::Main);
            if ((text != "文件未找到" && text != "找不到檔案") || main.size() < 1000) ++torn;
            ++reads;
        }
    });
    for (int i = 0; i < 60; ++i) language.Select(i % 2 == 0 ? 2 : 1, "zh-CN");
    stop = true;
    worker.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(language.Caption("tips.errFNF"), "文件未找到");
}

}  // namespace
}  // namespace tovo::shell
