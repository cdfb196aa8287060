// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>

// The short signal through the desktop's sound system (libcanberra): the
// sound theme's "bell" event, or our own file where the theme has none.
// Everything that talks to the sound server runs on a thread of the player's
// own: connecting to a server that does not answer must not hold up the
// window. Without a device or a server nothing plays and nothing fails.
class SoundPlayer {
public:
    explicit SoundPlayer(std::string fallbackFile);
    ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    // Returns at once; a signal asked for while one is still being started
    // is dropped rather than queued.
    void play();

    struct Check {
        bool ok = false;
        std::string detail;  // the driver, or why no sound can be played
    };
    // Whether a sound server can be reached now; blocks until it is known.
    static Check check();

private:
    struct Worker;
    std::shared_ptr<Worker> worker_;
};
