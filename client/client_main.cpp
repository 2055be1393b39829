// The client program: reads its command line, then opens the window through
// which one person plays. --help and --version need no display.
#include <cstdlib>

#include "client_app.h"
#include "hosts_file.h"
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
        .add_option("--host", host,
                    "Server to connect to, as HOST:PORT (a host name or IPv4 address, a port from 1 to 65535), in "
                    "place of hosts.cfg")
        ->type_name("HOST:PORT");
    if (const std::optional<int> status = cli.parse(argc, argv)) return *status;

    // Each file from the folder, else from the shipped data.
    const DataFolder folder = cli.folder();
    StartupFiles files;
    files.hosts = folder.find("hosts.cfg").value_or(folder.dir() / "hosts.cfg");
    files.chat = folder.find("chat.xml").value_or(folder.dir() / "chat.xml");
    // A bad address is a bad option, or a bad line of the file that stands for one.
    if (cli.app().count("--host") > 0) {
        AddressParse parsed = parseServerAddress(host, "--host");
        if (!parsed.address) {
            return cli.usage("--host: " + parsed.problem);
        }
        files.host = std::move(parsed.address);
    } else {
        if (const std::string problems = readHostsList(files.hosts).problemsLine(); !problems.empty())
            return cli.usage(problems);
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
    const int status = wxEntry(toolkitArgc, toolkitArgv);
    // Stopped by a signal, the window closed in order, whichever box was open.
    return stopSignal() != 0 ? 0 : status;
}
