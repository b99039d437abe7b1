// The window with 100,000 and 1,000,000 records loaded: ShowRecord (target
// at most 2 ms) and a channel change that redraws the chart as bars and as a
// line (at most 50 ms at 100,000 records, 150 ms at 1,000,000); the longest
// time the window goes without processing an event while a 1 GB log is
// decoded (at most 50 ms); and the window's whole Open of that log against
// DecodeLogFile alone into a fresh store (the window at most 1.2 times as
// long), with the memory each takes on per record. The chart analysis: a channel change on the time axis and a redraw
// of four charted channels, against the channel change's targets. The
// chart's read-out following the pointer (at most 5 ms a move at 1,000,000
// records, a repaint included).
//
// The logs are generated into a temporary folder first, which takes a while
// for the large ones. CORVANE_BENCH_LOG names a file to keep the 1 GB log
// in instead: it is generated there when missing and reused when present.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "input_feed.h"
#include "chart/chart_panel.h"
#include "qcustomplot.h"
#include "log_decoder.h"
#include "logsynth.h"
#include "window/main_window.h"
#include "window/navigator.h"

namespace {

using corvane::ui::MainWindow;

constexpr std::uint64_t kGigabyte = 1'000'000'000;

// The generated logs and the loaded windows of one run. It is owned by main
// and ends before the application object: a widget destroyed after it
// crashes the program at exit.
class Session {
 public:
  // A shown window holding `records` records of a generated log, kept for
  // all benchmarks of that size.
  MainWindow& LoadedWindow(std::int64_t records);
  // Lets the loaded windows go, so that a run on the 1 GB log starts from
  // the same free memory whichever benchmarks ran before it.
  void ReleaseWindows();
  // The 1 GB log, generated on first use.
  const QString& GigabyteLog();

 private:
  QString GeneratedLog(const QString& path, const corvane::logsynth::LogOptions& options);

