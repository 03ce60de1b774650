// How long the directory list box takes to show a folder with 10,000 and with 100,000
// subfolders, against a plain
// scan of the same folder that collects the subfolders' names and sorts them without regard to
// case, as the list orders them. Run by ./bench, which prints the ratio of the two.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/qt/dir_list_box.h"

namespace {

// A temporary folder "many" with `subfolders` subfolders in mixed case and no order, and a
// folder "few" beside it; made once for all runs.
class Tree final {
  public:
    explicit Tree(int subfolders) {
        QDir root(m_dir.path());
        root.mkdir(QStringLiteral("few"));
        root.mkdir(QStringLiteral("few/one"));
        root.mkdir(QStringLiteral("many"));
        QDir many(root.filePath(QStringLiteral("many")));
        const std::array<QString, 4> prefixes = {QStringLiteral("map_"), QStringLiteral("Map_"),
                                                 QStringLiteral("MAP_"), QStringLiteral("mod ")};
        for (int i = 0; i < subfolders; ++i) {
            // 7919 is prime and divides neither count, so the numbers come scrambled.
            const int number = static_cast<int>((static_cast<long long>(i) * 7919) % subfolders);
            many.mkdir(prefixes.at(static_cast<std::size_t>(i % 4)) + QString::number(number));
        }
    }

    std::string many() const {
        return QFile::encodeName(m_dir.filePath(QStringLiteral("many"))).toStdString();
    }
    std::string few() const {
        return QFile::encodeName(m_dir.filePath(QStringLiteral("few"))).toStdString();
    }

  private:
    QTemporaryDir m_dir;
};

// The two sizes measured: a big folder, and a huge one that shows how the cost grows.
constexpr int kBig = 10'000;
constexpr int kHuge = 100'000;

const Tree& tree(int subfolders) {
    static const Tree big(kBig);
    static const Tree huge(kHuge);
    return subfolders == kHuge ? huge : big;
}

// Moving to the big folder from a small one, as the player does by activating it.
void BM_SetPathToManySubfolders(benchmark::State& state) {
    const Tree& folders = tree(static_cast<int>(state.range(0)));
    ui::qt::DirListBox list;
    for (auto _ : state) {
        state.PauseTiming();
        list.setPath(folders.few());
        state.ResumeTiming();
        const bool read = list.setPath(folders.many());
        benchmark::DoNotOptimize(read);
    }
    state.counters["entries"] = static_cast<double>(list.count());
}
BENCHMARK(BM_SetPathToManySubfolders)->Arg(kBig)->Arg(kHuge)->Unit(benchmark::kMillisecond);

// The baseline: the subfolders' names of the big folder, sorted on names folded to lower case
// once, with no list to fill.
void BM_RawScanAndSort(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path folder(tree(static_cast<int>(state.range(0))).many());
    std::size_t found = 0;
    for (auto _ : state) {
        std::vector<std::pair<std::string, std::string>> names;  // folded key, name
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            if (entry.is_directory()) {
                std::string name = entry.path().filename().string();
                std::string key = name;
                std::transform(key.begin(), key.end(), key.begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
                names.emplace_back(std::move(key), std::move(name));
            }
        }
        std::sort(names.begin(), names.end());
        found = names.size();
        benchmark::DoNotOptimize(names.data());
    }
    state.counters["entries"] = static_cast<double>(found);
}
BENCHMARK(BM_RawScanAndSort)->Arg(kBig)->Arg(kHuge)->Unit(benchmark::kMillisecond);

// The same on a list that is on screen, with the layout and painting that follow.
void BM_SetPathToManySubfoldersShown(benchmark::State& state) {
    ui::qt::DirListBox list;
    list.resize(129, 126);
    list.show();
    QApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        list.setPath(tree(kBig).few());
        QApplication::processEvents();
        state.ResumeTiming();
        list.setPath(tree(kBig).many());
        list.repaint();
        QApplication::processEvents();
    }
    state.counters["entries"] = static_cast<double>(list.count());
}
BENCHMARK(BM_SetPathToManySubfoldersShown)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return EXIT_FAILURE;
    }
    tree(kBig);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return EXIT_SUCCESS;
}
