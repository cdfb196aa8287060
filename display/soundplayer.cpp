// SPDX-License-Identifier: GPL-3.0-or-later
#include "soundplayer.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include <alsa/asoundlib.h>
#include <canberra.h>

namespace {

ca_context* openContext(int* error)
{
    ca_context* context = nullptr;
    *error = ca_context_create(&context);
    if (*error != CA_SUCCESS) return nullptr;
    ca_context_change_props(context, CA_PROP_APPLICATION_NAME, "Klingelwerk",
                            CA_PROP_APPLICATION_ID, "de.klingelwerk.Klingelwerk", nullptr);
    *error = ca_context_open(context);
    if (*error != CA_SUCCESS) {
        ca_context_destroy(context);
        return nullptr;
    }
    return context;
}

// NOLINTNEXTLINE(cert-dcl50-cpp): ALSA's handler type is variadic.
void quietAlsa(const char* /*file*/, int /*line*/, const char* /*function*/, int /*error*/,
               const char* /*format*/, ...)
{
}

}  // namespace

// Shared with the thread, which may outlive the player: it ends on its own
// once it sees `stop`, also when it was waiting for a server.
struct SoundPlayer::Worker {
    std::mutex mutex;
    std::condition_variable wake;
    bool pending = false;
    bool stop = false;
    std::string fallbackFile;

    void run()
    {
        ca_context* context = nullptr;
        for (;;) {
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return pending || stop; });
                if (stop) break;
            }
            // A server that went away or came later is tried again at the
            // next signal.
            int error = CA_SUCCESS;
            if (!context) context = openContext(&error);
            if (context) {
                error = ca_context_play(context, 0, CA_PROP_EVENT_ID, "bell",
                                        CA_PROP_EVENT_DESCRIPTION, "Stundenende", nullptr);
                if (error != CA_SUCCESS && !fallbackFile.empty())
                    error =
                        ca_context_play(context, 0, CA_PROP_MEDIA_FILENAME, fallbackFile.c_str(),
                                        CA_PROP_EVENT_DESCRIPTION, "Stundenende", nullptr);
                if (error == CA_ERROR_DISCONNECTED || error == CA_ERROR_STATE) {
                    ca_context_destroy(context);
                    context = nullptr;
                }
            }
            std::lock_guard lock(mutex);
            pending = false;
        }
        if (context) ca_context_destroy(context);
    }
};

SoundPlayer::SoundPlayer(std::string fallbackFile) : worker_(std::make_shared<Worker>())
{
    worker_->fallbackFile = std::move(fallbackFile);
    std::thread([worker = worker_] { worker->run(); }).detach();
}

SoundPlayer::~SoundPlayer()
{
    {
        std::lock_guard lock(worker_->mutex);
        worker_->stop = true;
    }
    worker_->wake.notify_one();
}

void SoundPlayer::play()
{
    {
        std::lock_guard lock(worker_->mutex);
        if (worker_->pending) return;
        worker_->pending = true;
    }
    worker_->wake.notify_one();
}

SoundPlayer::Check SoundPlayer::check()
{
    // libcanberra opens its driver without touching a device, so its open
    // succeeds on a machine without any. Its driver here is ALSA's, so the
    // answer is whether ALSA's default device takes a playback stream; opening
    // it plays nothing. ALSA's own complaints would only repeat the error.
    snd_lib_error_set_handler(quietAlsa);
    snd_pcm_t* pcm = nullptr;
    const int error = snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    snd_lib_error_set_handler(nullptr);
    // ALSA's own codes lie beyond errno's.
    if (error < 0) return {false, snd_strerror(error), -error < 500000 ? -error : 0};
    std::string kind = snd_pcm_type_name(snd_pcm_type(pcm));
    snd_pcm_close(pcm);
    std::transform(kind.begin(), kind.end(), kind.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return {true, "ALSA „default“ (" + kind + ")", 0};
}
