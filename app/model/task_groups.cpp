/*
 * Turns the connection state and ready-made texts into plain item lists for a task panel. Both
 * builders return a complete new group on each call, so nothing carries over from an earlier
 * state. Item fills in the entries, and in the access point group the spacing ties each bold
 * caption to the value below it.
 */
#include "app/model/task_groups.h"

#include "app/model/main_commands.h"
#include "app/model/main_window_texts.h"
#include "app/model/session_info_lines.h"
#include "app/model/text_convert.h"

namespace qvn {

namespace {

TaskItem Item(int32_t id, std::u16string caption, bool bold, TaskItemSpacing spacing) {
  TaskItem item;
  item.id = id;
  item.caption = std::move(caption);
  item.bold = bold;
  item.spacing = spacing;
  return item;
}

}  // namespace

TaskGroup BuildAccessPointGroup(bool connected, const std::u16string& addressText, const std::u16string& gatewayText) {
  TaskGroup group;
  group.id = kAccessPointGroupId;
  group.caption = StringResource(kAccessPointGroupId);
  group.special = true;
  group.expandable = false;
  if (!connected) {
    group.icon = kGroupIconIdle;
    group.items.push_back(Item(0, kNotConnected, false, TaskItemSpacing::kGroupEnd));
    return group;
  }
  group.icon = kGroupIconConnected;
  group.items.push_back(Item(kAddressItemId, StringResource(kAddressItemId), true, TaskItemSpacing::kPairCaption));
  // The caption and its value share one id, so both rows stand for the address, while the gateway
  // rows carry 0.
  group.items.push_back(Item(kAddressItemId, addressText, false, TaskItemSpacing::kPairValue));
  group.items.push_back(Item(0, kRemoteAccessGateway, true, TaskItemSpacing::kPairCaption));
  group.items.push_back(Item(0, gatewayText, false, TaskItemSpacing::kPairValue));
  return group;
}

TaskGroup BuildConnectionDetailsGroup(bool connected, const char* infoText) {
  TaskGroup group;
  group.id = kConnectionDetailsGroupId;
  group.caption = StringResource(kConnectionDetailsGroupId);
  if (!connected) {
    group.items.push_back(Item(0, kNotConnected, false, TaskItemSpacing::kGroupEnd));
    return group;
  }
  // A null infoText leaves both details empty; the group still gets its two items, with empty
  // captions.
  ConnectionDetails details = ReadConnectionDetails(infoText);
  group.items.push_back(Item(0, FromAnsi(details.protocol.c_str()), false, TaskItemSpacing::kNormal));
  // One item holds up to three algorithm lines, since the text carries its own line feeds.
  group.items.push_back(Item(0, FromAnsi(details.algorithms.c_str()), false, TaskItemSpacing::kGroupEnd));
  return group;
}

}  // namespace qvn