  QTemporaryDir folder_;
  std::map<std::int64_t, std::unique_ptr<MainWindow>> windows_;
  QString gigabyteLog_;
};

QString Session::GeneratedLog(const QString& path, const corvane::logsynth::LogOptions& options) {
  corvane::logsynth::WriteLogFile(options, path.toStdString());
  return path;
}

const QString& Session::GigabyteLog() {
  if (!gigabyteLog_.isEmpty()) return gigabyteLog_;
  const QString kept = qEnvironmentVariable("CORVANE_BENCH_LOG");
  gigabyteLog_ = kept.isEmpty() ? folder_.filePath("one_gigabyte.kss") : kept;
  if (!QFileInfo::exists(gigabyteLog_)) {
    // Renamed into place once whole: an interrupted run leaves no log that
    // a later one would take.
    const QString part = gigabyteLog_ + ".part";
    GeneratedLog(part, {0, kGigabyte, 11});
    if (!QFile::rename(part, gigabyteLog_))
      qFatal("cannot rename %s to %s", qPrintable(part), qPrintable(gigabyteLog_));
  }
  std::printf("log: %s, %lld bytes\n", qPrintable(gigabyteLog_),
              static_cast<long long>(QFileInfo(gigabyteLog_).size()));
  return gigabyteLog_;
}

void DecodeAndWait(MainWindow& window, const QString& path) {
  QEventLoop loop;
  QObject::connect(&window, &MainWindow::DecodeFinished, &loop, &QEventLoop::quit);
  window.OpenFiles({path});
  if (window.Decoding()) loop.exec();
}

MainWindow& Session::LoadedWindow(std::int64_t records) {
  std::unique_ptr<MainWindow>& window = windows_[records];
  if (!window) {
    window = std::make_unique<MainWindow>();
    window->show();
    const auto count = static_cast<std::uint64_t>(records);
    DecodeAndWait(*window,
                  GeneratedLog(folder_.filePath(QStringLiteral("records_%1.kss").arg(records)), {count, 0, 7}));
    QApplication::processEvents();
  }
  return *window;
}

void Session::ReleaseWindows() {
  windows_.clear();
  ::malloc_trim(0);
}

void ShowRecord(benchmark::State& state, Session& session) {
  MainWindow& window = session.LoadedWindow(state.range(0));
  const std::int64_t count = window.RecordCount();
  std::int64_t position = 1;
  for (auto _ : state) {
    window.ShowRecord(position);
    position = (position + 7918) % count + 1;  // hop about the store
  }
  state.counters["records"] = static_cast<double>(count);
}

// Selecting another channel: caption, colours and the whole chart redrawn.
void ChannelChange(benchmark::State& state, Session& session) {
  MainWindow& window = session.LoadedWindow(state.range(0));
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

// The chart analysis: a channel change on the time axis, and the chart of
// four channels (two units, a second axis) redrawn, on either axis; the
// same targets as a channel change.
void TimeAxisChannelChange(benchmark::State& state, Session& session) {
  MainWindow& window = session.LoadedWindow(state.range(0));
  corvane::ui::ChartPanel& chart = window.Chart();
  chart.SetTimeAxis(true);
  const int channels[] = {33, 34, 19, 62, 52, 24};
  std::size_t next = 0;
  for (auto _ : state) {
    window.SelectChannel(channels[next]);
    next = (next + 1) % std::size(channels);
  }
  chart.SetTimeAxis(false);
  state.counters["records"] = static_cast<double>(window.RecordCount());
}

void FourChannelRedraw(benchmark::State& state, Session& session) {
  MainWindow& window = session.LoadedWindow(state.range(0));
  corvane::ui::ChartPanel& chart = window.Chart();
  const bool time = state.range(1) != 0;
  chart.SetTimeAxis(time);
  window.SelectChannel(33);
  for (const int added : {35, 34, 102}) chart.AddChannel(added);
  for (auto _ : state) chart.DrawChannelChart(chart.ChartedRecords(), window.RecordCount(), 33);
  state.SetLabel(time ? "time axis" : "record axis");
  state.counters["records"] = static_cast<double>(window.RecordCount());
  chart.SetTimeAxis(false);
  window.SelectChannel(33);
}

// Four plots of the same records (bars, and three lines on their own value
// axes), zoomed by the wheel and panned in turn, as a user would go through
// a pass. Each step ends with the window's events processed, so that its
// longest step is the longest the window went without answering.
void FourPlotZoomPan(benchmark::State& state, Session& session) {
  MainWindow& window = session.LoadedWindow(state.range(0));
  corvane::ui::ChartPanel& chart = window.Chart();
  window.SelectChannel(33);
  for (const int channel : {34, 102, 19}) {
    chart.AddPlot();
    chart.SetPlotChannel(chart.PlotCount() - 1, channel);
  }
  QCustomPlot& plot = *chart.Plot();
  plot.replot();
  QApplication::processEvents();
  const QPointF middle = chart.PlotArea(1)->rect().center();
  const auto wheel = [&](int delta) {
    QWheelEvent event(middle, plot.mapToGlobal(middle), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&plot, &event);
  };
  const auto pan = [&](double share) {
    plot.xAxis->moveRange(plot.xAxis->range().size() * share);
    plot.replot();
  };
  double longest = 0;
  int step = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    switch (step++ % 4) {
      case 0: wheel(120); break;
      case 1: pan(0.1); break;
      case 2: wheel(-120); break;
      default: pan(-0.1); break;
    }
    QApplication::processEvents();
    longest = std::max(longest, static_cast<double>(timer.nsecsElapsed()) / 1e6);
  }
  state.counters["records"] = static_cast<double>(window.RecordCount());
  state.counters["plots"] = chart.PlotCount();
  state.counters["longest_step_ms"] = longest;
  while (chart.PlotCount() > 1) chart.RemovePlot(chart.PlotCount() - 1);
  chart.ResetView();
}

// The pointer moved across the chart, a pixel column every 37, and the window
// repainted: the read-out redraws its own layer, not the bars.
void ReadoutPointerMove(benchmark::State& state, Session& session) {
  MainWindow& window = session.LoadedWindow(state.range(0));
  QCustomPlot* plot = window.Chart().Plot();
  window.SelectChannel(33);
  QApplication::processEvents();
  const QRect area = plot->axisRect()->rect();
  int step = 0;
  for (auto _ : state) {
    const QPoint at(area.left() + 1 + (step++ * 37) % (area.width() - 2), area.center().y());
    QMouseEvent move(QEvent::MouseMove, at, plot->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(plot, &move);
    QApplication::processEvents();
  }
  if (!window.Chart().Readout().Shown()) state.SkipWithError("the read-out did not show");
  state.counters["records"] = static_cast<double>(window.RecordCount());
}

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

double Megabytes(const QString& path) { return static_cast<double>(QFileInfo(path).size()) / 1e6; }

void EventGapDuringDecode(benchmark::State& state, Session& session) {
  session.ReleaseWindows();
  const QString& log = session.GigabyteLog();
  for (auto _ : state) {
    MainWindow window;
    window.show();
    QApplication::processEvents();
    TickGaps gaps(window);
    QElapsedTimer decode;
    decode.start();
    DecodeAndWait(window, log);
    const double seconds = static_cast<double>(decode.nsecsElapsed()) / 1e9;
    QEventLoop settle;
    QTimer::singleShot(50, &settle, &QEventLoop::quit);
    settle.exec();
    state.counters["longest_gap_ms"] = gaps.longestWhileScanning;
    state.counters["closing_steps_ms"] = gaps.closingSteps;
    state.counters["records"] = static_cast<double>(window.RecordCount());
    state.counters["decode_s"] = seconds;
    state.counters["MB_per_s"] = Megabytes(log) / seconds;
  }
}

// Wall time of one run, and the processor time of all threads split into
// user and system time: the cost of fresh memory, which swings with what the
// machine did before, is system time. The fresh memory itself is the peak
// resident size over the run less that at its start.
struct Timing {
  double wall = 0;
  double user = 0;
  double system = 0;
  std::int64_t records = -1;  // -1 when the log was not read in full
  double peakGrowth = 0;      // bytes
};

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM"), 0 when unknown.
double StatusBytes(const char* field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  const QByteArray prefix = QByteArray(field) + ':';
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith(prefix)) return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble() * 1024;
  }
  return 0;
}

