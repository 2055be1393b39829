// Wire protocol shared by the server, the bot and the client: message codes,
// action flags, resource and building names, the 130-byte message buffer and
// an incremental frame reader that turns a byte stream into whole frames.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tolvane {

// Message types. Codes 4, 7, 18, 19 and above 45 are unused. MsgRules and
// MsgEndTurn share code 15: the first only travels server to player, the
// second only player to server.
enum MsgType : std::uint8_t {
    MsgQuit = 0,
    MsgName = 1,
    MsgReady = 2,
    MsgKeepAlive = 3,
    MsgPlayerInfo = 5,
    MsgGameStart = 6,
    MsgTurnStart = 8,
    MsgYourIndex = 9,
    MsgBuild = 10,
    MsgTrade = 11,
    MsgAuctionOpen = 12,
    MsgAuctionBid = 13,
    MsgSteal = 14,
    MsgRules = 15,
    MsgEndTurn = 15,
    MsgActions = 16,
    MsgGameOver = 17,
    MsgLobby = 20,
    MsgAuctionClose = 21,
    MsgPeek = 22,
    MsgBailOffer = 23,
    MsgCounterOffer = 24,
    MsgOfferEcho = 25,
    MsgBailAnswer = 26,
    MsgConspiracyOpen = 27,
    MsgConspiracyPledge = 28,
    MsgConspiracyDecide = 29,
    MsgRelay = 30,
    MsgChat = 31,
    MsgBuyResources = 32,
    // Beyond the original protocol; peers that do not know a type ignore it.
    MsgQueued = 33,
    MsgWatch = 34,
    MsgRejoinToken = 35,
    MsgRejoin = 36,
    MsgSeatHeld = 37,
    // A hall's tables (hall_messages.h).
    MsgHall = 38,
    MsgListTables = 39,
    MsgTableInfo = 40,
    MsgPlayerStats = 41,
    MsgJoinTable = 42,
    MsgWatchTable = 43,
    MsgOpenTable = 44,
    MsgHallRefused = 45,
};

// Action flags: first payload byte of MsgActions.
inline constexpr std::uint8_t ActionBuild = 0x01;
inline constexpr std::uint8_t ActionTrade = 0x02;
inline constexpr std::uint8_t ActionAuction = 0x04;
inline constexpr std::uint8_t ActionSteal = 0x08;
inline constexpr std::uint8_t ActionEndTurn = 0x10;
inline constexpr std::uint8_t ActionPeek = 0x20;
inline constexpr std::uint8_t ActionBail = 0x40;
inline constexpr std::uint8_t ActionConspire = 0x80;

inline constexpr int kResourceCount = 4;
inline constexpr int kBuildingCount = 7;
inline constexpr int kMaxPlayers = 8;
inline constexpr int kNameFieldSize = 20;  // 19 characters and a NUL
// A rejoin token: 128 random bits that let a player take its seat back.
inline constexpr int kRejoinTokenBytes = 16;
using RejoinToken = std::array<std::uint8_t, kRejoinTokenBytes>;
// Counts (cash, resources, buildings, actions) travel as unsigned bytes and
// never leave 0..kCounterMax: a change that would is refused or stops there.
inline constexpr int kCounterMax = 255;

enum Resource : int { Wood = 0, Stone = 1, Clay = 2, Iron = 3 };
enum Building : int {
    Guild = 0,
    Harbor = 1,
    Manufacture = 2,
    Tower = 3,
    Sweatshop = 4,
    Walls = 5,
    Palace = 6,
};

inline constexpr std::array<std::string_view, kResourceCount> kResourceNames = {"Wood", "Stone", "Clay", "Iron"};
inline constexpr std::array<std::string_view, kBuildingCount> kBuildingNames = {
    "Guild", "Harbor", "Manufacture", "Tower", "Sweatshop", "Walls", "Palace"};

inline constexpr std::size_t kMessageBufferSize = 130;
inline constexpr int kMaxPayload = 127;

// One frame in the 130-byte buffer every program builds and reads messages in:
// [0] type, [1] signed payload length N, [2..] payload.
struct Message {
    std::array<std::uint8_t, kMessageBufferSize> bytes{};

    std::uint8_t type() const { return bytes[0]; }
    // The length byte as sent; a negative value carries no payload.
    std::int8_t rawLength() const { return static_cast<std::int8_t>(bytes[1]); }
    int length() const { return rawLength() < 0 ? 0 : rawLength(); }
    std::uint8_t* payload() { return bytes.data() + 2; }
    const std::uint8_t* payload() const { return bytes.data() + 2; }
    std::uint8_t at(int i) const { return bytes[2 + static_cast<std::size_t>(i)]; }
    std::int8_t signedAt(int i) const { return static_cast<std::int8_t>(at(i)); }
    // Bytes that go on the wire: header plus N payload bytes.
    std::size_t size() const { return 2 + static_cast<std::size_t>(length()); }
    const std::uint8_t* data() const { return bytes.data(); }
};

// Composes a zero-filled frame; a payload longer than 127 bytes is cut to 127.
Message makeMessage(std::uint8_t type, std::span<const std::uint8_t> payload = {});
Message makeMessage(std::uint8_t type, std::initializer_list<std::uint8_t> payload);

// Buffers bytes from a connection and yields every complete frame, in order.
// A frame with a negative length byte is complete after its header, as the
// player programs have always read it; it is never taken for a huge payload.
class FrameReader {
public:
    void append(const std::uint8_t* data, std::size_t count);
    void append(std::span<const std::uint8_t> data) { append(data.data(), data.size()); }
    // Appends every byte of `bytes` and leaves it empty. With nothing
    // buffered the two buffers trade places instead of the bytes being
    // copied, so `bytes` may come back with the reader's old capacity: a
    // writer that refills it goes on without allocating.
    void take(std::vector<std::uint8_t>& bytes);
    // Takes the next complete frame, if one has arrived, into `out`, zero-filled
    // past the frame as a composed message is; `out` is untouched otherwise.
    bool next(Message& out) { return buffered() >= 2 && nextWhole(out); }
    std::size_t buffered() const { return pending_.size() - head_; }
    // The bytes buffered and not yet taken as frames.
    std::span<const std::uint8_t> unread() const { return {pending_.data() + head_, buffered()}; }
    void clear() {
        pending_.clear();
        head_ = 0;
    }

private:
    // next() once at least a header has arrived.
    bool nextWhole(Message& out);

    // Frames are taken from `head_` on; the bytes before it are dropped at the
    // next append, so reading costs no shifting of what is left.
    std::vector<std::uint8_t> pending_;
    std::size_t head_ = 0;
};

}  // namespace tolvane
