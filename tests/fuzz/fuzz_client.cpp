// The client's logic played by arbitrary input: a server's byte stream goes
// through a frame reader into the main window's applyMessage, the dialog that
// the update asks for is opened as its model, and the person's clicks and
// typing come from the same input. After every step the open model and the
// window's displays are checked: every player index a model keeps is -1 or
// below the player count, every text is valid UTF-8, every outgoing frame
// fits its 127 bytes.
//
// Input layout: a sequence of operations, each an opcode byte and its
// operands (missing bytes read as 0).
//   op % 6 == 0  raw server bytes: a length byte n, then n bytes
//   op % 6 == 1  one whole server frame: type, length (0..127), payload
//   op % 6 == 2  a click in the open dialog: a choice byte and its operands
//   op % 6 == 3  a main-window button: which (0..8 actions, 9 Send, 10 Exit)
//   op % 6 == 4  the open dialog closed by its "Cancel" or close box; with
//                none open, the connection lost
//   op % 6 == 5  the same as 1 (frames are what most seeds are made of)
// Setting FUZZ_CLIENT_REPORT prints what each input reached.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "action_models.h"
#include "client_state.h"
#include "conspiracy_models.h"
#include "event_lines.h"
#include "game_over_model.h"
#include "lobby_model.h"
#include "main_window_model.h"
#include "messages.h"
#include "negotiation_models.h"
#include "players_panel.h"
#include "protocol.h"
#include "race_model.h"
#include "text.h"

using namespace tolvane;
using namespace tolvane::client;

namespace {

// Reports the broken invariant on standard error and aborts, so the fuzzer records the input as a
// crash.
[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "client invariant broken: %s\n", what);
    std::abort();
}

void checkText(const std::string& text, const char* what) {
    if (!isValidUtf8(text)) fail(what);
}

void checkFrame(const Message& m) {
    // A frame fails if its raw length is negative, its payload exceeds kMaxPayload, or its whole
    // size exceeds the message buffer.
    if (m.rawLength() < 0 || m.length() > kMaxPayload || m.size() > kMessageBufferSize) fail("outgoing frame length");
}

