// The ids of the client's windows: menu items, buttons, fields and the
// socket's event id. They are fixed numbers rather than wxID_ANY, so that a
// control can be found by its id (wxWindow::FindWindow), as the test build of
// the client does to press it the way a person would. Every id is named here
// and nowhere else.
#pragma once

namespace tolvane::client {

// The main window.
inline constexpr int kExitMenuId = 1025;
inline constexpr int kActionAuctionId = 1030;
inline constexpr int kActionBuyId = 1031;
inline constexpr int kActionBuildId = 1032;
inline constexpr int kActionStealId = 1033;
inline constexpr int kActionPeekId = 1034;
inline constexpr int kActionTradeId = 1035;
inline constexpr int kActionBailId = 1036;
inline constexpr int kActionConspireId = 1037;
inline constexpr int kActionDoneId = 1038;
inline constexpr int kSocketId = 1039;
inline constexpr int kSendButtonId = 1054;
inline constexpr int kPracticeMenuId = 1055;
inline constexpr int kHandshakeTimerId = 1056;
inline constexpr int kPracticeTimerId = 1057;
inline constexpr int kHoverTimerId = 1058;
inline constexpr int kConnectMenuId = 1059;

// The "Connect to server" dialog.
inline constexpr int kConnectHostFieldId = 1060;
inline constexpr int kConnectPortFieldId = 1061;
inline constexpr int kConnectButtonId = 1062;

// Reaching the server again after a dropped connection.
inline constexpr int kReconnectTimerId = 1063;
inline constexpr int kReconnectNowId = 1064;
inline constexpr int kReconnectLeaveId = 1065;

// The lobby.
inline constexpr int kLobbyReadyId = 1027;
inline constexpr int kLobbyChangeNameId = 1028;
inline constexpr int kLobbyNameFieldId = 1029;

// Shared by the dialogs: "Cancel" (also the code a dialog's modal loop ends
// with), "Offer" or "Send offer", and "Accept".
inline constexpr int kCancelId = 1040;
inline constexpr int kOfferButtonId = 1048;
inline constexpr int kAcceptButtonId = 1047;

// One dialog each.
inline constexpr int kStealVictimGroupId = 1041;
inline constexpr int kStealResourceGroupId = 1042;
inline constexpr int kStealButtonId = 1043;
inline constexpr int kPeekButtonId = 1044;
inline constexpr int kTradeButtonId = 1045;
inline constexpr int kBuyButtonId = 1046;
inline constexpr int kBailChoiceId = 1049;
inline constexpr int kTargetChoiceId = 1050;
inline constexpr int kBuildingChoiceId = 1051;
inline constexpr int kConspireOkId = 1052;
inline constexpr int kAuctionOpenId = 1053;
// A conspiracy participant's "Decline".
inline constexpr int kDeclineButtonId = 1066;

// Help > "How to play" and the text of its window.
inline constexpr int kHowToPlayMenuId = 1100;
inline constexpr int kHowToPlayTextId = 1101;

// A row with one control per resource, building or player numbers its
// controls by that index (0 to 7), below every named id above; two rows of
// one dialog may share these numbers. The trade dialog's fields take their
// field number instead (TradeModel::buyField, sellField).
constexpr int resourceControlId(int resource) { return resource; }
constexpr int buildingControlId(int building) { return building; }
constexpr int playerControlId(int player) { return player; }

// The game-over summary, and the menu item of the sound at the start of the
// own turn.
inline constexpr int kGameOverPlayAgainId = 1120;
inline constexpr int kGameOverLeaveId = 1121;
inline constexpr int kTurnSoundMenuId = 1122;

// File > "Find a table..." and its dialog.
inline constexpr int kFindTableMenuId = 1130;
inline constexpr int kFindTableListId = 1131;
inline constexpr int kJoinTableId = 1132;
inline constexpr int kWatchTableId = 1133;
inline constexpr int kRefreshTablesId = 1134;
inline constexpr int kOpenTableBotsId = 1135;
inline constexpr int kOpenTableId = 1136;

}  // namespace tolvane::client
