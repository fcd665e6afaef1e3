/*
 * Stands in for the window, its clock and its list columns, so that controller tests run without a
 * screen. Calls from the controller overwrite a "last shown" field, add to a list or raise a
 * counter, and the test reads these directly. Questions are answered from fields the test fills
 * beforehand, or from callbacks run in the middle of a dialog. Nothing happens on its own: the
 * clock stands still, the timer does not fire and posted commands are not carried out.
 */
#pragma once
// A main window without a toolkit, for the controller's tests: it records
// what the controller shows and answers dialogs from the test's script.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/model/connection_log.h"
#include "app/model/main_view.h"
#include "foundation/column_widths.h"

namespace qvn::test {

class FakeClock : public IClock {
 public:
  uint32_t NowMs() const override { return now; }
  // Moves only when the test assigns it, so time-dependent results are exact.
  uint32_t now = 1000;
};

class FakeColumns : public IKwListViewColumns {
 public:
  std::vector<int32_t> widths = {80, 180};
  int32_t GetColumnCount() const override { return int32_t(widths.size()); }
  // The index is not checked; it must lie below GetColumnCount, which is 2 with the default
  // widths.
  int32_t GetColumnWidth(int32_t c) const override { return widths[size_t(c)]; }
  void SetColumnWidth(int32_t c, int32_t w) override { widths[size_t(c)] = w; }
};

class FakeMainView : public IMainView {
 public:
  // --- what the controller showed ---
  CommandStates commands;
  RecentProfiles recentShown;
  // Keyed by group id: showing a group again replaces its former state, and other groups stay.
  std::map<int32_t, TaskGroup> groups;
  std::vector<PortRow> rows;
  std::u16string caption;
  bool logVisible = false;
  ConnectionLog logShown;  // the lines the panel holds, shown or not
  int hides = 0;
  std::vector<std::pair<std::u16string, std::u16string>> balloons;
  std::u16string trayTip;
  int32_t trayIcon = 0;
  int raises = 0;
  bool closeRequested = false;
  // Commands wait here in order; a test that wants one to take effect must hand it to the
  // controller itself.
  std::deque<int32_t> posted;
  std::u16string clipboard;
  std::vector<std::u16string> urls;
  std::vector<std::u16string> messages;  // ShowMessage texts
  std::vector<std::u16string> platformBoxes;
  // Shared by RunMessageBox and RunPlatformBox in call order, so once both have been used its
  // indexes no longer match those of boxTexts or platformBoxes.
  std::vector<std::u16string> boxCaptions;
  bool timerRunning = false;
  int timerStarts = 0;

  // --- scripted answers ---
  struct InputAnswer {
    int32_t result = 2;
    std::u16string text;
  };
  std::deque<InputAnswer> inputAnswers;  // empty: Cancel
  std::vector<InputRequest> inputRequests;
  // The answer to a message box; default: Yes for Yes/No boxes, else OK.
  std::function<int32_t(const std::u16string& text, uint32_t style)> boxAnswer;
  std::vector<std::u16string> boxTexts;
  // Run inside a modal dialog, as if its event loop delivered something.
  std::function<void()> duringDialog;
  // Remove an entry to play a program that lacks this dialog; HasDialog then returns false.
  std::set<MainDialog> dialogs = {MainDialog::kAddressBook, MainDialog::kLoginAgent, MainDialog::kKnownHosts,
                                  MainDialog::kOptions, MainDialog::kAbout};
  int32_t addressBookResult = 2;
  std::u16string addressBookChoice;
  std::u16string addressBookGot;
  int32_t optionsResult = 2;
  std::u16string optionsHome;
  std::vector<MainDialog> opened;
  std::u16string knownHostsFolder;

  // --- layout ---
  std::vector<IKwRect> monitors = {IKwRect{0, 0, 1280, 1024}};
  int32_t nonClientHeight = 30;
  // Holds edges, not sizes: the window is 520 wide and 380 high.
  IKwRect windowRect{100, 100, 620, 480};
  bool haveNormalRect = true;
  int32_t clientWidth = 500;
  int32_t panelWidth = 220;
  bool listExists = true;
  FakeColumns columns;
  // Keeps the order of moves and resizes, which the final rectangle alone would not show.
  std::vector<std::string> placements;