// Sets the peak resident size back to the present one (Linux 4.0 on).
void ResetPeakResidentSize() {
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

class RunClock {
 public:
  RunClock() : start_(Usage()) {
    ResetPeakResidentSize();
    startResident_ = StatusBytes("VmRSS");
    wall_.start();
  }
  Timing Stop(std::int64_t records) const {
    const rusage end = Usage();
    return {static_cast<double>(wall_.nsecsElapsed()) / 1e9, Seconds(end.ru_utime) - Seconds(start_.ru_utime),
            Seconds(end.ru_stime) - Seconds(start_.ru_stime), records, StatusBytes("VmHWM") - startResident_};
  }

 private:
  static rusage Usage() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage;
  }
  static double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
  }

  rusage start_;
  double startResident_ = 0;
  QElapsedTimer wall_;
};

// A virtual machine may hand memory its system has freed back to the host
// (free page reporting, two seconds after it is freed), and the host
// supplies it again only slowly: memory freed just before a run is quick to
// take, memory freed earlier slow, and which one a run gets hung on when the
// report fell, swinging a run's time by half. Every run starts once the
// memory freed before it has been handed back, as it has been when a user
// opens a log in a window that stood idle.
void SettleFreedMemory() {
  ::malloc_trim(0);
  std::this_thread::sleep_for(std::chrono::seconds(3));
}

// DecodeLogFile alone into a fresh store; the store is freed untimed.
Timing BareDecode(const QString& log) {
  auto store = std::make_unique<corvane::Records>();
  corvane::LogDecoder decoder(*store);
  SettleFreedMemory();
  const RunClock clock;
  const corvane::FileSummary summary = corvane::DecodeFile(decoder, log.toStdString());
  return clock.Stop(summary.ok() ? store->RecordCount() : -1);
}

