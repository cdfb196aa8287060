// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>

#include <QNetworkProxy>
#include <QString>
#include <QUrl>

// Which proxy a synchronisation goes through. A setting that is present but
// unusable is not skipped: the run then fails with the reason "proxy" rather
// than going direct behind the admin's back.
struct ProxyChoice {
    enum class Origin { Configured, Environment, System, Direct };

    Origin origin = Origin::Direct;
    QNetworkProxy proxy{QNetworkProxy::NoProxy};
    QString shown;  // the proxy as a URL without credentials; empty when direct
    bool usable = true;

    bool direct() const { return proxy.type() == QNetworkProxy::NoProxy && usable; }
};

// Reads an environment variable; empty when unset.
using EnvironmentLookup = std::function<QString(const char* name)>;
QString processEnvironment(const char* name);

// The proxy for a connection to `target`, first match wins:
//  1. `configured`, the school's own setting, when given (no_proxy does not apply);
//  2. https_proxy, HTTPS_PROXY, all_proxy, ALL_PROXY, the first that is not
//     empty, unless no_proxy (or else NO_PROXY) lists the target's host;
//  3. the desktop's proxy settings as Qt reads them (QNetworkProxyFactory);
//  4. none.
// Proxy URLs are http://[user:password@]host[:port] (port 80 by default) or
// socks5://[user:password@]host[:port] (port 1080 by default).
ProxyChoice chooseProxy(const QUrl& target, const std::optional<QString>& configured,
                        const EnvironmentLookup& environment = processEnvironment,
                        bool useSystemSettings = true);

// Steps 1 and 2 alone: the choice when the school's setting or the
// environment decides it (no_proxy included); nothing when the desktop's
// settings are to be asked.
std::optional<ProxyChoice> explicitProxy(const QUrl& target,
                                         const std::optional<QString>& configured,
                                         const EnvironmentLookup& environment = processEnvironment);
// Step 3 alone. It may take long: a desktop set to find its proxy on the
// network has a PAC file fetched, and Qt waits for it.
ProxyChoice systemProxy(const QUrl& target);

// One proxy URL as above; not usable when it is anything else.
ProxyChoice parseProxyUrl(const QString& text, ProxyChoice::Origin origin);

// Whether a no_proxy list (comma or space separated host names, domain
// suffixes with or without a leading dot, IP addresses, or "*") exempts `host`.
// Ports in entries are ignored; address ranges (CIDR) are not understood.
bool bypassesProxy(const QString& host, const QString& noProxy);