  void SetCommandStates(const CommandStates& s) override { commands = s; }
  void ShowRecentProfiles(const RecentProfiles& list) override { recentShown = list; }
  void ShowTaskGroup(const TaskGroup& group) override { groups[group.id] = group; }
  void ShowPortRows(const std::vector<PortRow>& r) override { rows = r; }
  void SetPortListCaption(const std::u16string& c) override { caption = c; }
  std::function<void()> onShowLog;
  void ShowLog() override {
    logVisible = true;
    // Runs after the flag is set, so a callback that asks IsLogVisible gets true.
    if (onShowLog) onShowLog();
  }
  // Lines are kept while the panel is closed too, and CloseLog does not drop them; ClearLog does.
  void AppendLog(const std::u16string& line) override { logShown.AppendLine(line); }
  void ClearLog() override { logShown.Clear(); }
  void CloseLog() override { logVisible = false; }
  bool IsLogVisible() const override { return logVisible; }
  void HideToTray() override { ++hides; }
  void ShowBalloon(const std::u16string& title, const std::u16string& text) override {
    balloons.emplace_back(title, text);
  }
  void SetTrayTip(const std::u16string& tip, int32_t icon) override {
    trayTip = tip;
    trayIcon = icon;
  }
  void RaiseWindow() override { ++raises; }
  void CloseProgram() override { closeRequested = true; }
  void PostCommand(int32_t command) override { posted.push_back(command); }
  int32_t RunInputDialog(const InputRequest& request, IKwWideString& answer) override {
    inputRequests.push_back(request);
    // Runs before the queue is looked at, so the callback can still supply the answer to this very
    // dialog.
    if (duringDialog) duringDialog();
    // Cancel by default, with the caller's text left as it was. A scripted answer writes its text
    // even when its result is Cancel.
    if (inputAnswers.empty()) return 2;
    InputAnswer a = inputAnswers.front();
    inputAnswers.pop_front();
    answer.Reassign(a.text.c_str());
    return a.result;
  }
  int32_t RunMessageBox(const std::u16string& text, const std::u16string& caption, uint32_t style) override {
    boxTexts.push_back(text);
    boxCaptions.push_back(caption);
    if (duringDialog) duringDialog();
    if (boxAnswer) return boxAnswer(text, style);
    // The low four bits of the style choose the buttons, and 4 means Yes/No. A style of 0x24 gives
    // 4 and answers 6 (Yes); 0x30 gives 0 and answers 1 (OK).
    return (style & 0x0F) == 0x04 ? 6 : 1;
  }
  // Answers OK without consulting boxAnswer or duringDialog, so a script for message boxes has no
  // effect here.
  int32_t RunPlatformBox(const std::u16string& text, const std::u16string& c, uint32_t) override {
    platformBoxes.push_back(text);
    boxCaptions.push_back(c);
    return 1;
  }
  void ShowMessage(const std::u16string& text, uint32_t) override { messages.push_back(text); }
  bool CopyToClipboard(const std::u16string& text) override {
    clipboard = text;
    return true;
  }
  void OpenUrl(const std::u16string& url) override { urls.push_back(url); }
  void* BoxOwner() override { return nullptr; }
  void StartRefreshTimer() override {
    timerRunning = true;
    ++timerStarts;
  }
  void StopRefreshTimer() override { timerRunning = false; }
  bool HasDialog(MainDialog d) const override { return dialogs.count(d) != 0; }
  int32_t RunAddressBook(IKwWideString& profile) override {
    opened.push_back(MainDialog::kAddressBook);
    // Taken before the choice below overwrites it, so a test can check what the controller passed
    // in.
    addressBookGot = profile.GetString();
    // The choice is written back for these two results; with others, such as the default 2, the
    // caller's text stays.
    if (addressBookResult == 1 || addressBookResult == 1501) profile.Reassign(addressBookChoice.c_str());
    return addressBookResult;
  }
  void RunLoginAgent() override {
    opened.push_back(MainDialog::kLoginAgent);
    if (duringDialog) duringDialog();
  }
  void RunKnownHosts(const char16_t* folder, bool) override {
    opened.push_back(MainDialog::kKnownHosts);
    knownHostsFolder = folder;
  }
  int32_t RunOptions(IKwWideString& home) override {
    opened.push_back(MainDialog::kOptions);
    // The new home is handed over only with OK, so a cancelled dialog leaves the caller's folder
    // unchanged.
    if (optionsResult == 1) home.Reassign(optionsHome.c_str());
    return optionsResult;
  }
  void RunAbout() override { opened.push_back(MainDialog::kAbout); }
  std::vector<IKwRect> Monitors() const override { return monitors; }
  int32_t NonClientHeight() const override { return nonClientHeight; }
  bool GetNormalRect(IKwRect& r) const override {
    // Filled in even when the result is false, so a test can tell whether the caller heeds the
    // result.
    r = windowRect;
    return haveNormalRect;
  }
  int32_t ClientWidth() const override { return clientWidth; }
  int32_t ScrollBarWidth() const override { return 15; }
  void MoveWindowTo(const IKwRect& r) override {
    windowRect = r;
    placements.push_back("move");
  }
  void ResizeWindow(int32_t w, int32_t h) override {
    // The upper left corner stays. From the default rectangle, a resize to 300 by 200 gives right
    // 400 and bottom 300.
    windowRect.right = windowRect.left + w;
    windowRect.bottom = windowRect.top + h;
    placements.push_back("size");
  }
  int32_t TaskPanelWidth() const override { return panelWidth; }
  void SetTaskPanelWidth(int32_t w) override { panelWidth = w; }
  IKwListViewColumns* PortListColumns() override { return listExists ? &columns : nullptr; }
};

}  // namespace qvn::test