// The window's whole Open: the decode on its thread, the closing steps and
// the chart, up to the window having painted the result.
Timing WindowOpen(const QString& log) {
  MainWindow window;
  window.show();
  QApplication::processEvents();
  SettleFreedMemory();
  const RunClock clock;
  DecodeAndWait(window, log);
  QApplication::processEvents();
  return clock.Stop(window.Nav().NavigationEnabled() ? window.RecordCount() : -1);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void PrintTiming(const char* what, const Timing& timing, double megabytes) {
  std::printf("%s %.2f s (%.0f MB/s; user %.2f s, system %.2f s; peak +%.0f MB, %.0f B/record)", what, timing.wall,
              megabytes / timing.wall, timing.user, timing.system, timing.peakGrowth / 1e6,
              timing.peakGrowth / static_cast<double>(std::max<std::int64_t>(timing.records, 1)));
}

// The same log decoded by the library alone and opened in the window, in
// rounds that alternate which goes first, since the cost of fresh memory on
// this kind of machine depends on what ran before. Every round's figures are
// printed; the counters are medians, the ratios those of each round's pair.
// The ratio of user time shows the window's own work, which a busy machine
// and the cost of fresh memory sway less than wall time.
void OpenVersusDecode(benchmark::State& state, Session& session) {
  session.ReleaseWindows();
  const QString& log = session.GigabyteLog();
  const double megabytes = Megabytes(log);
  std::vector<double> decodes, opens, ratios, userRatios, decodeUsers, openUsers, decodeBytes, openBytes;
  for (auto _ : state) {
    for (std::int64_t round = 0; round < state.range(0); ++round) {
      Timing decode, open;
      for (int turn = 0; turn < 2; ++turn) {
        if ((turn == 0) == (round % 2 == 0))
          decode = BareDecode(log);
        else
          open = WindowOpen(log);
        ::malloc_trim(0);  // the next one starts from the same free memory
      }
      if (decode.records <= 0 || decode.records != open.records) {
        state.SkipWithError("the window and the decoder did not take the same records");
        return;
      }
      std::printf("round %lld: ", static_cast<long long>(round + 1));
      PrintTiming("decode", decode, megabytes);
      PrintTiming(", window Open", open, megabytes);
      std::printf(", ratio %.2f (user time %.2f)\n", open.wall / decode.wall, open.user / decode.user);
      std::fflush(stdout);
      decodes.push_back(decode.wall);
      opens.push_back(open.wall);
      ratios.push_back(open.wall / decode.wall);
      userRatios.push_back(open.user / decode.user);
      decodeUsers.push_back(decode.user);
      openUsers.push_back(open.user);
      decodeBytes.push_back(decode.peakGrowth / static_cast<double>(decode.records));
      openBytes.push_back(open.peakGrowth / static_cast<double>(open.records));
    }
  }
  state.counters["decode_s"] = Median(decodes);
  state.counters["decode_MB_per_s"] = megabytes / Median(decodes);
  state.counters["open_s"] = Median(opens);
  state.counters["open_MB_per_s"] = megabytes / Median(opens);
  state.counters["open_per_decode"] = Median(ratios);
  state.counters["open_per_decode_user"] = Median(userRatios);
  // The user times themselves: a round whose decode alone swung (the
  // machine is shared) moves its ratio, less so the medians of each.
  state.counters["decode_user_s"] = Median(decodeUsers);
  state.counters["open_user_s"] = Median(openUsers);
  state.counters["decode_peak_B_per_record"] = Median(decodeBytes);
  state.counters["open_peak_B_per_record"] = Median(openBytes);
}

void RegisterBenchmarks(Session& session) {
  const auto bind = [&session](void (*run)(benchmark::State&, Session&)) {
    return [run, &session](benchmark::State& state) { run(state, session); };
  };
  benchmark::RegisterBenchmark("BM_ShowRecord", bind(ShowRecord))
      ->Arg(100'000)
      ->Arg(1'000'000)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_ChannelChange", bind(ChannelChange))
      ->Args({100'000, 1})
      ->Args({100'000, 0})
      ->Args({1'000'000, 1})
      ->Args({1'000'000, 0})
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_TimeAxisChannelChange", bind(TimeAxisChannelChange))
      ->Arg(100'000)
      ->Arg(1'000'000)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_FourChannelRedraw", bind(FourChannelRedraw))
      ->Args({100'000, 0})
      ->Args({100'000, 1})
      ->Args({1'000'000, 0})
      ->Args({1'000'000, 1})
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_FourPlotZoomPan", bind(FourPlotZoomPan))
      ->Arg(100'000)
      ->Arg(1'000'000)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_ReadoutPointerMove", bind(ReadoutPointerMove))
      ->Arg(1'000'000)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_EventGapDuringDecode", bind(EventGapDuringDecode))
      ->Iterations(1)
      ->Unit(benchmark::kSecond);
  // The argument is the number of rounds.
  benchmark::RegisterBenchmark("BM_OpenVersusDecode", bind(OpenVersusDecode))
      ->Arg(5)
      ->Iterations(1)
      ->UseRealTime()
      ->Unit(benchmark::kSecond);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Session session;  // ends before `app`
  RegisterBenchmarks(session);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
