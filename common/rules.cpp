/*
 * Handles the game rules in three ways: their fixed-size wire form, the config.cfg text form, and
 * the arithmetic the game applies with them. Rules are encoded as one block: little-endian floats,
 * then single bytes, prices, chances, building costs, maxima and BuildingsNeeded. encode and
 * decode walk the block through member-pointer tables, and compile-time checks pin the offsets.
 * config.cfg is read as a stream of whitespace-separated words; each key is matched against one
 * lazily built table of setters and getters, and configText walks that table in the same order, so
 * its output loads back. rulesWarnings checks a Rules value for settings under which no one can
 * win or games are likely to stall, using the draw model of drawnLot and expectedDraws. The
 * remaining functions derive trade, cash, destruction and theft figures from a Rules value and
 * player records.
 */
#include "rules.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <istream>
#include <limits>
#include <optional>
#include <sstream>
#include <string_view>
#include <type_traits>
#include <utility>

#include "text.h"

namespace tolvane {

namespace {

// Writes the float's bits least significant byte first, so the block is little-endian whatever the
// host's byte order; getFloat reassembles the bytes in the same order.
void putFloat(std::uint8_t* out, float f) {
    const auto bits = std::bit_cast<std::uint32_t>(f);
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

float getFloat(const std::uint8_t* in) {
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(in[i]) << (8 * i);
    return std::bit_cast<float>(bits);
}

// The float fields in wire order, offsets 0x00 .. 0x28.
constexpr float Rules::*kFloatFields[] = {
    &Rules::tradeTax,       &Rules::taxReductionPerMarket, &Rules::chancePerGuild, &Rules::chancePerTower,
    &Rules::bustedPerGuild, &Rules::bustedPerTower,        &Rules::bustedChance,   &Rules::bailBustChance,
    &Rules::stealChance,    &Rules::blindStealChance,      &Rules::destroyCost,
};

// The single-byte fields in wire order, offsets 0x2C .. 0x3A.
constexpr std::uint8_t Rules::*kByteFields[] = {
    &Rules::destroyAny,
    &Rules::buyInCash,
    &Rules::sellInCash,
    &Rules::watchPerTower,
    nullptr /* stealPerGuild, signed */,
    &Rules::shippingCost,
    &Rules::shippingReductionPerMarket,
    &Rules::minPlayers,
    &Rules::maxPlayers,
    &Rules::startCards,
    &Rules::cardsPerTurn,
    &Rules::actionsPerTurn,
    &Rules::actionsPerMill,
    &Rules::shiftPerManufacture,
    &Rules::resourcesPerManufacture,
};

// Offsets into the encoded block: the single bytes, then one price per resource, one chance per
// resource, the building costs at one resource-row per building, the maxima, and the
// BuildingsNeeded byte.
constexpr std::size_t kBytesAt = 0x2C;
constexpr std::size_t kPriceAt = 0x3B;
constexpr std::size_t kChanceAt = 0x3F;
constexpr std::size_t kCostAt = 0x43;
constexpr std::size_t kMaxAt = 0x5F;
constexpr std::size_t kNeededAt = 0x65;

// These checks tie the member tables to the offsets: adding an entry to either table without
// moving the offsets after it stops the build.
static_assert(std::size(kFloatFields) * 4 == kBytesAt);
static_assert(kBytesAt + std::size(kByteFields) == kPriceAt);
static_assert(kCostAt + kBuildingCount * kResourceCount == kMaxAt);
static_assert(kNeededAt + 3 == Rules::kSize, "two zero bytes close the block");

}  // namespace

void Rules::encode(std::uint8_t* out) const {
    // Zeroing first fills the two closing bytes after BuildingsNeeded, which no field writes.
    std::memset(out, 0, kSize);
    // Float i lands at offset 4*i, so the order of kFloatFields is the wire order.
    for (std::size_t i = 0; i < std::size(kFloatFields); ++i) putFloat(out + 4 * i, this->*kFloatFields[i]);
    // The null entry stands for stealPerGuild, an int8_t that a uint8_t member pointer cannot
    // name; it goes out as its two's-complement byte, so -1 is sent as 0xFF.
    for (std::size_t i = 0; i < std::size(kByteFields); ++i)
        out[kBytesAt + i] = kByteFields[i] ? this->*kByteFields[i] : static_cast<std::uint8_t>(stealPerGuild);
    std::memcpy(out + kPriceAt, price.data(), kResourceCount);
    std::memcpy(out + kChanceAt, chance.data(), kResourceCount);
    // Each building's costs take kResourceCount bytes, starting at kCostAt plus four per building.
    for (std::size_t b = 0; b < kBuildingCount; ++b) std::memcpy(out + kCostAt + 4 * b, cost[b].data(), kResourceCount);
    std::memcpy(out + kMaxAt, maxBuildings.data(), maxBuildings.size());
    out[kNeededAt] = buildingsNeeded;
}

// Reads exactly the layout encode writes, so each field encode stores comes back bit for bit,
// floats included; the two closing bytes are not read.
Rules Rules::decode(const std::uint8_t* in) {
    Rules r;
    for (std::size_t i = 0; i < std::size(kFloatFields); ++i) r.*kFloatFields[i] = getFloat(in + 4 * i);
    for (std::size_t i = 0; i < std::size(kByteFields); ++i) {
        // The stealPerGuild slot is read back as int8_t, so 0xFF returns as -1.
        if (kByteFields[i])
            r.*kByteFields[i] = in[kBytesAt + i];
        else
            r.stealPerGuild = static_cast<std::int8_t>(in[kBytesAt + i]);
    }
    std::memcpy(r.price.data(), in + kPriceAt, kResourceCount);
    std::memcpy(r.chance.data(), in + kChanceAt, kResourceCount);
    for (std::size_t b = 0; b < kBuildingCount; ++b)
        std::memcpy(r.cost[b].data(), in + kCostAt + 4 * b, kResourceCount);
    std::memcpy(r.maxBuildings.data(), in + kMaxAt, r.maxBuildings.size());
    r.buildingsNeeded = in[kNeededAt];
    return r;
}

void setDefaultRules(GameConfig& config) {
    Rules& r = config.rules;
    // Resetting to Rules{} first means any field not set below takes the default from Rules
    // itself, and nothing from the config's previous rules survives.
    r = Rules{};
    r.tradeTax = 100.0f;  // a factor, deliberately large: trading is costly without Harbors
    r.taxReductionPerMarket = 25.0f;
    r.chancePerGuild = 1.0f;
    r.chancePerTower = 0.5f;
    r.bustedPerGuild = 0.2f;
    r.bustedPerTower = 0.2f;
    r.bustedChance = 0.15f;
    r.bailBustChance = 0.1f;
    r.stealChance = 0.25f;
    r.blindStealChance = 0.5f;
    r.destroyCost = 2.0f;
    r.destroyAny = 1;
    r.buyInCash = 1;
    r.sellInCash = 1;
    r.watchPerTower = 1;
    r.stealPerGuild = -1;
    r.shippingCost = 2;
    r.shippingReductionPerMarket = 0;
    r.minPlayers = 2;
    r.maxPlayers = 8;
    r.startCards = 3;
    r.cardsPerTurn = 2;
    r.actionsPerTurn = 2;
    r.actionsPerMill = 1;
    r.shiftPerManufacture = 50;
    r.resourcesPerManufacture = 0;
    r.price = {1, 2, 2, 3};
    // Chance shares out of a roll of 0..99: Wood under 42, Stone 42..63, Clay 64..85, and Iron for
    // the rest; drawnLot never compares the Iron entry itself.
    r.chance = {42, 22, 22, 14};
    // Every building costs one of each resource; with BuildingsNeeded 3, the cheapest way to a
    // Palace then asks 5 of each resource, 20 in all.
    for (auto& c : r.cost) c.fill(1);
    r.maxBuildings.fill(3);
    r.buildingsNeeded = 3;
    config.port = 8080;
    config.limits = TableLimits{};
}

GameConfig defaultConfig() {
    GameConfig config;
    setDefaultRules(config);
    return config;
}

namespace {

struct Word {
    std::string text;
    int line;
};

// Each word is tagged with its 1-based line; blank lines give no words but still count, so the
// line numbers in reports match the file.
std::vector<Word> splitWords(std::istream& in) {
    std::vector<Word> words;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        std::istringstream ls(line);
        std::string w;
        while (ls >> w) words.push_back({w, lineNo});
    }
    return words;
}

// Accepts one leading '+', which std::from_chars rejects on its own, and requires the whole word
// to be consumed: "12" and "+12" pass, while "12x", "+" and values outside long long fail.
bool parseInteger(const std::string& text, long long& value) {
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+') ++first;
    auto [ptr, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && ptr == last && first != last;
}

// low8 keeps the low byte, so 300 stores 44 and -1 stores 255; div100 reads hundredths, so 25
// gives 0.25f; asBool stores 1 for any nonzero value.
std::uint8_t low8(long long v) { return static_cast<std::uint8_t>(static_cast<unsigned long long>(v) & 0xFF); }
float div100(long long v) { return static_cast<float>(static_cast<double>(v) / 100.0); }
std::uint8_t asBool(long long v) { return v != 0 ? 1 : 0; }

using Setter = std::function<void(GameConfig&, long long)>;
using Getter = std::function<long long(const GameConfig&)>;

// A key of config.cfg: how its value is stored, and how it is read back.
struct Key {
    std::string_view name;
    Setter set;
    Getter get;
};

// The keys in the order configText writes them; the file keys keep their historical spellings.
const std::vector<Key>& keyTable() {
    // Built once, by this lambda, on the first call; C++ initialises a function-local static only
    // once even with concurrent callers, and every later call returns the same vector.
    static const std::vector<Key> table = [] {
        std::vector<Key> t;
        // Float keys are held in hundredths: TradeTax 10000 sets 100.0f, and the getter writes
        // llround(value*100), so 0.15f comes back as 15.
        auto f = [&t](std::string_view key, float Rules::*field) {
            t.push_back(
                {key, [field](GameConfig& c, long long v) { c.rules.*field = div100(v); },
                 [field](const GameConfig& c) { return std::llround(static_cast<double>(c.rules.*field) * 100); }});
        };
        // Boolean keys store 0 or 1, so a value read as 7 is written back by configText as 1.
        auto b = [&t](std::string_view key, std::uint8_t Rules::*field) {
            t.push_back({key, [field](GameConfig& c, long long v) { c.rules.*field = asBool(v); },
                         [field](const GameConfig& c) { return static_cast<long long>(c.rules.*field); }});
        };
        auto l = [&t](std::string_view key, std::uint8_t Rules::*field) {
            t.push_back({key, [field](GameConfig& c, long long v) { c.rules.*field = low8(v); },
                         [field](const GameConfig& c) { return static_cast<long long>(c.rules.*field); }});
        };
        // For one element of an array member: `member` points to the whole std::array and `i`
        // picks the element, which is stored through low8.
        auto arr = [&t](std::string_view key, auto member, std::size_t i) {
            t.push_back({key, [member, i](GameConfig& c, long long v) { (c.rules.*member)[i] = low8(v); },
                         [member, i](const GameConfig& c) { return static_cast<long long>((c.rules.*member)[i]); }});
        };
        t.push_back({"Port",
                     [](GameConfig& c, long long v) {
                         // Keeps the low 16 bits, so 70000 becomes 4464.
                         c.port = static_cast<std::uint16_t>(static_cast<unsigned long long>(v) & 0xFFFF);
                     },
                     [](const GameConfig& c) { return static_cast<long long>(c.port); }});
        l("MinPlayers", &Rules::minPlayers);
        l("MaxPlayers", &Rules::maxPlayers);
        l("StartCards", &Rules::startCards);
        l("CardsPerTurn", &Rules::cardsPerTurn);
        const char* prices[] = {"PriceWood", "PriceStone", "PriceClay", "PriceIron"};
        const char* chances[] = {"ChanceWood", "ChanceStone", "ChanceClay", "ChangeIron"};
        for (std::size_t i = 0; i < kResourceCount; ++i) arr(chances[i], &Rules::chance, i);
        l("ShiftPerManufacture", &Rules::shiftPerManufacture);
        l("RessourcesPerManufacture", &Rules::resourcesPerManufacture);
        l("ActionsPerTurn", &Rules::actionsPerTurn);
        l("ActionsPerMill", &Rules::actionsPerMill);
        for (std::size_t i = 0; i < kResourceCount; ++i) arr(prices[i], &Rules::price, i);
        const char* maxima[] = {"MaxGuilds", "MaxMarkets", "MaxManufactures", "MaxTowers", "MaxMills", "MaxWalls"};
        // The six maxima fill the first six entries of maxBuildings, in the same order as the
        // names here.
        for (std::size_t i = 0; i < 6; ++i) arr(maxima[i], &Rules::maxBuildings, i);
        l("BuildingsNeeded", &Rules::buildingsNeeded);
        f("TradeTax", &Rules::tradeTax);
        f("TaxReductionPerMarket", &Rules::taxReductionPerMarket);
        l("ShippingCost", &Rules::shippingCost);
        l("ShippingReductionPerMarket", &Rules::shippingReductionPerMarket);
        f("StealChance", &Rules::stealChance);
        f("BlindStealChance", &Rules::blindStealChance);
        f("ChancePerGuild", &Rules::chancePerGuild);
        f("ChancePerTower", &Rules::chancePerTower);
        f("BustedChance", &Rules::bustedChance);
        f("BustedPerGuild", &Rules::bustedPerGuild);
        f("BustedPerTower", &Rules::bustedPerTower);
        // The low byte is read back as signed, so both 255 and -1 set -1; the getter returns the
        // signed value, so configText writes -1.
        t.push_back({"StealPerGuild",
                     [](GameConfig& c, long long v) { c.rules.stealPerGuild = static_cast<std::int8_t>(low8(v)); },
                     [](const GameConfig& c) { return static_cast<long long>(c.rules.stealPerGuild); }});
        f("BailBustChance", &Rules::bailBustChance);
        l("WatchPerTower", &Rules::watchPerTower);
        b("BuyInCash", &Rules::buyInCash);
        b("SellInCash", &Rules::sellInCash);
        f("DestroyCost", &Rules::destroyCost);
        b("DestroyAny", &Rules::destroyAny);
        // The table's clocks and budgets: values beyond their field stop at its ceiling.
        auto clock = [&t](std::string_view key, auto field) {
            using Field = std::remove_reference_t<decltype(TableLimits{}.*field)>;
            t.push_back({key,
                         [field](GameConfig& c, long long v) {
                             // Clamped into the field's own range: a negative value stores 0, and
                             // one above the field's maximum stores that maximum, where the rule
                             // keys would keep the low byte.
                             c.limits.*field =
                                 static_cast<Field>(std::clamp<long long>(v, 0, std::numeric_limits<Field>::max()));
                         },
                         [field](const GameConfig& c) { return static_cast<long long>(c.limits.*field); }});
        };
        clock("TurnSeconds", &TableLimits::turnSeconds);
        clock("AuctionSeconds", &TableLimits::auctionSeconds);
        clock("OfferSeconds", &TableLimits::offerSeconds);
        clock("TimeoutsInARow", &TableLimits::timeoutsInARow);
        clock("FramesPerSecond", &TableLimits::framesPerSecond);
        clock("FloodSeconds", &TableLimits::floodSeconds);
        clock("LobbySeconds", &TableLimits::lobbySeconds);
        clock("QueueSize", &TableLimits::queueSize);
        clock("Watchers", &TableLimits::watchers);
        clock("RejoinSeconds", &TableLimits::rejoinSeconds);
        return t;
    }();
    return table;
}

// The cost keys in building order; "Market" is the Harbor, "Mill" the Sweatshop.
constexpr std::string_view kCostKeys[kBuildingCount] = {"CostGuild", "CostMarket", "CostManufacture", "CostTower",
                                                        "CostMill",  "CostWalls",  "CostPalace"};

// Maps an exact Cost key to its building index; any other word gives 0, which loadConfig reports
// before storing the values as the Guild's costs.
int costBuilding(std::string_view word) {
    for (int b = 0; b < kBuildingCount; ++b)
        if (word == kCostKeys[b]) return b;
    return 0;  // any other "Cost..." word sets the Guild
}

}  // namespace

// The candidate list is built once from every table key plus the seven cost keys; which one comes
// back, if any, is nearestWord's choice.
std::optional<std::string_view> nearestConfigKey(std::string_view word) {
    static const std::vector<std::string_view> known = [] {
        std::vector<std::string_view> keys;
        for (const Key& k : keyTable()) keys.push_back(k.name);
        keys.insert(keys.end(), std::begin(kCostKeys), std::end(kCostKeys));
        return keys;
    }();
    return nearestWord(word, known);
}

ConfigReport loadConfig(GameConfig& config, std::istream& in, const std::string& fileName) {
    ConfigReport report;
    report.opened = true;
    // A key and its values need not share a line, because words are consumed in sequence:
    // "MinPlayers" on one line and "2" on the next sets MinPlayers. Each problem is recorded and
    // reading goes on, and config keeps every value already stored.
    const std::vector<Word> words = splitWords(in);
    std::size_t i = 0;
    auto skipLine = [&](int line) {
        while (i < words.size() && words[i].line == line) ++i;
    };
    auto problem = [&](int line, const std::string& what) {
        report.problems.push_back(fileName + " line " + std::to_string(line) + ": " + what);
    };
    while (i < words.size()) {
        const Word& key = words[i++];
        // A key word starting with '#' drops the rest of its own line; a '#' in a value position
        // is read as a non-integer value instead.
        if (key.text[0] == '#') {
            skipLine(key.line);
            continue;
        }
        // Any key beginning with Cost takes kResourceCount values, one per resource; every other
        // key takes one.
        const bool isCost = key.text.compare(0, 4, "Cost") == 0;
        const int valueCount = isCost ? kResourceCount : 1;
        long long values[kResourceCount] = {};
        int got = 0;
        bool bad = false;
        while (got < valueCount && i < words.size()) {
            // A bad value drops the rest of the line that holds it, which is the key's own line
            // unless the values ran on to the next; the key stores nothing.
            if (!parseInteger(words[i].text, values[got])) {
                problem(words[i].line, "\"" + words[i].text + "\" is not an integer; line skipped");
                skipLine(words[i].line);
                bad = true;
                break;
            }
            ++got;
            ++i;
        }
        if (bad) continue;
        // Reached only when the words ran out, so the key is reported and reading ends.
        if (got < valueCount) {
            problem(key.line, "\"" + key.text + "\" lacks its value at the end of the file");
            break;
        }
        // Values are consumed before the key is looked up, so an unknown key still takes its value
        // (four for a Cost word), and the word after it is read as the next key.
        const auto unknown = [&](const std::string& effect) {
            std::string what = key.text + ": unknown key" + effect;
            if (const std::optional<std::string_view> near = nearestConfigKey(key.text))
                what += "; did you mean " + std::string(*near) + "?";
            problem(key.line, what);
        };
        if (isCost) {
            const int building = costBuilding(key.text);
            // Any other Cost word sets the Guild, as it always has; it is still a problem.
            if (building == 0 && key.text != kCostKeys[0]) unknown(", taken as CostGuild");
            auto& cost = config.rules.cost[static_cast<std::size_t>(building)];
            // Each value keeps its low byte: CostTower 1 2 3 256 stores 1, 2, 3 and 0.
            for (std::size_t k = 0; k < kResourceCount; ++k) cost[k] = low8(values[k]);
            continue;
        }
        // Linear search over the table; a key given twice keeps its last value.
        const auto known =
            std::find_if(keyTable().begin(), keyTable().end(), [&](const Key& k) { return key.text == k.name; });
        if (known != keyTable().end())
            known->set(config, values[0]);
        else
            unknown("");
    }
    return report;
}

// A path that cannot be opened, or one naming a directory, gives a default-constructed report
// instead of one marked opened, and config is left as it was.
ConfigReport loadConfig(GameConfig& config, const std::filesystem::path& path) {
    std::ifstream in(path);
    std::error_code error;
    if (!in || std::filesystem::is_directory(path, error)) return {};
    return loadConfig(config, in, path.string());
}

// The name is relative, so it is resolved against the process's current working directory.
ConfigReport loadConfig(GameConfig& config) { return loadConfig(config, std::filesystem::path("config.cfg")); }

// Writes one "key value" line per table entry, then one line per cost key with its kResourceCount
// values, in the forms loadConfig reads. Float fields pass through hundredths, so 0.155f is
// written as 16 and reads back as 0.16f.
std::string configText(const GameConfig& config) {
    std::string text;
    for (const Key& k : keyTable()) {
        text += k.name;
        text += ' ';
        text += std::to_string(k.get(config));
        text += '\n';
    }
    for (std::size_t b = 0; b < kBuildingCount; ++b) {
        text += kCostKeys[b];
        for (std::uint8_t v : config.rules.cost[b]) text += ' ' + std::to_string(v);
        text += '\n';
    }
    return text;
}

// Adds 0.5 and truncates toward zero: for non-negative x, 2.5 gives 3 and 2.49 gives 2.
long long halfUp(double x) { return static_cast<long long>(x + 0.5); }

// Raises x to an integer power by repeated squaring. The magnitude of n is taken in unsigned
// arithmetic so that even the most negative int negates, and a negative n returns the reciprocal.
// For powInt(0.5f, 3) the result picks up 0.5, then 0.125; powInt(x, 0) is 1.
float powInt(float x, int n) {
    unsigned long long e =
        n < 0 ? 0ULL - static_cast<unsigned long long>(static_cast<long long>(n)) : static_cast<unsigned long long>(n);
    float result = 1.0f;
    float base = x;
    while (e != 0) {
        if (e & 1) result *= base;
        base *= base;
        e >>= 1;
    }
    return n < 0 ? 1.0f / result : result;
}

namespace {

// The sum of a building's costs over every resource; cheapestPath sorts the candidate buildings by
// it.
int totalCost(const Rules& rules, int b) {
    int sum = 0;
    for (std::uint8_t n : rules.cost[static_cast<std::size_t>(b)]) sum += n;
    return sum;
}

// Resources a winner spends at the least, kind by kind: the cheapest
// buildings that make up BuildingsNeeded within their maxima, then Walls and
// the Palace. Empty when the maxima do not allow that many.
std::optional<std::array<int, kResourceCount>> cheapestPath(const Rules& rules) {
    // Only these five kinds count toward BuildingsNeeded; stable_sort keeps this order among equal
    // totals, so with the default costs the Guild comes first.
    std::array<int, 5> kinds{Guild, Harbor, Manufacture, Tower, Sweatshop};
    std::stable_sort(kinds.begin(), kinds.end(),
                     [&](int a, int b) { return totalCost(rules, a) < totalCost(rules, b); });
    int needed = rules.buildingsNeeded;
    std::array<int, kResourceCount> sum{};
    const auto add = [&](int b, int times) {
        for (int r = 0; r < kResourceCount; ++r)
            sum[static_cast<std::size_t>(r)] +=
                times * rules.cost[static_cast<std::size_t>(b)][static_cast<std::size_t>(r)];
    };
    // Walls and the Palace are each paid once, on top of the needed buildings.
    add(Walls, 1);
    add(Palace, 1);
    // Each kind, cheapest first, supplies as many buildings as are still needed, up to its
    // maximum. With the default rules the Guild supplies all 3, so each resource sums to 1 + 1 + 3
    // = 5.
    for (int b : kinds) {
        const int n = std::min<int>(needed, rules.maxBuildings[static_cast<std::size_t>(b)]);
        add(b, n);
        needed -= n;
    }
    // Anything still needed here means the maxima of all five kinds together fall short.
    if (needed > 0) return std::nullopt;
    return sum;
}

// Total resources of cheapestPath over all kinds, or -1 when no path exists; 20 with the default
// rules.
int cheapestPathCost(const Rules& rules) {
    const auto path = cheapestPath(rules);
    if (!path) return -1;
    int sum = 0;
    for (int n : *path) sum += n;
    return sum;
}

}  // namespace

// Fewer buildings than this beyond BuildingsNeeded leave a player hardly any
// choice of what to build; games of two bots then stalled in 1 to 32 of 100.
constexpr int kFewSpareBuildings = 4;
// Own turns of the best draws a player may need for what the cheapest way to
// a Palace asks of one resource before the rules are called slow. Games on
// the shipped rules end after about a dozen turns of each player; past 60,
// games of 2 to 8 bots stalled in up to every one of 50.
constexpr float kFarTurns = 60.0f;

// The roll is shifted by the Manufactures' bonus; each full hundred passed raises the lot by one,
// and the remainder picks the resource through the chance shares. Roll 70 with one Manufacture at
// shift 50 gives v = 120, lot 2, place 20, which is Wood (under 42): 2 units. A place beyond the
// first three shares returns a default DrawnLot.
DrawnLot drawnLot(const Rules& rules, int roll, int manufactures) {
    int v = roll + manufactures * rules.shiftPerManufacture;
    const int lot = v / 100 + 1;
    v %= 100;
    for (int k = Wood; k < Iron; ++k) {
        if (v < rules.chance[static_cast<std::size_t>(k)]) return DrawnLot{k, lot};
        v -= rules.chance[static_cast<std::size_t>(k)];
    }
    return DrawnLot{};
}

namespace {

// Adds up what the draws whose place in the hundred (after the shift) runs
// from `from` to `to` (exclusive) bring: `lot` units of the resource whose
// share holds the place, or one Iron past the last share, as drawnLot().
void addLots(std::array<int, kResourceCount>& units, const Rules& rules, int from, int to, int lot) {
    // Each of the first three shares covers [lower, upper) of the hundred, and n is how much of
    // [from, to) it overlaps. Places at or past the three shares count as Iron, one unit each
    // whatever the lot.
    int lower = 0;
    for (int k = Wood; k < Iron; ++k) {
        const int upper = lower + rules.chance[static_cast<std::size_t>(k)];
        const int n = std::min(to, upper) - std::max(from, lower);
        if (n > 0) units[static_cast<std::size_t>(k)] += n * lot;
        lower = upper;
    }
    const int rest = to - std::max(from, lower);
    if (rest > 0) units[Iron] += rest;
}

}  // namespace

// Default rules with one Manufacture: shift 50, lot 1, place 50. Places 50..99 give Stone 14, Clay
// 22 and Iron 14; places 0..49 at lot 2 give Wood 84 and Stone 16. The totals 84, 30, 22, 14 are
// then multiplied by 2 draws / 100, giving 1.68, 0.6, 0.44 and 0.28 per turn.
std::array<float, kResourceCount> expectedDraws(const Rules& rules, int manufactures) {
    std::array<float, kResourceCount> units{};
    if (manufactures >= 0) {
        // The hundred rolls shifted: those from 0 land at `place` and on with
        // one lot, the last `place` of them wrap round to 0 with a lot more.
        // Sums of whole units are exact in a float, so they come out as the
        // roll-by-roll sums below would.
        const int shift = manufactures * rules.shiftPerManufacture;
        const int lot = shift / 100 + 1;
        const int place = shift % 100;
        std::array<int, kResourceCount> whole{};
        addLots(whole, rules, place, 100, lot);
        addLots(whole, rules, 0, place, lot + 1);
        for (std::size_t k = 0; k < kResourceCount; ++k) units[k] = static_cast<float>(whole[k]);
    } else {
        // A negative count makes the shift negative, where the closed form above does not apply,
        // so each roll goes through drawnLot.
        for (int roll = 0; roll < 100; ++roll) {
            const DrawnLot d = drawnLot(rules, roll, manufactures);
            units[static_cast<std::size_t>(d.kind)] += static_cast<float>(d.amount);
        }
    }
    // Draws per turn are the cards plus resourcesPerManufacture for each of the Manufactures
    // given.
    const int draws = rules.cardsPerTurn + manufactures * rules.resourcesPerManufacture;
    for (float& u : units) u *= static_cast<float>(draws) / 100.0f;
    return units;
}

// noWinner collects settings under which no game can end with a Palace; ceiling collects those
// that leave a win possible but cramped or slow. Each check adds at most one message, apart from
// the per-resource and per-cost checks.
RulesWarnings rulesWarnings(const Rules& rules) {
    RulesWarnings w;
    const auto n = [](int v) { return std::to_string(v); };
    if (rules.actionsPerTurn == 0)
        w.noWinner.push_back(
            "ActionsPerTurn 0: no player ever has an action (a Sweatshop, which adds actions, "
            "takes one to build)");
    // Only Guild through Sweatshop count here, since those are the buildings BuildingsNeeded is
    // made of.
    int allowed = 0;
    for (int b = Guild; b <= Sweatshop; ++b) allowed += rules.maxBuildings[static_cast<std::size_t>(b)];
    if (allowed < rules.buildingsNeeded)
        w.noWinner.push_back("MaxGuilds to MaxMills allow " + n(allowed) + " buildings, fewer than BuildingsNeeded " +
                             n(rules.buildingsNeeded) + ": no one can build Walls, so no one the Palace");
    // Resources enter a game only through draws: buying, trading, auctions and
    // theft move what was drawn. One draw brings at most this many.
    const int perDraw = 1 + (99 + rules.maxBuildings[Manufacture] * rules.shiftPerManufacture) / 100;
    // Manufactures add draws only when resourcesPerManufacture is positive and one may be built;
    // drawsPerTurn assumes the most Manufactures allowed. The default rules give perDraw = 1 + (99
    // + 3 × 50) / 100 = 3 and drawsPerTurn = 2.
    const bool manufactureDraws = rules.resourcesPerManufacture > 0 && rules.maxBuildings[Manufacture] > 0;
    const int drawsPerTurn =
        rules.cardsPerTurn + (manufactureDraws ? rules.maxBuildings[Manufacture] : 0) * rules.resourcesPerManufacture;
    const int path = cheapestPathCost(rules);
    // With no draws after the start, every resource in a game comes from the opening hands: at
    // most seats × StartCards × perDraw of them.
    if (path > 0 && drawsPerTurn == 0) {
        const int seats = std::min<int>(rules.maxPlayers, kMaxPlayers);
        const int atMost = seats * rules.startCards * perDraw;
        if (path > atMost)
            w.noWinner.push_back(
                "no draws after the start (CardsPerTurn 0, no RessourcesPerManufacture) and StartCards " +
                n(rules.startCards) + ": the whole table draws at most " + n(atMost) +
                " resources, and a Palace takes " + n(path));
        else
            w.ceiling.push_back(
                "no draws after the start (CardsPerTurn 0, no RessourcesPerManufacture): a Palace takes " + n(path) +
                " resources, and only the " + n(atMost) + " the table draws at the start ever exist");
    }
    // Draws bring Wood under ChanceWood, then Stone, then Clay, each taking
    // the next share of a roll of 0..99; the rest is Iron.
    int shares = 0;
    // A resource is drawn only if its share is positive and the earlier shares have not already
    // taken the whole hundred; Iron gets what remains. Chances 60, 50, 0, 0 leave Wood and Stone
    // drawn, and Clay and Iron not.
    std::array<bool, kResourceCount> drawn{};
    for (int r = Wood; r < Iron; ++r) {
        drawn[static_cast<std::size_t>(r)] = rules.chance[static_cast<std::size_t>(r)] > 0 && shares < 100;
        shares += rules.chance[static_cast<std::size_t>(r)];
    }
    drawn[Iron] = shares < 100;
    for (int r = 0; r < kResourceCount; ++r) {
        if (drawn[static_cast<std::size_t>(r)]) continue;
        // One message per undrawn resource, naming the first of Walls and Palace that asks for it.
        for (int b : {Walls, Palace}) {
            if (rules.cost[static_cast<std::size_t>(b)][static_cast<std::size_t>(r)] == 0) continue;
            w.ceiling.push_back("no draw ever brings " + std::string(kResourceNames[r]) + " (ChanceWood, ChanceStone " +
                                "and ChanceClay take every share before it), and " + std::string(kCostKeys[b]) +
                                " asks for it: it can only be bought or traded for");
            break;
        }
    }
    // With the default rules, 5 kinds × 3 allowed = 15 buildings, minus 3 needed, leaves 12 spare,
    // so this gives no warning.
    if (allowed >= rules.buildingsNeeded && allowed - rules.buildingsNeeded < kFewSpareBuildings)
        w.ceiling.push_back("BuildingsNeeded " + n(rules.buildingsNeeded) + " of the " + n(allowed) +
                            " buildings MaxGuilds to MaxMills allow: a player must build nearly every one, those "
                            "it has no use for too");
    // The most of one resource a player could gather in ten turns if every draw brought the
    // largest lot; the default rules give (3 + 20) × 3 = 69.
    const int tenTurns = (rules.startCards + 10 * drawsPerTurn) * perDraw;
    if (tenTurns >= kCounterMax)
        w.ceiling.push_back("StartCards " + n(rules.startCards) + " and CardsPerTurn " + n(rules.cardsPerTurn) +
                            " (with RessourcesPerManufacture " + n(rules.resourcesPerManufacture) +
                            "): within ten turns a player may hold " + n(kCounterMax) +
                            " of a resource, where draws are lost and purchases refused");
    for (int b = 0; b < kBuildingCount; ++b)
        for (int r = 0; r < kResourceCount; ++r)
            if (rules.cost[static_cast<std::size_t>(b)][static_cast<std::size_t>(r)] == kCounterMax)
                w.ceiling.push_back(std::string(kCostKeys[b]) + " asks " + n(kCounterMax) + " " +
                                    std::string(kResourceNames[r]) + ", the most a player can hold");
    const int manufactureCost = totalCost(rules, Manufacture);
    // With no cards per turn, a player must build a Manufacture from the opening draw before
    // drawing anything more.
    if (rules.cardsPerTurn == 0 && manufactureDraws && rules.startCards < manufactureCost)
        w.ceiling.push_back("CardsPerTurn 0: only Manufactures draw after the start, and CostManufacture asks " +
                            n(manufactureCost) + " resources, more than the StartCards " + n(rules.startCards) +
                            " a player draws");
    // The slowest resource of the cheapest way to a Palace, at the draws of
    // every Manufacture a player may build. The bank's trades do not make up
    // for it (their tax multiplies what is taken); thefts and auctions only
    // move what someone drew.
    if (const auto needs = cheapestPath(rules); needs && drawsPerTurn > 0) {
        // With the default rules the path needs 5 of each resource, and 3 Manufactures give Wood
        // 2.52, Stone 1.04, Clay 0.88 and Iron 0.28 per turn. Iron is then the slowest at about
        // 17.9 turns, which is under kFarTurns.
        const int most = rules.maxBuildings[Manufacture];
        const std::array<float, kResourceCount> best = expectedDraws(rules, most);
        int slowest = -1;
        float turns = 0;
        for (int r = 0; r < kResourceCount; ++r) {
            const auto k = static_cast<std::size_t>(r);
            // A resource the path does not need, or that no draw brings, sets no turn count.
            if ((*needs)[k] == 0 || best[k] <= 0.0f) continue;
            const float t = static_cast<float>((*needs)[k]) / best[k];
            if (t > turns) {
                turns = t;
                slowest = r;
            }
        }
        if (slowest >= 0 && turns > kFarTurns)
            w.ceiling.push_back(
                "the cheapest way to a Palace asks " + n((*needs)[static_cast<std::size_t>(slowest)]) + " " +
                std::string(kResourceNames[slowest]) + " (CostWalls, CostPalace and BuildingsNeeded " +
                n(rules.buildingsNeeded) + " of the cheapest buildings): with " + n(most) +
                " Manufactures a player draws that much in about " + n(static_cast<int>(turns)) + " of their turns");
    }
    return w;
}

// Every amount must be non-negative and no more than the player holds, so all zeros pass.
bool holdsAmounts(const PlayerRecord& player, const Amounts& a) {
    for (std::size_t k = 0; k < kResourceCount; ++k)
        if (a[k] < 0 || a[k] > player.res[k]) return false;
    return true;
}

// The value at prices, minus shipping and tax; negative amounts are given up and positive ones
// received. Each Harbor past the first lowers shipping by shippingReductionPerMarket and the tax
// factor by taxReductionPerMarket, each floored at 0; with no Harbor, both rise instead. Default
// rules, one Harbor, giving 2 Wood for 1 Iron: value -2 + 3 = 1, shipping 2, tax 100 × 2 = 200, so
// the balance is -201.
int tradeBalance(const Rules& rules, const PlayerRecord& player, const Amounts& a) {
    const int h = player.bld[Harbor];
    int shipping = rules.shippingCost - rules.shippingReductionPerMarket * (h - 1);
    if (shipping < 0) shipping = 0;
    int value = 0;
    float taken = 0.0f;
    for (std::size_t k = 0; k < kResourceCount; ++k) {
        value += a[k] * rules.price[k];
        if (a[k] < 0) taken += static_cast<float>(-a[k] * rules.price[k]);
    }
    float factor = rules.tradeTax - static_cast<float>(h - 1) * rules.taxReductionPerMarket;
    if (factor < 0.0f) factor = 0.0f;
    // The tax falls only on the price of what is given up, and it is rounded half up before being
    // subtracted.
    const float tax = factor * taken;
    return value - shipping - static_cast<int>(halfUp(tax));
}

// A signed sum at prices, where offeredValue below counts only positive amounts: {1, 0, 0, -1}
// gives 1 - 3 = -2 here and 1 there.
int cashValue(const Rules& rules, const Amounts& a) {
    int sum = 0;
    for (std::size_t k = 0; k < kResourceCount; ++k) sum += a[k] * rules.price[k];
    return sum;
}

int offeredValue(const Rules& rules, const Amounts& a) {
    int sum = 0;
    for (std::size_t k = 0; k < kResourceCount; ++k)
        if (a[k] > 0) sum += a[k] * rules.price[k];
    return sum;
}

// Each resource's cost times destroyCost is multiplied by its price and rounded on its own before
// summing. A Guild under the default rules gives 2 + 4 + 4 + 6 = 16; a building index out of range
// gives 0.
int destroyValue(const Rules& rules, int b) {
    if (b < 0 || b >= kBuildingCount) return 0;
    long long sum = 0;
    for (std::size_t k = 0; k < kResourceCount; ++k) {
        const float term = static_cast<float>(rules.cost[static_cast<std::size_t>(b)][k]) * rules.destroyCost;
        sum += halfUp(static_cast<double>(term * static_cast<float>(rules.price[k])));
    }
    return static_cast<int>(sum);
}

// Per resource, the cost times destroyCost, rounded half up: {2, 2, 2, 2} for a Guild under the
// default rules, and all zeros for a building index out of range.
std::array<int, kResourceCount> destroyNeeds(const Rules& rules, int b) {
    std::array<int, kResourceCount> out{};
    if (b < 0 || b >= kBuildingCount) return out;
    for (std::size_t k = 0; k < kResourceCount; ++k)
        out[k] = static_cast<int>(halfUp(
            static_cast<double>(static_cast<float>(rules.cost[static_cast<std::size_t>(b)][k]) * rules.destroyCost)));
    return out;
}

// In percent. Each Guild past the first adds chancePerGuild × base, and each of the victim's
// Towers multiplies by chancePerTower; a negative r selects the blind base. Default rules, one
// Guild against two Towers: 0.25 × 0.5² = 0.0625, giving 6.25. With no Guild, s = base − base ×
// chancePerGuild, which is 0 with the default rules.
float stealChance(const Rules& rules, const PlayerRecord& thief, const PlayerRecord& victim, int r) {
    const int g = thief.bld[Guild];
    const int t = victim.bld[Tower];
    const float base = r < 0 ? rules.blindStealChance : rules.stealChance;
    const float perGuild = rules.chancePerGuild * base;
    const float s = base + static_cast<float>(g - 1) * perGuild;
    const float towers = powInt(rules.chancePerTower, t);
    const float product = towers * s;
    return 100.0f * product;
}

// In percent. Each Guild past the first lowers the base by bustedPerGuild, each of the victim's
// Towers raises it by bustedPerTower, and a result at or below zero gives 0. Default rules: one
// Guild and no Tower give 15; two Guilds give 0.15 − 0.2 < 0, so 0; one Guild and one Tower give
// 35.
float bustedChance(const Rules& rules, const PlayerRecord& thief, const PlayerRecord& victim) {
    const int g = thief.bld[Guild];
    const int t = victim.bld[Tower];
    float x = rules.bustedChance - static_cast<float>(g - 1) * rules.bustedPerGuild;
    x = x + static_cast<float>(t) * rules.bustedPerTower;
    return x > 0.0f ? 100.0f * x : 0.0f;
}

}  // namespace tolvane
