#pragma once
// The measurements qvn-bench-ui runs, each printing its own figures.

namespace qvn::bench {

// Lets the event loop run what is pending (painting, layout).
void PumpEvents();

// The same, timed: the whole run until nothing is pending, and the longest
// single dispatch (the longest the window could not answer input).
struct PumpTimes {
  double totalMs;
  double longestMs;
};
PumpTimes PumpEventsTimed();

void RunLogPanelBench();
void RunFolderTreeBench();

}  // namespace qvn::bench
