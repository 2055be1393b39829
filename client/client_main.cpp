// The client program: reads its command line, then opens the window through
// which one person plays. --help and --version need no display.
#include <cstdlib>
#include <sstream>

#include "client_app.h"
#include "program.h"

// What wxIMPLEMENT_APP gives an application, but the main function below.
wxIMPLEMENT_APP_NO_MAIN(tolvane::client::TolvaneClient);

int main(int argc, char** argv) {
    using namespace tolvane;
    using namespace tolvane::client;
    // As wxWidgets' own main does: no assertion boxes in a release build.
    wxDISABLE_DEBUG_SUPPORT();
    CommandLine cli(argv[0], "Tolvane client: the window through which one person plays.");
    std::string host;
    cli.app()
        .add_option("--host", host, "Server to connect to, as ADDR:PORT, in place of hosts.cfg")
        ->type_name("ADDR:PORT");
    if (const std::optional<int> status = cli.parse(argc, argv)) return *status;

    // Each file from the folder, else from the shipped data.
    const DataFolder folder = cli.folder();
    StartupFiles files;
    files.hosts = folder.find("hosts.cfg").value_or(folder.dir() / "hosts.cfg");
    files.chat = folder.find("chat.xml").value_or(folder.dir() / "chat.xml");
    if (cli.app().count("--host") > 0) {
        std::istringstream in(host);
        const std::vector<HostEntry> entries = readHostEntries(in);
        if (entries.size() != 1) {
            cli.fail("--host takes ADDR:PORT, not \"" + host + "\"");
            return kExitBadUsage;
        }
        files.host = entries[0];
    }

    // Without a display the toolkit would abort rather than say so.
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)
        return cli.fail("no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)");

    auto* app = new TolvaneClient;
    app->setStartup(std::move(files));
    wxApp::SetInstance(app);
    // The toolkit sees no option of ours.
    int toolkitArgc = 1;
    char* toolkitArgv[] = {argv[0], nullptr};
    return wxEntry(toolkitArgc, toolkitArgv);
}
