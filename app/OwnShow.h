// The performer's own show on the command line: --music, --pictures and --user-dir, checked and
// put in place before the windows open (the files they name are found from the folder the
// command runs in, before the data folder becomes the working directory). Main thread.
#pragma once
#include <string>

namespace CLI {
class App;
}

struct OwnShowOptions {
    std::string music;     // a music file, "none", or empty for the show's own song
    std::string pictures;  // a picture folder, or empty for the effects' own numbered sets
    std::string userDir;   // the user folder, or empty for the default one
};

void addOwnShowOptions(CLI::App& cli, OwnShowOptions& options);

// Checks the options and puts them in place: the music becomes an absolute path (an --audio-in
// file without --music becomes the music too: what is analysed is what is heard), the picture
// folder's sets replace the numbered files, and the user folder is set (in the performance mode
// always, its default when not given; in the show only when given). `audioInFile` is the
// --audio-in file as an absolute path, empty when it names none; `recordWithoutLength` says that
// --record was given without --duration or --frames. Each refusal is one line; returns the exit
// status to end with (1: undecodable music for the show, 2: a wrong option), or 0 to go on.
// Music that cannot be decoded in the performance mode costs its line and the performance runs
// without music (`options.music` becomes "none").
int applyOwnShowOptions(OwnShowOptions& options, const std::string& audioInFile, bool perform,
                        bool recordWithoutLength);
