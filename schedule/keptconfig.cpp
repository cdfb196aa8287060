// SPDX-License-Identifier: GPL-3.0-or-later
#include "keptconfig.h"

std::filesystem::path keptConfigurationFolder()
{
    return {};
}

bool keepConfiguration(const Configuration&, std::string_view, std::string*)
{
    return false;
}

std::optional<KeptConfiguration> readKeptConfiguration()
{
    return std::nullopt;
}

std::string fallbackLine(const ConfigFallback&)
{
    return {};
}
