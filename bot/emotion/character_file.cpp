// Character files under ./bots: choosing a free character, loading it, and
// writing it back so a character remembers the players it has met.
#include <fcntl.h>
#include <sys/stat.h>
#include <tinyxml2.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "bounds.h"
#include "character_folder.h"
#include "emotion_engine.h"
#include "xml_values.h"

namespace tolvane::bot {
namespace {

// What a temporary copy's name adds to the character file's.
constexpr std::string_view kTempSuffix = ".tmp";

// The top-level "character" element of a parsed file, with a non-empty name.
const tinyxml2::XMLElement* namedCharacter(const tinyxml2::XMLDocument& doc) {
    const tinyxml2::XMLElement* element = doc.FirstChildElement("character");
    if (element == nullptr) return nullptr;
    const char* name = element->Attribute("name");
    if (name == nullptr || *name == '\0') return nullptr;
    return element;
}

// A file is input like any other: what it holds is brought within the safety
// bounds, and so is what is written, whoever set the values in memory.
Personality boundedTraits(const Personality& t) {
    const auto b = [](float x) { return bounded(x, -kTraitLimit, kTraitLimit); };
    return {b(t.extraversion), b(t.agreeableness), b(t.neuroticism), b(t.openness), b(t.conscientiousness)};
}

Relation boundedRelation(const Relation& r) {
    Relation out = r;
    // Up to the limit for every emotion counted (and one more, for a file
    // that holds a sum without a count).
    const float mostTotal = kIntensityLimit * (static_cast<float>(r.numExp) + 1.0f);
    out.totalIntensity = bounded(r.totalIntensity, 0.0f, mostTotal);
    out.intensity = bounded(r.intensity, 0.0f, kRelationLimit);
    out.colour = bounded(r.colour, kColourLimit);
    return out;
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Replaces `target` with `text` so that a crash or a full disk at any moment
// leaves either the old file or the new one, never a part of either.
bool replaceFile(const std::filesystem::path& target, std::string_view text) {
    // Not ".xml": a leftover is never taken for a character (see removeStaleCopies).
    std::string temp = target.string() + std::string(kTempSuffix) + "XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    struct stat old {};
    const mode_t mode = ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, text.data(), text.size()) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = std::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        const int error = errno;  // why the save failed, not why the cleaning did
        ::unlink(temp.c_str());
        errno = error;
    }
    return ok;
}

// Removes "<file>.tmpXXXXXX" beside `file`: the copy a bot killed during its
// save left behind. Called only by the holder of the file's lock, so no other
// bot is saving this character now.
void removeStaleCopies(const std::filesystem::path& file) {
    const std::string prefix = file.filename().string() + std::string(kTempSuffix);
    std::error_code error;
    std::vector<std::filesystem::path> stale;
    std::filesystem::directory_iterator it(file.parent_path().empty() ? "." : file.parent_path(), error);
    for (std::filesystem::directory_iterator end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // mkstemp puts six letters or digits in place of the X's.
        if (name.size() == prefix.size() + 6 && name.starts_with(prefix) &&
            std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                        [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }))
            stale.push_back(it->path());
    }
    for (const std::filesystem::path& path : stale) std::filesystem::remove(path, error);
}

}  // namespace

bool EmotionEngine::loadCharacter(const std::filesystem::path& path) {
    tinyxml2::XMLDocument doc;
    if (doc.LoadFile(path.c_str()) != tinyxml2::XML_SUCCESS) return false;
    // A well-formed file ends the old relations even when it holds no
    // character: they are cleared before its root is looked at.
    character_.relations.clear();
    newThisGame_ = 0;
    const tinyxml2::XMLElement* root = namedCharacter(doc);
    if (root == nullptr) return false;

    character_.path = path.string();
    character_.name = rememberedName(root->Attribute("name"));
    // tinyxml2 takes a document with more than one root: what lies beside the
    // character would be lost by a rewrite.
    character_.wholeFile = doc.FirstChildElement() == root && root->NextSiblingElement() == nullptr;

    Personality& traits = character_.personality;
    const tinyxml2::XMLElement* personality = root->FirstChildElement("personality");
    readFloat(personality, "agreeableness", traits.agreeableness);
    readFloat(personality, "conscientiousness", traits.conscientiousness);
    readFloat(personality, "extraversion", traits.extraversion);
    readFloat(personality, "neuroticism", traits.neuroticism);
    readFloat(personality, "openness", traits.openness);

    const tinyxml2::XMLElement* mood = root->FirstChildElement("mood");
    readFloat(mood, "p", character_.mood.p);
    readFloat(mood, "a", character_.mood.a);
    readFloat(mood, "d", character_.mood.d);
    traits = boundedTraits(traits);
    character_.mood = bounded(character_.mood, kMoodLimit);

    for (const tinyxml2::XMLElement* e = root->FirstChildElement("relation"); e != nullptr;
         e = e->NextSiblingElement("relation")) {
        const char* with = e->Attribute("with");
        if (with == nullptr) continue;
        Relation& r = relation(with, false);
        readCount(e, "numExp", r.numExp);
        readFloat(e, "intensity", r.intensity);
        readFloat(e, "totalIntensity", r.totalIntensity);
        readFloat(e, "p", r.colour.p);
        readFloat(e, "a", r.colour.a);
        readFloat(e, "d", r.colour.d);
        r = boundedRelation(r);
    }
    return true;
}

