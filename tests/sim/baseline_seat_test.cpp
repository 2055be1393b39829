// Seats that play a baseline: "Ilse:flat" and "Ilse:random" beside the
// characters as they are, in studies of the shipped data.
#include <gtest/gtest.h>

#include "study.h"
#include "test_support.h"

namespace tolvane::sim {
namespace {

Study studyOf(std::vector<std::string> seats) {
    StudyOptions options;
    options.data = testing::dataDir();
    options.characters = std::move(seats);
    return loadStudy(options);
}

std::string csvOf(const Study& study, std::uint64_t games, unsigned jobs) {
    std::string csv;
    runStudy(study, games, Shard{}, jobs, [&](const GameRow& row) { csv += csvRow(row); });
    return csv;
}

TEST(BaselineSeats, ACharacterSitsBesideItsBaselinesUnderTheSeatsNames) {
    const Study study = studyOf({"Ilse", "Ilse:flat", "Osk:random", "Osk"});
    std::vector<std::string> names;
    for (const auto& c : study.cast) names.push_back(c.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Ilse", "Ilse:flat", "Osk", "Osk:random"}));
    EXPECT_EQ(study.cast[1].personality.extraversion, study.cast[0].personality.extraversion);
    EXPECT_TRUE(study.cast[1].path.empty()) << "a baseline's copy is never written back";
    EXPECT_FALSE(study.cast[0].path.empty());
}

TEST(BaselineSeats, BadSeatsAreRefusedWithALine) {
    struct Case {
        std::vector<std::string> seats;
        std::string message;
    };
    const Case cases[] = {
        {{"Ilse", "Ilse:flat", "Ilse:flat"}, "\"Ilse:flat\" sits at the table twice"},
        {{"Ilse", "Ilse"}, "\"Ilse\" sits at the table twice"},
        {{"Ilse", "Nobody:random"}, "no character named \"Nobody\""},
        {{"Ilse", "Ilse:calm"}, "no character named \"Ilse:calm\""},
    };
    for (const Case& k : cases) {
        try {
            studyOf(k.seats);
            ADD_FAILURE() << k.message;
        } catch (const StudyError& e) {
            EXPECT_NE(std::string(e.what()).find(k.message), std::string::npos) << e.what();
        }
    }
}

TEST(BaselineSeats, GamesOfBaselinesEndAndAreTheSameWhateverTheJobs) {
    // Random players alone still end their games (someone builds the Palace
    // in the end), and their draws come from the game's seed.
    Study study = studyOf({"Ilse:random", "Osk:random", "Greta:flat"});
    study.seed = 5;
    const std::string one = csvOf(study, 12, 1);
    EXPECT_EQ(one, csvOf(study, 12, 2));
    EXPECT_EQ(one.find("stalled"), std::string::npos) << one;
    study.seed = 6;
    EXPECT_NE(one, csvOf(study, 12, 1));
}

}  // namespace
}  // namespace tolvane::sim
