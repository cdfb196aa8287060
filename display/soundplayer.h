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
        std::string detail;  // the device, or ALSA's reason why none takes sound
        int error = 0;       // the errno when it is one (positive), else 0
    };
    // Whether a sound device takes the signal now; blocks until it is known
    // and plays nothing. A caller that must not start a sound server (the
    // doctor) pins PULSE_SERVER first.
    static Check check();

private:
    struct Worker;
    std::shared_ptr<Worker> worker_;
};
