// The connection log with 100 000 lines: what one AppendLine costs at the
// start and at the end, closed (into the buffer) and open (into the text
// control), and how long opening the panel on the full log takes.

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include <wx/frame.h>

#include "bench/ui/ui_bench.h"
#include "ui/log_panel.h"

namespace qvn::bench {
namespace {

using Clock = std::chrono::steady_clock;
// Not a constant, because RunLogPanelBench may replace it from the environment. AppendAll works in
// whole blocks, so 2500 gives two blocks, or 2000 lines.
int kLines = 100000;
constexpr int kBlock = 1000;

std::u16string LineText(int i) {
  // The text is plain ASCII, so widening it character by character below gives correct UTF-16.
  std::string text = "[ INFO    ] channel " + std::to_string(i) + " opened to intranet.example:8080 from 127.0.0.1";
  return std::u16string(text.begin(), text.end());
}

// Microseconds per line of each block of kBlock lines.
std::vector<double> AppendAll(IKwLogPanel& log, bool pumpEachBlock) {
  std::vector<double> perLine;
  for (int block = 0; block < kLines / kBlock; ++block) {
    std::vector<std::u16string> lines;
    // The block's strings are built before the clock starts, so formatting and allocating them
    // stays out of the figure.
    for (int i = 0; i < kBlock; ++i) lines.push_back(LineText(block * kBlock + i));
    auto start = Clock::now();
    for (const std::u16string& line : lines) log.AppendLine(line.c_str());
    auto end = Clock::now();
    perLine.push_back(std::chrono::duration<double, std::micro>(end - start).count() / kBlock);
    // Runs after the end time is taken: painting is not charged to AppendLine, yet pending work
    // does not pile up from block to block.
    if (pumpEachBlock) PumpEvents();
  }
  return perLine;
}

// Averages the entries from "from" up to but not including "to". The range must not be empty,
// since its length is the divisor.
double Average(const std::vector<double>& v, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += v[i];
  return sum / double(to - from);
}

void Report(const char* what, const std::vector<double>& perLine) {
  size_t n = perLine.size();
  // Five blocks of 1000 lines make each 5 000-line average. With fewer than ten blocks the first
  // and last groups would overlap, so 9000 lines print nothing here. A ratio near 1 means that the
  // cost of a line does not grow with the log.
  if (n < 10) return;
  std::printf("%-34s first 5 000 lines %8.2f us/line   last 5 000 lines %8.2f us/line   ratio %.2f\n", what,
              Average(perLine, 0, 5), Average(perLine, n - 5, n), Average(perLine, n - 5, n) / Average(perLine, 0, 5));
}

}  // namespace

void RunLogPanelBench() {
  if (const char* lines = std::getenv("QVN_BENCH_LOG_LINES")) kLines = std::atoi(lines);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::printf("Connection log, %d lines of about 90 characters\n", kLines);
  {
    // Never shown, so this run measures the buffer alone. The scope destroys the panel before the
    // open one is measured.
    IKwLogPanel closed;
    Report("closed (kept in the buffer)", AppendAll(closed, false));
  }
  wxFrame owner(nullptr, wxID_ANY, "QVN | Quorvane", wxPoint(0, 0), wxSize(900, 700));
  owner.Show();
  PumpEvents();
  {
    // Declared after its owner window, so it is destroyed before it.
    IKwLogPanel open;
    open.Show(&owner);
    PumpEvents();
    Report("open (text control, shown)", AppendAll(open, true));
    auto start = Clock::now();
    open.Close();
    double closeMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    start = Clock::now();
    open.Show(&owner);
    // Taken before any events are pumped: this is only the time Show itself blocks. The layout
    // left pending is measured separately by the timed pump that follows.
    double showMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    PumpTimes layout = PumpEventsTimed();
    std::printf("closing the full log %.0f ms; opening it again %.0f ms, then the text view lays the lines out\n"
                "in the background for %.0f ms, in steps of at most %.1f ms (input is answered between them)\n",
                closeMs, showMs, layout.totalMs, layout.longestMs);
    // Starts after the timed pump, so the layout work it ran is not charged to this line.
    start = Clock::now();
    open.AppendLine(u"one more line after the reopening");
    std::printf("a line appended to the reopened full log %.0f us\n",
                std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
}

}  // namespace qvn::bench
