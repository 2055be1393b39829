// The client's reading of hosts.cfg and chat.xml.
#include "startup_files.h"

#include "chat_file.h"

namespace tolvane::client {

// Drops the warning; callers that must log why the chat is empty use readChatLines.
std::vector<std::string> loadChatLines(const std::filesystem::path& path) { return readChatLines(path).lines; }

ChatLines readChatLines(const std::filesystem::path& path) {
    ChatLines chat;
    std::optional<std::vector<ChatChoice>> choices = readChatFile(path);
    std::error_code error;
    // exists() with an error code yields false when the check itself fails, so such a file is
    // reported as not found.
    if (!choices) {
        chat.warning = std::filesystem::exists(path, error)
                           ? path.filename().string() + " could not be read as XML: the chat has no lines to send\n"
                           : "No " + path.filename().string() + " was found: the chat has no lines to send\n";
        return chat;
    }
    for (ChatChoice& c : *choices) chat.lines.push_back(std::move(c.text));
    // A well-formed file whose first element has no "chatChoice" child lands here.
    if (chat.lines.empty())
        chat.warning = path.filename().string() + " holds no chat lines: the chat has none to send\n";
    return chat;
}

}  // namespace tolvane::client
