// The window with 100,000 and 1,000,000 records loaded: ShowRecord (target
// at most 2 ms) and a channel change that redraws the chart as bars and as a
// line (at most 50 ms at 100,000 records, 150 ms at 1,000,000); and the
// longest time the window goes without processing an event while a 1 GB log
// is decoded (at most 50 ms).
//
// The logs are generated into a temporary folder first, which takes a while
// for the large ones.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <map>
#include <memory>

#include "chart_panel.h"
#include "logsynth.h"
#include "main_window.h"
#include "navigator.h"

namespace {

using corvane::ui::MainWindow;

QTemporaryDir& LogFolder() {
  static QTemporaryDir folder;
  return folder;
}

QString GeneratedLog(const QString& name, const corvane::logsynth::LogOptions& options) {
  const QString path = LogFolder().filePath(name);
  corvane::logsynth::WriteLogFile(options, path.toStdString());
  return path;
}

void DecodeAndWait(MainWindow& window, const QString& path) {
  QEventLoop loop;
  QObject::connect(&window, &MainWindow::DecodeFinished, &loop, &QEventLoop::quit);
  window.OpenFiles({path});
  if (window.Decoding()) loop.exec();
}

// A shown window holding `records` records of a generated log, kept for all
// benchmarks of that size.
MainWindow& LoadedWindow(std::int64_t records) {
  static std::map<std::int64_t, std::unique_ptr<MainWindow>> windows;
  std::unique_ptr<MainWindow>& window = windows[records];
  if (!window) {
    window = std::make_unique<MainWindow>();
    window->show();
    const auto count = static_cast<std::uint64_t>(records);
    DecodeAndWait(*window, GeneratedLog(QStringLiteral("records_%1.kss").arg(records), {count, 0, 7}));
    QApplication::processEvents();
  }
  return *window;
}

void BM_ShowRecord(benchmark::State& state) {
  MainWindow& window = LoadedWindow(state.range(0));
  const std::int64_t count = window.RecordCount();
  std::int64_t position = 1;
  for (auto _ : state) {
    window.ShowRecord(position);
    position = (position + 7918) % count + 1;  // hop about the store
  }
  state.counters["records"] = static_cast<double>(count);
}
BENCHMARK(BM_ShowRecord)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

// Selecting another channel: caption, colours and the whole chart redrawn.
void BM_ChannelChange(benchmark::State& state) {
  MainWindow& window = LoadedWindow(state.range(0));
  const bool bars = state.range(1) != 0;
  QCheckBox* barsCheck = window.findChild<QCheckBox*>("Check1");
  if (barsCheck->isChecked() != bars) barsCheck->click();
  const int channels[] = {33, 34, 19, 62, 52, 24};
  std::size_t next = 0;
  for (auto _ : state) {
    window.SelectChannel(channels[next]);
    next = (next + 1) % std::size(channels);
  }
  state.SetLabel(bars ? "bars" : "line");
  state.counters["records"] = static_cast<double>(window.RecordCount());
}
BENCHMARK(BM_ChannelChange)
    ->Args({100'000, 1})
    ->Args({100'000, 0})
    ->Args({1'000'000, 1})
    ->Args({1'000'000, 0})
    ->Unit(benchmark::kMillisecond);

// A timer that should fire every 5 ms, as input or a repaint would want
// the window's attention; the gaps between its ticks are how long the window
// could not answer. Ticks before navigation is enabled fall in the scan of
// the log; the first one after it waited for the steps that bring the window
// up to date at the file's end.
class TickGaps {
 public:
  explicit TickGaps(const MainWindow& window) : window_(window) {
    clock_.start();
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    timer_.start(5);
  }
  double longestWhileScanning = 0;
  double closingSteps = 0;

 private:
  void Tick() {
    const double now = static_cast<double>(clock_.nsecsElapsed()) / 1e6;
    const double gap = now - last_;
    last_ = now;
    if (!window_.Nav().NavigationEnabled())
      longestWhileScanning = std::max(longestWhileScanning, gap);
    else if (closingSteps == 0)
      closingSteps = gap;
  }

  const MainWindow& window_;
  QTimer timer_;
  QElapsedTimer clock_;
  double last_ = 0;
};

void BM_EventGapDuringDecode(benchmark::State& state) {
  const QString log = GeneratedLog("one_gigabyte.kss", {0, 1'000'000'000, 11});
  for (auto _ : state) {
    MainWindow window;
    window.show();
    QApplication::processEvents();
    TickGaps gaps(window);
    QElapsedTimer decode;
    decode.start();
    DecodeAndWait(window, log);
    const double seconds = static_cast<double>(decode.elapsed()) / 1000;
    QEventLoop settle;
    QTimer::singleShot(50, &settle, &QEventLoop::quit);
    settle.exec();
    state.counters["longest_gap_ms"] = gaps.longestWhileScanning;
    state.counters["closing_steps_ms"] = gaps.closingSteps;
    state.counters["records"] = static_cast<double>(window.RecordCount());
    state.counters["decode_s"] = seconds;
    state.counters["MB_per_s"] = 1000.0 / seconds;
  }
  QFile::remove(log);
}
BENCHMARK(BM_EventGapDuringDecode)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