bool EmotionEngine::saveCharacter() const {
    if (!character_.loaded() || character_.path.empty() || !character_.wholeFile) return false;
    tinyxml2::XMLDocument doc;
    const auto set = [](tinyxml2::XMLElement* e, const char* attribute, float value) {
        e->SetAttribute(attribute, fixedSix(value).c_str());
    };
    tinyxml2::XMLElement* root = doc.NewElement("character");
    doc.InsertEndChild(root);
    root->SetAttribute("name", rememberedName(character_.name).c_str());

    tinyxml2::XMLElement* personality = root->InsertNewChildElement("personality");
    const Personality traits = boundedTraits(character_.personality);
    set(personality, "agreeableness", traits.agreeableness);
    set(personality, "conscientiousness", traits.conscientiousness);
    set(personality, "extraversion", traits.extraversion);
    set(personality, "neuroticism", traits.neuroticism);
    set(personality, "openness", traits.openness);

    tinyxml2::XMLElement* mood = root->InsertNewChildElement("mood");
    const PadPoint moodSaved = bounded(character_.mood, kMoodLimit);
    set(mood, "p", moodSaved.p);
    set(mood, "a", moodSaved.a);
    set(mood, "d", moodSaved.d);

    for (const auto& [with, kept] : character_.relations) {
        const Relation r = boundedRelation(kept);
        tinyxml2::XMLElement* e = root->InsertNewChildElement("relation");
        e->SetAttribute("with", rememberedName(with).c_str());
        e->SetAttribute("numExp", r.numExp);
        set(e, "intensity", r.intensity);
        set(e, "totalIntensity", r.totalIntensity);
        set(e, "p", r.colour.p);
        set(e, "a", r.colour.a);
        set(e, "d", r.colour.d);
    }

    tinyxml2::XMLPrinter printer;
    doc.Print(&printer);
    // CStrSize counts the terminating NUL.
    const std::size_t size = printer.CStrSize() > 0 ? static_cast<std::size_t>(printer.CStrSize()) - 1 : 0;
    return replaceFile(character_.path, std::string_view(printer.CStr(), size));
}

CharacterFolder readCharacterFolder(const std::filesystem::path& bots) {
    CharacterFolder folder;
    std::error_code error;
    std::vector<std::filesystem::path> files;
    std::filesystem::directory_iterator it(bots, error);
    if (error) return folder;
    folder.listed = true;
    for (std::filesystem::directory_iterator end; !error && it != end; it.increment(error)) {
        const std::filesystem::path& path = it->path();
        // Asked of the entry's target, so a link to a regular file counts; a
        // link that leads nowhere is passed over like a pipe.
        std::error_code typeError;
        if (path.extension() != ".xml" || !it->is_regular_file(typeError)) continue;
        files.push_back(bots / path.filename());
    }
    // In name order, so that of two files holding the same character the later name wins.
    std::sort(files.begin(), files.end());
    for (const std::filesystem::path& file : files) {
        tinyxml2::XMLDocument doc;
        errno = 0;
        if (const tinyxml2::XMLError loaded = doc.LoadFile(file.c_str()); loaded != tinyxml2::XML_SUCCESS) {
            const bool opened =
                loaded != tinyxml2::XML_ERROR_FILE_NOT_FOUND && loaded != tinyxml2::XML_ERROR_FILE_COULD_NOT_BE_OPENED;
            folder.passedOver.push_back(
                file.string() + (opened ? ": is not XML"
                                        : std::string(": cannot be read: ") + std::strerror(errno != 0 ? errno : EIO)));
            continue;
        }
        if (const tinyxml2::XMLElement* root = namedCharacter(doc))
            folder.byName[rememberedName(root->Attribute("name"))] = file;
        else
            folder.passedOver.push_back(file.string() + ": holds no named character");
    }
    return folder;
}

bool EmotionEngine::holdCharacterFile(const std::filesystem::path& path) {
    const FileLock::Outcome outcome = characterLock_.take(path.string() + ".lock");
    if (outcome == FileLock::Outcome::Held) removeStaleCopies(path);
    return outcome != FileLock::Outcome::HeldElsewhere;
}

std::optional<std::string> EmotionEngine::chooseCharacter(std::span<const PlayerRecord> players, int ownIndex,
                                                          const std::filesystem::path& botsDir, bool hold) {
    // The index mirrors the folder as it is now.
    CharacterFolder folder = readCharacterFolder(botsDir);
    characterIndex_ = std::move(folder.byName);
    if (!folder.listed) {
        shortage_ = CharacterShortage::NoFolder;
        return std::nullopt;
    }

    // Another bot's lock is asked before the names at the table: a character
    // borne by a player but held by no bot may become free again (the player
    // may rename), one that another bot plays will not.
    int namesTaken = 0;
    int held = 0;
    for (const auto& [name, file] : characterIndex_) {
        // MsgName carries the name and a NUL; the server refuses 20 bytes or more.
        if (name.size() + 1 >= static_cast<std::size_t>(kNameFieldSize)) continue;
        if (hold && !holdCharacterFile(file)) {
            ++held;
            continue;
        }
        bool taken = false;
        for (std::size_t i = 0; i < players.size(); ++i) {
            if (static_cast<int>(i) != ownIndex && players[i].nameView() == name) taken = true;
        }
        if (!taken && loadCharacter(file)) {
            shortage_ = CharacterShortage::None;
            return character_.name;
        }
        releaseCharacterFile();
        if (taken) ++namesTaken;
    }
    shortage_ = namesTaken > 0 ? CharacterShortage::AllNamesTaken
                : held > 0     ? CharacterShortage::AllHeld
                               : CharacterShortage::NoUsableFile;
    return std::nullopt;
}

}  // namespace tolvane::bot
