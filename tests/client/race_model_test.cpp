#include "race_model.h"

#include "client_fixture.h"

namespace tolvane::testing {
namespace {

class RaceModelTest : public ClientFixture {
protected:
    // The steps as text: an initial for a filled step, "." for an open one
    // towards Walls, "w" and "p" for open Walls and Palace steps.
    static std::string picture(const RaceRow& row) {
        std::string out;
        for (const RaceStep& s : row.steps) {
            if (s.filled())
                out += buildingInitial(s.building);
            else
                out += s.wanted.empty() ? "." : std::string(1, static_cast<char>(s.wanted[0] + ('a' - 'A')));
        }
        return out;
    }
};

TEST_F(RaceModelTest, StepsShowTheWayToThePalace) {
    struct Case {
        int needed;  // BuildingsNeeded of the rules
        std::array<std::uint8_t, kBuildingCount> buildings;
        const char* picture;
        int done;
        const char* lacks;
    };
    const Case cases[] = {
        {3, {}, "...wp", 0, "3 more buildings, then Walls"},
        {3, {0, 0, 1}, "M..wp", 1, "2 more buildings, then Walls"},
        // Two of a kind count twice; the order is the table's.
        {3, {0, 1, 0, 2}, "HTTwp", 3, "Walls next"},
        {3, {2, 0, 0, 0, 0, 0}, "GG.wp", 2, "1 more building, then Walls"},
        // More than needed: the steps stop at what Walls need.
        {3, {1, 1, 1, 1, 1, 1}, "GHMWp", 4, "Palace next"},
        {3, {1, 1, 1, 0, 0, 1, 1}, "GHMWP", 5, "Has the Palace"},
        {0, {}, "wp", 0, "Walls next"},
        {0, {0, 0, 0, 0, 0, 1}, "Wp", 1, "Palace next"},
        {5, {0, 0, 0, 0, 4}, "SSSS.wp", 4, "1 more building, then Walls"},
    };
    for (const Case& c : cases) {
        state.rules.buildingsNeeded = static_cast<std::uint8_t>(c.needed);
        state.players[1].bld = c.buildings;
        const std::vector<RaceRow> rows = raceRows(state);
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(picture(rows[1]), c.picture) << c.picture;
        EXPECT_EQ(rows[1].done, c.done) << c.picture;
        EXPECT_EQ(rows[1].lacks, c.lacks) << c.picture;
    }
}

TEST_F(RaceModelTest, RowsNameTheOwnAndTheCurrentPlayer) {
    state.currentPlayer = 2;
    state.phase = ClientState::Phase::Playing;
    std::vector<RaceRow> rows = raceRows(state);
    EXPECT_FALSE(rows[2].current);  // no turn has begun yet
    state.turnBegun = true;
    rows = raceRows(state);
    EXPECT_EQ(rows[0].name, "Ann (you)");
    EXPECT_TRUE(rows[0].own);
    EXPECT_EQ(rows[2].name, "Cyd");
    EXPECT_TRUE(rows[2].current);
    EXPECT_FALSE(rows[0].current || rows[1].current);
    state.phase = ClientState::Phase::GameOver;
    EXPECT_FALSE(raceRows(state)[2].current);
    // The count byte is never trusted beyond the table.
    state.playerCount = 200;
    EXPECT_EQ(raceRows(state).size(), static_cast<std::size_t>(kMaxPlayers));
}

}  // namespace
}  // namespace tolvane::testing
