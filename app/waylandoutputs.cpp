// SPDX-License-Identifier: GPL-3.0-or-later
#include "waylandoutputs.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <QFile>

namespace {

// Pairs each bound output with the facts its events fill in. The facts sit behind a unique_ptr
// because the listener keeps their raw address, which must hold when the vector grows and moves
// its elements.
struct Listening {
    std::vector<std::pair<wl_output*, std::unique_ptr<WaylandOutput>>> outputs;
};

WaylandOutput& outputOf(void* data)
{
    return *static_cast<WaylandOutput*>(data);
}

// A wl_output listener callback: the protocol fixes its parameters.
// NOLINTBEGIN(bugprone-easily-swappable-parameters)
void outputGeometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t,
                    const char* make, const char* model, int32_t)
{
    WaylandOutput& output = outputOf(data);
    output.position = QPoint(x, y);
    output.make = QString::fromUtf8(make).trimmed();
    output.model = QString::fromUtf8(model).trimmed();
}
// NOLINTEND(bugprone-easily-swappable-parameters)
void outputMode(void*, wl_output*, uint32_t, int32_t, int32_t, int32_t) {}
// Left empty because the second round trip in waylandOutputs() already waits for the events. The
// entry must still exist: libwayland aborts on an event whose listener function is null.
void outputDone(void*, wl_output*) {}
void outputScale(void* data, wl_output*, int32_t factor)
{
    outputOf(data).scale = factor;
}
void outputName(void* data, wl_output*, const char* name)
{
    outputOf(data).name = QString::fromUtf8(name);
}
void outputDescription(void*, wl_output*, const char*) {}
const wl_output_listener outputListener{outputGeometry, outputMode, outputDone,
                                        outputScale,    outputName, outputDescription};

// Runs once per global the compositor announces and binds the outputs among them. An output
// offered at version 3 is bound at 3 and its name stays empty; one offered at 5 is bound at 4.
void registryGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                    uint32_t version)
{
    if (std::strcmp(interface, wl_output_interface.name) != 0) return;
    auto* listening = static_cast<Listening*>(data);
    // Version 4 adds the name; the listener knows no later events.
    auto* output = static_cast<wl_output*>(
        wl_registry_bind(registry, name, &wl_output_interface, std::min<uint32_t>(version, 4)));
    auto facts = std::make_unique<WaylandOutput>();
    wl_output_add_listener(output, &outputListener, facts.get());
    listening->outputs.emplace_back(output, std::move(facts));
}
void registryRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener registryListener{registryGlobal, registryRemove};

}  // namespace

std::optional<QList<WaylandOutput>> waylandOutputs(const QString& socket)
{
    const QByteArray name = QFile::encodeName(socket);
    // With a null name libwayland takes the socket from the environment.
    wl_display* display = wl_display_connect(socket.isEmpty() ? nullptr : name.constData());
    if (!display) return std::nullopt;
    Listening listening;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &listening);
    // The first round trip brings the outputs, the second what they tell.
    const bool answered = wl_display_roundtrip(display) >= 0 && wl_display_roundtrip(display) >= 0;
    QList<WaylandOutput> outputs;
    // The facts are copied out before `listening` frees them, and the proxies go before the
    // connection they belong to.
    for (auto& [output, facts] : listening.outputs) {
        outputs.append(*facts);
        wl_output_destroy(output);
    }
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    // Checked only after the cleanup, so a failed round trip also releases everything. A
    // compositor that answers but has no outputs gives an empty list, not nullopt.
    if (!answered) return std::nullopt;
    return outputs;
}
