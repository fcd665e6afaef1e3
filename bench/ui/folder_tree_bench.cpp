// The profile folder tree over 5 000 profiles in 200 folders (25 each):
// how long the first fill takes (the root read, each folder probed for its
// expand button), and how long opening every folder takes (each read fully
// and its entries sorted).

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <wx/frame.h>

#include "bench/ui/ui_bench.h"
#include "platform/file_system.h"
#include "ui/folder_tree.h"

namespace qvn::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Every figure here is read from a steady clock, which a change of the system time cannot move.
double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

std::string MakeProfiles(int folders, int perFolder) {
  // mkdtemp replaces the six X characters in place, so the template must be a writable array and
  // not a string literal.
  char templ[] = "/tmp/qvn-bench-tree-XXXXXX";
  std::string root = mkdtemp(templ);
  for (int f = 0; f < folders; ++f) {
    std::string folder = root + "/Site " + std::to_string(f);
    mkdir(folder.c_str(), 0755);
    for (int p = 0; p < perFolder; ++p) {
      std::string file = folder + "/Gateway " + std::to_string(p) + ".qvn";
      if (FILE* out = std::fopen(file.c_str(), "w")) {
        std::fputs("<QuorvaneProfile/>\n", out);
        std::fclose(out);
      }
    }
  }
  return root;
}

}  // namespace

void RunFolderTreeBench() {
  // Line buffering lets each finished round appear at once, even when the output goes to a pipe.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const int folders = 200, perFolder = 25;
  std::string root = MakeProfiles(folders, perFolder);
  wxFrame frame(nullptr, wxID_ANY, "Address Book", wxPoint(0, 0), wxSize(300, 400));
  auto* tree = new IKwFolderTreeCtrlEx(&frame);
  frame.Show();
  PumpEvents();
  std::u16string path = WidePath(root);
  tree->SetRootPath(path.c_str());
  tree->SetRootLabel();
  tree->SetExtension(u".qvn");
  std::printf("Profile folder tree, %d profiles in %d folders\n", folders * perFolder, folders);
  for (int round = 0; round < 3; ++round) {
    auto start = Clock::now();
    tree->RefreshTree(false);
    // The pump belongs to the measured time: painting and layout that the refresh leaves pending
    // count as part of the fill.
    PumpEvents();
    double fill = Ms(start);
    start = Clock::now();
    tree->ExpandAll();
    // Opening the folders is charged for its pending work in the same way, so the two figures can
    // be added.
    PumpEvents();
    double all = Ms(start);
    std::printf("round %d: first fill %.1f ms; every folder opened %.1f ms; in all %.1f ms\n", round + 1, fill, all,
                fill + all);
  }
  // The generated folder names contain spaces, but only the root is named to the shell, and the
  // recursive removal takes everything below it.
  std::string clean = "rm -rf '" + root + "'";
  if (std::system(clean.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", root.c_str());
}

}  // namespace qvn::bench