// Reads operands from the fuzz input in order; once the data is used up, take() yields 0 and
// takeText/takeBytes stop early, so they may return fewer than n bytes.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    std::uint8_t take() { return at_ < size_ ? data_[at_++] : 0; }
    // Reinterprets the byte as signed, so 0xFF gives -1 and 0x80 gives -128; amounts and fields
    // can therefore go negative.
    int takeSigned() { return static_cast<std::int8_t>(take()); }
    std::string takeText(std::size_t n) {
        std::string s;
        for (std::size_t i = 0; i < n && !done(); ++i) s.push_back(static_cast<char>(take()));
        return s;
    }
    std::vector<std::uint8_t> takeBytes(std::size_t n) {
        std::vector<std::uint8_t> b;
        for (std::size_t i = 0; i < n && !done(); ++i) b.push_back(take());
        return b;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Each dialog as its model; the window's runModal holds one at a time.
template <typename Model, int Tag>
struct Shown {
    // The Tag only makes each alternative a distinct type. The order of the Dialog alternatives
    // fixes each variant index, which must match kDialogNames.
    explicit Shown(ClientState& state) : model(state) {}
    Model model;
};
using Lobby = Shown<LobbyModel, 0>;
using Build = Shown<BuildModel, 1>;
using Buy = Shown<BuyModel, 2>;
using Trade = Shown<TradeModel, 3>;
using Steal = Shown<StealModel, 4>;
using Peek = Shown<PeekModel, 5>;
using Auction = Shown<AuctionModel, 6>;
using AuctionOffer = Shown<AuctionOfferModel, 7>;
using Bail = Shown<BailModel, 8>;
using PreConspire = Shown<PreConspireModel, 9>;
using Conspire = Shown<ConspireModel, 10>;
using Dialog = std::variant<Lobby, Build, Buy, Trade, Steal, Peek, Auction, AuctionOffer, Bail, PreConspire, Conspire>;

constexpr const char* kDialogNames[] = {"lobby",   "build", "buy",  "trade",        "steal",   "peek",
                                        "auction", "offer", "bail", "pre-conspire", "conspire"};

// A model lists the players of the table it was made with; the table may
// shrink while it is open, so what it keeps must stay a place in the table.
bool inTable(int index) { return index >= 0 && index < kMaxPlayers; }

// -1 is allowed where a model may have no player chosen yet.
bool inTableOrNone(int index) { return index == -1 || inTable(index); }

// Every entry must name a place in the table and carry valid UTF-8.
void checkEntries(const std::vector<PlayerEntry>& entries, const char* what) {
    for (const PlayerEntry& e : entries) {
        if (!inTable(e.index)) fail(what);
        checkText(e.name, what);
    }
}

// Plays one input against a fresh ClientState. It holds the frame reader, at most one open dialog
// and the chat pane. Each operation is followed by unwind, dispatch, unwind and check, in that
// order.
class Session {
public:
    explicit Session(bool report) : report_(report) {}

    // Loops until the input runs out. An operation that lacks operands still runs, with zeros in
    // their place.
    void run(Input& in) {
        while (!in.done()) {
            const std::uint8_t op = in.take();
            switch (op % 6) {
                case 0: {
                    // The length byte gives 0..255, but takeBytes stops at the end of the input,
                    // so fewer bytes may be appended. The reader keeps a partial frame for later
                    // operations.
                    const std::vector<std::uint8_t> raw = in.takeBytes(in.take());
                    reader_.append(raw.data(), raw.size());
                    break;
                }
                case 1:
                case 5: {
                    const std::uint8_t type = in.take();
                    // Keeps the stated length within 0..kMaxPayload; with 127 as the limit, a byte
                    // of 200 gives 200 % 128 = 72.
                    const std::uint8_t length = in.take() % (kMaxPayload + 1);
                    std::vector<std::uint8_t> frame = {type, length};
                    for (std::uint8_t b : in.takeBytes(length)) frame.push_back(b);
                    // Pads a truncated payload with zeros, so the reader always receives a frame
                    // as long as its length byte says.
                    frame.resize(2 + static_cast<std::size_t>(length), 0);
                    reader_.append(frame.data(), frame.size());
                    break;
                }
                case 2:
                    click(in);
                    break;
                case 3:
                    // Yields 0..kActionButtonCount+1; the two values past the action buttons are
                    // Send and Exit, which pressButton handles first.
                    pressButton(in.take() % (kActionButtonCount + 2), in);
                    break;
                case 4:
                    // The same opcode either cancels the open dialog or, with none open, feeds the
                    // connection-lost lines through the UTF-8 check.
                    if (dialog_)
                        cancel();
                    else
                        for (const LogLine& line : connectionLost(state_).lines) checkText(line.text, "lost line");
                    break;
            }
            // This first unwind drops a dialog that a click or cancel just closed, so the frames
            // dispatched next no longer reach it.
            unwind();
            dispatch();
            // Drops a dialog closed during dispatch only after the whole batch, so later frames of
            // that batch still reached it.
            unwind();
            check();
        }
        if (report_) {
            // Prints the number of frames read, the dialogs opened (one bit each in opened_) and
            // the frames sent.
            std::fprintf(stderr, "reached: messages %d, dialogs", messages_);
            for (std::size_t d = 0; d < std::size(kDialogNames); ++d)
                if (opened_ & (1u << d)) std::fprintf(stderr, " %s", kDialogNames[d]);
            std::fprintf(stderr, ", frames sent %d\n", sent_);
        }
    }

private:
    // As MyFrame1::sendMessage: the window follows the requests whose
    // outcome only the records tell.
    void send(const Message& m) {
        // Checks each outgoing frame before the state notes it, so a bad frame aborts before
        // noteSentRequest sees it.
        checkFrame(m);
        noteSentRequest(state_, m);
        ++sent_;
    }
    // An empty optional sends nothing and is not counted.
    void send(const std::optional<Message>& m) {
        if (m) send(*m);
    }

    template <typename D>
    void open() {
        // The previous dialog is dropped whatever its state, and the new model is built from the
        // current ClientState.
        dialog_.reset();
        dialog_.emplace(std::in_place_type<D>, state_);
        // Clears a pending close, so a dialog opened after another closed in the same batch is not
        // dropped by the next unwind.
        closing_ = false;
        // Records the dialog kind by its variant index, e.g. Bail at index 8 sets bit 256.
        opened_ |= 1u << dialog_->index();
    }
    // A dialog that closes stays registered until its modal loop unwinds:
    // the frames read in the same batch still reach it.
    void close() { closing_ = true; }
    // Ends the modal loop of a dialog marked for closing; closing_ is always cleared afterwards.
    void unwind() {
        if (closing_) dialog_.reset();
        closing_ = false;
    }

    // Frames already read are handled the way MyFrame1::dispatch does: the
    // open dialog first, then the window.
    void dispatch() {
        // Handles every whole frame the reader holds. Incomplete bytes stay buffered for a later
        // operation.
        Message m;
        while (reader_.next(m)) {
            ++messages_;
            // Frames whose payload is too short for their type are counted but reach neither the
            // dialog nor the window.
            if (payloadTooShort(m, Direction::ToPlayer)) continue;
            // The open dialog sees the frame before the window applies it. applyMessage is told
            // whether a dialog is open.
            if (dialog_) dialogSees(m);
            const WindowUpdate u = applyMessage(state_, m, dialog_.has_value(), chatLines_);
            for (const LogLine& line : u.lines) checkText(line.text, "log line");
            if (u.gameOverText) checkText(*u.gameOverText, "game over text");
            if (u.chat) {
                chat_.add(*u.chat);
                checkText(ChatLog::lineOf(chat_.entries().back()), "chat line");
                // The chat pane must never hold more than ChatLog::kMaxEntries lines, however many
                // chat frames arrive.
                if (chat_.entries().size() > ChatLog::kMaxEntries) fail("chat pane unbounded");
            }
            // The window's auction panel, modelled as a dialog while none runs.
            if (u.auctionOffered && !dialog_) open<AuctionOffer>();
            switch (u.dialog) {
                case DialogToOpen::Lobby:
                    open<Lobby>();
                    break;
                case DialogToOpen::Bail:
                    open<Bail>();
                    // The new Bail dialog is given the frame that opened it, since dialogSees
                    // above ran before it existed.
                    dialogSees(m);
                    break;
                case DialogToOpen::Conspiracy:
                    open<Conspire>();
                    // The same holds for the conspiracy dialog: it sees its opening frame.
                    dialogSees(m);
                    break;
                case DialogToOpen::None:
                    break;
            }
            // Each game-over text is answered with an acknowledgement frame, which also passes
            // through the frame check.
            if (u.gameOverText) send(gameOverAcknowledged());
        }
    }

    // Checks a dialog's log line and marks the dialog for closing when the reaction asks for it.
    void reaction(const DialogReaction& r) {
        if (r.logLine) checkText(*r.logLine, "dialog log line");
        if (r.close) close();
    }

    void dialogSees(const Message& m) {
        // Only the lobby, auction, auction offer, bail and conspiracy dialogs receive frames; the
        // other dialogs ignore them. The lobby model returns true when it should close.
        if (auto* d = std::get_if<Lobby>(&*dialog_)) {
            if (d->model.handleMessage(m, state_.ownIndex)) close();
        } else if (auto* d = std::get_if<Auction>(&*dialog_)) {
            reaction(d->model.handleMessage(m));
        } else if (auto* d = std::get_if<AuctionOffer>(&*dialog_)) {
            reaction(d->model.handleMessage(m));
        } else if (auto* d = std::get_if<Bail>(&*dialog_)) {
            // The counterpart is compared before and after, so only one that this frame changed is
            // held to the current player count.
            const int before = d->model.counterpart();
            reaction(d->model.handleMessage(m));
            // An offer that names the other side names a player at the table now.
            const int other = d->model.counterpart();
            if (other != before && (other < 0 || other >= state_.count())) fail("bail counterpart from offer");
        } else if (auto* d = std::get_if<Conspire>(&*dialog_)) {
            reaction(d->model.handleMessage(m));
        }
    }

    void pressButton(int button, Input& in) {
        if (button == kActionButtonCount) {
            // Picks a chat index from -1 to chatLines_.size()-1; with three lines, a byte of 5
            // gives 5 % 4 - 1 = 0.
            send(chatMessage(static_cast<int>(in.take() % (chatLines_.size() + 1)) - 1));
            return;
        }
        if (button == kActionButtonCount + 1) {
            send(quitMessage());
            return;
        }
        // Send and Exit stay reachable while a dialog is open; the action buttons do not.
        if (dialog_) return;  // modal: the window's buttons cannot be reached
        switch (button) {
            case ButtonBuy:
                open<Buy>();
                break;
            case ButtonAuction:
                open<Auction>();
                break;
            case ButtonBuild:
                open<Build>();
                break;
            case ButtonSteal:
                open<Steal>();
                break;
            case ButtonPeek:
                open<Peek>();
                break;
            case ButtonTrade:
                open<Trade>();
                break;
            case ButtonBail:
                open<Bail>();
                break;
            case ButtonConspire:
                open<PreConspire>();
                break;
            case ButtonDone:
                send(endTurnMessage());
                break;
        }
    }

    // Reads four signed bytes, one per resource, each in -128..127.
    static std::array<int, kResourceCount> amounts(Input& in) {
        return {in.takeSigned(), in.takeSigned(), in.takeSigned(), in.takeSigned()};
    }

    // A name from the dialog's own list when the byte points into it, else
    // typed bytes.
    static std::string pick(const std::vector<std::string>& list, Input& in) {
        // When the byte indexes the list, the listed name is used and no more bytes are read.
        // Otherwise a length byte (mod 24) and that many typed bytes follow.
        const std::size_t i = in.take();
        if (i < list.size()) return list[i];
        return in.takeText(in.take() % 24);
    }

    void click(Input& in) {
        // Without a dialog, not even the choice byte is read, so the bytes that follow are taken
        // as the next opcode.
        if (!dialog_) return;
        const std::uint8_t choice = in.take();
        std::visit([&](auto& d) { clickIn(d, choice, in); }, *dialog_);
    }

    // Even choices send a name change, whatever nameProblem reports; odd choices send the ready
    // message built from the state.
    void clickIn(Lobby&, std::uint8_t choice, Input& in) {
        if (choice % 2 == 0) {
            const std::string name = in.takeText(in.take());
            if (auto problem = LobbyModel::nameProblem(name)) checkText(*problem, "name problem");
            send(LobbyModel::changeName(name));
        } else {
            send(LobbyModel::ready(state_));
        }
    }
    void clickIn(Build& d, std::uint8_t choice, Input&) {
        const int b = choice % kBuildingCount;
        // A disabled row is ignored and leaves the dialog open; an enabled one sends the build and
        // closes.
        if (!d.model.rows()[static_cast<std::size_t>(b)].enabled) return;
        send(BuildModel::build(b));
        close();
    }
    void clickIn(Buy& d, std::uint8_t choice, Input& in) {
        // Choices 0..3 set the amount of one resource; choice 4 buys, but only when the model
        // enables it.
        if (choice % 5 < 4) return d.model.setAmount(choice % 5, in.takeSigned());
        if (!d.model.buyEnabled()) return;
        send(d.model.buy());
        close();
    }
    void clickIn(Trade& d, std::uint8_t choice, Input& in) {
        // Nine choices: eight set a trade field, and the ninth sends the trade if it is enabled.
        if (choice % 9 < 8) return d.model.setField(choice % 9, in.takeSigned());
        if (!d.model.tradeEnabled()) return;
        send(d.model.trade());
        close();
    }
    void clickIn(Steal& d, std::uint8_t choice, Input& in) {
        // Even choices select with two operands, the first reduced mod 5. Odd choices send the
        // steal without checking an enabled flag, then close.
        if (choice % 2 == 0) return d.model.select(in.take() % 5, in.takeSigned());
        send(d.model.steal());
        close();
    }
    void clickIn(Peek& d, std::uint8_t choice, Input& in) {
        if (choice % 2 == 0) {
            // The row runs from 0 to rows().size() inclusive, so the model also sees an index one
            // past its last row.
            const int row = static_cast<int>(in.take() % (d.model.rows().size() + 1));
            d.model.toggle(row, in.take() % 2 == 1);
            return;
        }
        // Peeking sends a frame but leaves the dialog open.
        if (d.model.peekEnabled()) send(d.model.peek());
    }
    void clickIn(Auction& d, std::uint8_t choice, Input& in) {
        switch (choice % 4) {
            case 0:
                // Both the resource index here and the one below reach kResourceCount, one past
                // the last resource.
                return d.model.setWanted(in.take() % (kResourceCount + 1), in.take() % 2 == 1);
            case 1:
                return d.model.setAmount(in.take() % (kResourceCount + 1), in.takeSigned());
            case 2:
                // Opening an auction sends a frame and keeps the dialog. Accepting a row that
                // exists and is enabled sends the accept and closes.
                if (d.model.auctionEnabled()) send(d.model.open());
                return;
            default: {
                const std::size_t row = in.take();
                if (row < d.model.rows().size() && d.model.rows()[row].acceptEnabled) {
                    send(d.model.accept(static_cast<int>(row)));
                    close();
                }
            }
        }
    }
    void clickIn(AuctionOffer& d, std::uint8_t choice, Input& in) {
        if (choice % 2 == 0) {
            std::array<int, kResourceCount> a = amounts(in);
            for (int k = 0; k < kResourceCount; ++k)
                if (!d.model.fieldEnabled(k)) a[static_cast<std::size_t>(k)] = 0;
            send(AuctionOfferModel::offer(a));
        } else {
            // Withdrawing from the auction panel sends the cancel frame and closes the panel.
            send(AuctionOfferModel::cancel());
            close();
        }
    }
    void clickIn(Bail& d, std::uint8_t choice, Input& in) {
        switch (choice % 4) {
            case 0:
                // Choosing a counterpart, setting an amount, sending or accepting all leave the
                // bail dialog open.
                return d.model.choose(pick(d.model.choices(), in));
            case 1:
                return d.model.setAmount(in.take() % (kResourceCount + 1), in.takeSigned());
            case 2:
                if (d.model.sendEnabled()) send(d.model.sendOffer());
                return;
            default:
                if (d.model.acceptEnabled()) send(d.model.accept());
        }
    }
    void clickIn(PreConspire& d, std::uint8_t choice, Input& in) {
        switch (choice % 4) {
            case 0:
                d.model.chooseTarget(pick(d.model.targets(), in));
                return;
            case 1:
                return d.model.chooseBuilding(pick(d.model.buildings(), in));
            case 2:
                // The invitee index runs up to invitees().size(), one past the last box.
                return d.model.tick(static_cast<int>(in.take() % (d.model.invitees().size() + 1)), in.take() % 2 == 1);
            default:
                if (!d.model.okEnabled()) return;
                // ok() may still yield no frame after okEnabled(); the dialog then stays open.
                if (auto m = d.model.ok()) {
                    send(*m);
                    close();
                }
        }
    }
    void clickIn(Conspire& d, std::uint8_t choice, Input& in) {
        if (choice % 2 == 0) {
            std::array<int, kResourceCount> a = amounts(in);
            for (int k = 0; k < kResourceCount; ++k)
                a[static_cast<std::size_t>(k)] = std::clamp(a[static_cast<std::size_t>(k)], 0, d.model.spinMax(k));
            send(ConspireModel::pledge(a));
        } else if (d.model.isInitiator()) {
            // Only the initiator decides, and the decision is whatever acceptEnabled() reports.
            send(ConspireModel::decide(d.model.acceptEnabled()));
        }
    }

    // Auction dialogs send their cancel frame before closing. A bail dialog whose cancel yields a
    // frame only sends it and stays open.
    void cancel() {
        if (!dialog_) return;
        if (auto* d = std::get_if<Auction>(&*dialog_)) send(d->model.cancel());
        if (auto* d = std::get_if<AuctionOffer>(&*dialog_)) send(d->model.cancel());
        if (auto* d = std::get_if<Bail>(&*dialog_)) {
            // With a counterpart, "Cancel" refuses and the dialog waits.
            if (auto m = d->model.cancel()) return send(*m);
        }
        close();
    }

    // Rebuilds every window display from the state after each operation, so any text the state can
    // produce passes the UTF-8 check.
    void check() {
        const PlayerDisplay p = playerDisplay(state_);
        checkText(p.valuesTitle, "values title");
        for (const PlayerRow& row : playersPanel(state_)) {
            checkText(row.name, "panel name");
            checkText(row.resources, "panel resources");
            checkText(row.buildings, "panel buildings");
            checkText(row.status, "panel status");
        }
        checkText(turnBanner(state_), "turn banner");
        checkText(windowTitle(state_), "window title");
        for (const RaceRow& row : raceRows(state_)) {
            checkText(row.name, "race name");
            checkText(row.lacks, "race lacks");
            if (row.done < 0 || row.done > static_cast<int>(row.steps.size())) fail("race steps");
        }
        const GameOverSummary over = gameOverSummary(state_);
        checkText(over.headline, "summary headline");
        // The game-over summary has exactly one row per player in the current table.
        if (over.rows.size() != static_cast<std::size_t>(state_.count())) fail("summary rows");
        for (const GameOverRow& row : over.rows) {
            checkText(row.name, "summary name");
            checkText(row.buildings, "summary buildings");
        }
        const ActionsDisplay a = actionsDisplay(state_);
        checkText(a.title, "actions title");
        for (const std::string& hint : a.hints) checkText(hint, "button hint");
        if (state_.announcedWinner != -1 && !inTable(state_.announcedWinner)) fail("announced winner");
        // Then checks whichever dialog is open, dispatching on its type.
        if (dialog_) std::visit([this](const auto& d) { checkDialog(d); }, *dialog_);
    }

    void checkDialog(const Lobby& d) {
        for (const auto& r : d.model.rows()) checkText(r.name, "lobby name");
    }
    void checkDialog(const Build& d) {
        for (const auto& r : d.model.rows()) checkText(r.cost, "build cost");
    }
    void checkDialog(const Buy& d) { checkText(d.model.costText(), "buy cost"); }
    void checkDialog(const Trade& d) {
        checkText(d.model.balanceText(), "trade balance");
        checkText(d.model.taxText(), "trade tax");
    }
    void checkDialog(const Steal& d) {
        if (!inTableOrNone(d.model.victim())) fail("steal victim");
        checkEntries(d.model.victims(), "steal victims");
        checkText(d.model.successText(), "steal chance");
    }
    void checkDialog(const Peek& d) {
        for (const auto& r : d.model.rows()) {
            if (!inTable(r.player.index)) fail("peek row");
            checkText(r.player.name, "peek name");
            checkText(r.stock, "peek stock");
        }
    }
    void checkDialog(const Auction& d) {
        checkText(d.model.hint(), "auction hint");
        for (const auto& r : d.model.rows()) {
            if (!inTable(r.player.index)) fail("auction row");
            checkText(r.player.name, "auction name");
            checkText(r.offer, "auction offer");
        }
    }
    void checkDialog(const AuctionOffer& d) {
        checkText(d.model.heading(), "offer heading");
        for (const std::string& cell : d.model.lotCells()) checkText(cell, "offer lot");
        for (const auto& r : d.model.rows()) {
            if (!inTable(r.player.index)) fail("offer row");
            checkText(r.bid, "offer bid");
        }
    }
    void checkDialog(const Bail& d) {
        if (!inTableOrNone(d.model.counterpart())) fail("bail counterpart");
        checkText(d.model.heading(), "bail heading");
        checkText(d.model.offerCaption(), "bail caption");
        checkText(d.model.offerText(), "bail offer");
        for (const auto& c : d.model.choices()) checkText(c, "bail choice");
    }
    void checkDialog(const PreConspire& d) {
        if (!inTableOrNone(d.model.target())) fail("conspiracy target");
        // -1 is allowed here, meaning no building chosen; every other value must be a building
        // index.
        if (d.model.building() < -1 || d.model.building() >= kBuildingCount) fail("conspiracy building");
        // The tick boxes must stay in step with the invitee list, even when the table changes
        // under the dialog.
        if (d.model.invitees().size() != d.model.ticked().size()) fail("invitee boxes");
        checkText(d.model.costText(), "conspiracy cost");
    }
    void checkDialog(const Conspire& d) {
        checkText(d.model.heading(), "conspiracy heading");
        checkText(d.model.missingText(), "conspiracy missing");
        for (const auto& r : d.model.rows()) {
            if (!inTable(r.player.index)) fail("conspiracy row");
            checkText(r.pledge, "conspiracy pledge");
        }
    }

    bool report_;
    ClientState state_;
    FrameReader reader_;
    // Send picks among these lines by index, one of which holds non-ASCII bytes.
    std::vector<std::string> chatLines_ = {"Hello", "Well played", "S\xC3\xB6ren"};
    std::optional<Dialog> dialog_;
    ChatLog chat_;
    // Set by close() and consumed by unwind(), letting a closing dialog outlive the rest of the
    // current batch.
    bool closing_ = false;
    // One bit per dialog kind opened, by variant index; it is used only for the report.
    unsigned opened_ = 0;
    // Counts every whole frame read, including those skipped as too short.
    int messages_ = 0;
    int sent_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The environment is read once per process; each input then gets a fresh Session and Input, so
    // no state carries between runs.
    static const bool report = std::getenv("FUZZ_CLIENT_REPORT") != nullptr;
    Input in(data, size);
    Session(report).run(in);
    return 0;
}
