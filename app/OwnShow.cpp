// The --music, --pictures and --user-dir options (see OwnShow.h).
#include "app/OwnShow.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <utility>

#include "gfx/PictureSets.h"
#include "input/MusicPlayer.h"
#include "io/UserFolder.h"
#include "platform/Messages.h"

// These options only fill the strings in `options`; applyOwnShowOptions checks them and puts them
// in place after parsing.
void addOwnShowOptions(CLI::App& cli, OwnShowOptions& options) {
    cli.add_option("--music", options.music,
                   "the music of the show or the performance mode: any audio file FFmpeg "
                   "decodes (told by its content), or \"none\" (show time then runs on the "
                   "clock)")
        ->type_name("FILE|none");
    cli.add_option("--pictures", options.pictures,
                   "the picture sets the effects show, from DIR: its loose pictures are set 1, "
                   "its subfolders in name order the next sets (PNG or JPEG, any name and size)")
        ->type_name("DIR");
    cli.add_option("--user-dir", options.userDir,
                   "where the performance mode keeps saved work (layer sets, undo, clipboard, "
                   "effect presets, takes), read before the runtime folder's own; default "
                   "$XDG_DATA_HOME/tork")
        ->type_name("DIR");
}

int applyOwnShowOptions(OwnShowOptions& options, const std::string& audioInFile, bool perform,
                        bool recordWithoutLength) {
    namespace fs = std::filesystem;
    std::string& music = options.music;
    // The --audio-in file becomes the music only when --music was not given. `fromAudioIn`
    // remembers this so a failure below drops it quietly instead of refusing the run.
    const bool fromAudioIn = music.empty() && !audioInFile.empty();
    if (fromAudioIn) music = audioInFile;
    // "none" is kept as it is, without a decode check. It is refused only for a recording with no
    // length, since show time would then have nothing to end it.
    if (music == "none") {
        if (recordWithoutLength) {
            platform::say(
                "--music none: a recording without music needs --duration S or --frames N");
            return 2;
        }
    } else if (!music.empty()) {
        // The path is resolved against the current folder now, before the working directory
        // changes.
        music = fs::absolute(music).string();
        // The decoder is opened only as a check: it is destroyed when this block ends.
        MusicDecoder decoder;
        std::string error;
        if (!decoder.open(music, &error)) {
            // The three outcomes of a failed decode: an --audio-in file falls back to the show's
            // own song (empty), the show exits with 1, and the performance switches to "none".
            if (fromAudioIn) {
                // The analysed file cannot be played either: the audio input says why in its own
                // line, and the run keeps its own music, as with any input that fails.
                music.clear();
            } else if (!perform) {
                platform::say("music: %s; the show cannot start", error.c_str());
                return 1;
            } else {
                platform::say("music: %s; the performance goes on without music", error.c_str());
                music = "none";
            }
        }
    }

    if (!options.pictures.empty()) {
        PictureFolder folder;
        std::string error;
        // A folder that fails to scan ends the run with status 2, and usePictureFolder is never
        // called. A scan that succeeds hands its sets over by move.
        if (!scanPictureFolder(fs::absolute(options.pictures).string(), folder, error)) {
            platform::say("%s", error.c_str());
            return 2;
        }
        usePictureFolder(std::move(folder));
    }

    if (!options.userDir.empty()) {
        // lexically_normal removes "." and ".." segments from the absolute path without touching
        // the disk.
        setUserFolder(fs::absolute(options.userDir).lexically_normal().string());
    } else if (perform) {
        const std::string folder = defaultUserFolder();
        // An empty default is still passed to setUserFolder; the line tells the performer where
        // saved work goes instead.
        if (folder.empty()) {
            platform::say(
                "no user folder (neither XDG_DATA_HOME nor HOME is set): saved work "
                "goes to the runtime folder; give --user-dir DIR to keep it apart");
        }
        setUserFolder(folder);
    }
    // Music, pictures and the user folder are handled in that order, so an early return leaves the
    // later ones unapplied.
    return 0;
}
